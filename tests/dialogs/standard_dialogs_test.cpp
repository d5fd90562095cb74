/*
 * Checks the standard message boxes, the progress window and the template lookup against a
 * headless screen. A test queues button presses and field texts in the global script, calls the
 * box function, which takes them as the user's input, and compares the returned number, the
 * caller's buffers or the pending message. An empty script counts as nobody answering.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless_backend.h"
#include "platform/script.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace {

class StandardDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::ui::script().clear();
    kv::ui::set_backend(&screen);
    screen.create_main_window("t", nullptr);
    kv::show_note(0);
  }
  // The progress window belongs to the screen, so it is closed while the screen is still the
  // backend.
  void TearDown() override {
    kv::progress_close();
    kv::ui::script().clear();
    kv::ui::set_backend(nullptr);
  }
  void answers(const char* text) {
    std::string why;
    ASSERT_EQ(kv::ui::script().parse(text, why), 0) << why;
  }
  kv::headless::HeadlessBackend screen;
};

TEST_F(StandardDialogs, GetNameUpperCasesAndReturnsTheName) {
  answers("dialog GETNAME\n set 421 readme\n set 420 txt\n press 1\n");
  // The buffers hold a DOS name of eight characters and an extension of three, each with its
  // ending zero.
  char name[9] = "OLD", ext[4] = "X";
  EXPECT_EQ(kv::ask_name("Nouveau nom", name, ext), 1);
  EXPECT_STREQ(name, "README");
  EXPECT_STREQ(ext, "TXT");
}

TEST_F(StandardDialogs, GetNameRefusesEmptyAndInvalidNamesAndStaysOpen) {
  // Empty name with an extension: 2011 and the dialog stays; then an invalid name is
  // emptied with a beep; then Annuler.
  answers("dialog GETNAME\n set 421 \n set 420 TXT\n press 1\n"
          "dialog GETNAME\n set 421 A:B\n press 1\n"
          "dialog GETNAME\n press 2\n");
  // A refused turn leaves the box open for the next block, so the three blocks answer a single
  // ask_name call: two refusals with a beep each, then the cancel that returns 0.
  char name[9] = "", ext[4] = "";
  EXPECT_EQ(kv::ask_name("t", name, ext), 0);
  EXPECT_STREQ(name, "");  // the caller's buffers are untouched on cancel
  ASSERT_GE(screen.beeps(), 2);
}

TEST_F(StandardDialogs, GetNameEmptyNameAndExtensionShows2010) {
  answers("dialog GETNAME\n set 421 \n set 420 \n press 1\n dialog GETNAME\n press 2\n");
  char name[9] = "", ext[4] = "";
  kv::ask_name("t", name, ext);
  EXPECT_EQ(kv::pending_message(), 2010);
}

TEST_F(StandardDialogs, ButtonResultsFollowTheTable) {
  // The field which picks the function in the switch below, and expect is its result. Results are
  // not plain button numbers: EXISTS gives 1 for button 1, but 3 when box 366 was checked first,
  // and its button 2 gives 0, while REQ02 returns the number pressed.
  struct Case { const char* script; int expect; int which; };
  const Case cases[] = {
      {"dialog REQ01\n press 1\n", 1, 0},
      {"dialog REQ01\n press 2\n", 0, 0},
      {"dialog REQ02\n press 539\n", 539, 1},
      {"dialog REQ02\n press 540\n", 540, 1},
      {"dialog REQ02\n press 2\n", 2, 1},
      {"dialog EXISTS\n press 1\n", 1, 2},
      {"dialog EXISTS\n check 366 1\n press 1\n", 3, 2},
      {"dialog EXISTS\n press 2\n", 0, 2},
      {"dialog ALTDISK\n press 1\n", 1, 3},
      {"dialog INSDISK\n press 2\n", 0, 4},
  };
  for (const auto& c : cases) {
    kv::ui::script().clear();
    answers(c.script);
    // No case expects -99, so a row whose which matches no branch fails.
    int r = -99;
    switch (c.which) {
      case 0: r = kv::ask_continue("Continuer ?"); break;
      case 1: r = kv::ask_yes_no_cancel("a", "b"); break;
      case 2: r = kv::ask_replace_or_rename("FICHIER.TXT"); break;
      case 3: r = kv::ask_other_disk(); break;
      case 4: r = kv::ask_insert_disk("1", "2", "3"); break;
    }
    EXPECT_EQ(r, c.expect) << c.script;
  }
}

TEST_F(StandardDialogs, UnansweredDialogIsCancelledNotHung) {
  // With no script the results equal those of pressing button 2: 0 here and 2 for the three-way
  // question.
  EXPECT_EQ(kv::ask_continue("x"), 0);
  EXPECT_EQ(kv::ask_yes_no_cancel("a", "b"), 2);
}

TEST_F(StandardDialogs, InsertDiskImageButtonOpensTheDiskChanger) {
  // Static, so the lambda can reach it without a capture.
  static char seen = 0;
  kv::set_disk_changer([](char letter, void*) {
    seen = letter;
    return 0;
  });
  // Button 433 runs the disk changer with the drive letter and does not end the question; the
  // second block's button 1 does, giving 1.
  answers("dialog INSDISK\n press 433\ndialog INSDISK\n press 1\n");
  EXPECT_EQ(kv::ask_insert_disk_drive('B', "a", "b", "c"), 1);
  EXPECT_EQ(seen, 'B');
  kv::set_disk_changer(nullptr);
}

TEST_F(StandardDialogs, ProgressOpenTwiceLeavesOneWindowWithTheSecondText) {
  kv::progress_open(3665);
  kv::progress_open(3670);
  EXPECT_EQ(screen.open_modeless_count(), 1);
  EXPECT_TRUE(kv::progress_is_open());
  kv::progress_close();
  EXPECT_EQ(screen.open_modeless_count(), 0);
  EXPECT_FALSE(kv::progress_is_open());
}

TEST_F(StandardDialogs, UnknownTemplateGives2002) {
  kv::ui::DialogProc p;
  EXPECT_EQ(kv::run_dialog("NOSUCHDIALOG", p), -1);
  EXPECT_EQ(kv::pending_message(), 2002);
}

}  // namespace

namespace {

TEST(ScriptedModeless, AnswersWaitUntilTheButtonCanBePressed) {
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  kv::ui::script().clear();
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("wait\ndialog DELETE4\n press 633\n", why), 0) << why;
  // Records the last button that reached it, so 0 means none has; 633 also ends the dialog.
  struct Proc : kv::ui::DialogProc {
    int pressed = 0;
    void command(kv::ui::DialogHost& h, int id, int) override {
      pressed = id;
      if (id == 633) h.end(1);
    }
  };
  // The test holds its own share of the proc, so pressed can still be read after the dialog has
  // closed.
  auto proc = std::make_shared<Proc>();
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("DELETE4");
  ASSERT_NE(tpl, nullptr);
  kv::ui::ModelessId id = screen.open_modeless(*tpl, proc, nullptr);
  screen.pump();  // 633 is still disabled: the answer waits
  EXPECT_EQ(proc->pressed, 0);
  EXPECT_EQ(screen.open_modeless_count(), 1);
  screen.modeless_host(id)->enable(633, true);
  screen.pump();
  EXPECT_EQ(proc->pressed, 633);
  EXPECT_EQ(screen.open_modeless_count(), 0);
  kv::ui::script().clear();
  kv::ui::set_backend(nullptr);
}

}  // namespace
