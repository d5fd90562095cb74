// The dialogs of copy, move and delete, answered from a script on the headless screen.
#include <gtest/gtest.h>

#include <string>

#include "copymove/copymove_support.h"
#include "fileops/copy_dialogs.h"
#include "fileops/delete_dialogs.h"
#include "platform/headless/headless_backend.h"
#include "platform/script.h"
#include "services/messages.h"
#include "support/pressing_screen.h"

using namespace kv;

namespace {

using Screen = kvtest::PressingScreen;

class Dialogs : public kvtest::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    ui::script().clear();
    ui::set_backend(&screen);
    screen.create_main_window("t", nullptr);
    show_note(0);
    take_cancel();
  }
  void TearDown() override {
    ui::script().clear();
    ui::set_backend(nullptr);
    MachineFixture::TearDown();
  }
  void answers(const std::string& text) {
    ui::script().clear();
    std::string why;
    ASSERT_EQ(ui::script().parse(text, why), 0) << why;
  }
  Screen screen;
};

TEST_F(Dialogs, CopyAndMoveModes) {
  struct Case { std::string script; int which; int expect; };
  const Case cases[] = {
      {"dialog COPYMODE\n press 1\n", 0, kCopyValid},
      {"dialog COPYMODE\n check 301 1\n check 303 1\n press 1\n", 0,
       kCopyValid | kCopyClearSourceArchive | kCopyDirAttributes},
      {"dialog COPYMODE\n check 302 1\n press 1\n", 0, kCopyValid | kCopySetTargetArchive},
      {"dialog COPYMODE\n check 301 1\n press 2\n", 0, 0},
      // Same drive: fast move ticked by default.
      {"dialog MOVEMODE\n press 1\n", 1, kCopyValid | kCopyMove | kCopyFastMove},
      {"dialog MOVEMODE\n check 304 0\n check 303 1\n press 1\n", 1,
       kCopyValid | kCopyMove | kCopyDirAttributes},
      // Other drive: the box is clear and disabled, and ticking it changes nothing.
      {"dialog MOVEMODE\n press 1\n", 2, kCopyValid | kCopyMove},
      {"dialog MOVEMODE\n check 304 1\n press 1\n", 2, kCopyValid | kCopyMove},
      {"dialog MOVEMODE\n press 2\n", 2, 0},
  };
  for (const Case& c : cases) {
    answers(c.script);
    int r = c.which == 0 ? ask_copy_mode() : ask_move_mode(c.which == 1);
    EXPECT_EQ(r, c.expect) << c.script << " which " << c.which;
  }
  EXPECT_EQ(ask_copy_mode(), 0);  // nobody answers: cancelled
}

TEST_F(Dialogs, CopyReplaceChoicesAndTheCompareButton) {
  put("A.TXT", "same");
  put("B.TXT", "same");
  put("C.TXT", "diff");
  struct Case { std::string script; bool fast; int expect; };
  const Case cases[] = {
      {"dialog COPYREP\n press 1\n", false, kReplaceOne},
      {"dialog COPYREP\n check 312 1\n press 1\n", false, kReplaceAll},
      {"dialog COPYREP\n check 313 1\n press 1\n", false, kReplaceRename},
      {"dialog COPYREP\n check 314 1\n press 1\n", false, kReplaceSkip},
      {"dialog COPYREP\n press 2\n", false, kReplaceCancel},
      // Fast move: "tous" and "renommer" are disabled and never chosen.
      {"dialog COPYREP\n check 312 1\n press 1\n", true, kReplaceOne},
      {"dialog COPYREP\n check 313 1\n press 1\n", true, kReplaceOne},
      {"dialog COPYREP\n check 314 1\n press 1\n", true, kReplaceSkip},
  };
  for (const Case& c : cases) {
    answers(c.script);
    EXPECT_EQ(ask_copy_replace("C:\\A.TXT", "C:\\B.TXT", c.fast, nullptr), c.expect) << c.script;
  }
  // "&Comparer..." shows the outcome in an INFOBOX; the dialog stays open for the choice.
  put("L.TXT", "samex");
  const std::string log = tmp / "transcript.txt";
  ui::transcript_open(log);
  for (const char* other : {"C:\\B.TXT", "C:\\C.TXT", "C:\\L.TXT", "C:\\NONE.TXT"}) {
    answers("dialog COPYREP\n press 315\ndialog INFOBOX\n press 1\ndialog COPYREP\n check 314 1\n press 1\n");
    EXPECT_EQ(ask_copy_replace("C:\\A.TXT", other, false, nullptr), kReplaceSkip) << other;
  }
  ui::transcript_open("");
  std::string t = kvtest::read_file(log);
  size_t p1 = t.find("427: Le contenu des fichiers est identique");
  size_t p2 = t.find("427: Les fichiers ne sont pas identiques", p1 == std::string::npos ? 0 : p1);
  size_t p3 = t.find("427: Fichiers de tailles différentes", p2 == std::string::npos ? 0 : p2);
  size_t p4 = t.find("427: ERREUR : Impossible d'ouvrir le fichier associé", p3 == std::string::npos ? 0 : p3);
  EXPECT_NE(p1, std::string::npos) << t;
  EXPECT_NE(p2, std::string::npos) << t;
  EXPECT_NE(p3, std::string::npos) << t;
  EXPECT_NE(p4, std::string::npos) << t;
  EXPECT_EQ(kvtest::read_file(host("C.TXT")), "diff");  // nothing is changed by comparing
}

TEST_F(Dialogs, SingleCopyName) {
  char name[9] = "READ", ext[4] = "ME";
  bool into_source = false;
  answers("dialog GET2NAME\n set 321 copie\n set 320 txt\n press 1\n");
  ASSERT_EQ(ask_single_copy_name("Copie de READ.ME", name, ext, &into_source), 1);
  EXPECT_STREQ(name, "COPIE");
  EXPECT_STREQ(ext, "TXT");
  EXPECT_TRUE(into_source);  // ticked by default

  answers("dialog GET2NAME\n check 323 0\n press 1\n");
  ASSERT_EQ(ask_single_copy_name("t", name, ext, &into_source), 1);
  EXPECT_FALSE(into_source);
  EXPECT_STREQ(name, "COPIE");

  // An empty name (2011 with an extension), then an invalid one (emptied, beep), then
  // Annuler: the caller's fields stay as they were.
  int beeps = screen.beeps();
  answers("dialog GET2NAME\n set 321 \n press 1\n"
          "dialog GET2NAME\n set 321 A:B\n press 1\n"
          "dialog GET2NAME\n press 2\n");
  EXPECT_EQ(ask_single_copy_name("t", name, ext, &into_source), 0);
  EXPECT_EQ(pending_message(), 2011);
  EXPECT_GT(screen.beeps(), beeps);
  EXPECT_STREQ(name, "COPIE");
}

TEST_F(Dialogs, DeleteOptionsAndSingleDelete) {
  DeleteDefaults d;
  d.confirm_each = true;
  d.recovery = true;  // asked for, but no journal can be kept: shown clear and disabled
  answers("dialog DELETE\n press 1\n");
  EXPECT_EQ(ask_delete_options(d), kDeleteValid | kDeleteSubdirs | kDeleteSubdirFiles | kDeleteConfirmEach);
  answers("dialog DELETE\n check 334 1\n check 331 0\n check 333 1\n check 335 0\n press 1\n");
  EXPECT_EQ(ask_delete_options(d), kDeleteValid | kDeleteSubdirFiles | kDeleteProtected);
  answers("dialog DELETE\n press 2\n");
  EXPECT_EQ(ask_delete_options(d), 0);

  answers("dialog DELETE2\n press 1\n");
  EXPECT_EQ(ask_delete_single("A.TXT", d), kDeleteValid);
  answers("dialog DELETE2\n check 343 1\n check 344 1\n press 1\n");
  EXPECT_EQ(ask_delete_single("A.TXT", d), kDeleteValid | kDeleteProtected);
  answers("dialog DELETE2\n press 2\n");
  EXPECT_EQ(ask_delete_single("A.TXT", d), 0);

  answers("dialog DELETE3\n press 1\n");
  EXPECT_EQ(ask_delete_confirm_all(), 1);
  answers("dialog DELETE3\n press 2\n");
  EXPECT_EQ(ask_delete_confirm_all(), 0);
}

TEST_F(Dialogs, ModelessConfirmationWaitsForItsButtons) {
  DeleteConfirm ask;
  ASSERT_TRUE(ask.open());
  ui::DialogHost* h = screen.modeless_host(ask.id());
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(h->enabled(633));
  EXPECT_FALSE(h->enabled(634));
  // A press of a disabled button before the question is ignored.
  screen.press_modeless("DELETE4", 633);

  screen.presses = {634};
  EXPECT_EQ(ask.ask("C:\\A.TXT"), DeleteConfirm::kNext);
  EXPECT_FALSE(h->enabled(633));
  EXPECT_EQ(h->get_text(631), "");
  // Input that is not a button press keeps it waiting: two empty turns, then Supprimer.
  screen.presses = {0, 0, 633};
  EXPECT_EQ(ask.ask("C:\\B.TXT"), DeleteConfirm::kDelete);
  EXPECT_GE(screen.pumps, 4);
  // Esc (the cancel flag) ends the wait as a closing.
  screen.presses = {-1};
  EXPECT_EQ(ask.ask("C:\\C.TXT"), DeleteConfirm::kClosed);
  EXPECT_TRUE(cancel_pending());
  take_cancel();
  // "Annuler" closes the dialog.
  screen.presses = {2};
  EXPECT_EQ(ask.ask("C:\\D.TXT"), DeleteConfirm::kClosed);
  EXPECT_FALSE(ask.is_open());
  EXPECT_EQ(screen.open_modeless_count(), 0);
  EXPECT_EQ(ask.ask("C:\\E.TXT"), DeleteConfirm::kClosed);
}

}  // namespace
