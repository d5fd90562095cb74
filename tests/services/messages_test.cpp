#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fake_backend.h"
#include "platform/resources.h"
#include "services/messages.h"
#include "support/oracle.h"

namespace {

using kvtest::ScopedFakeBackend;

TEST(MessageTable, LoadsEveryLineOfTheResource) {
  bool found = false;
  std::string_view tsv = kv::res::get("messages.tsv", &found);
  ASSERT_TRUE(found);
  int lines = 0;
  for (char c : tsv) lines += c == '\n';
  EXPECT_EQ(kv::message_count(), lines);
  EXPECT_GT(lines, 700);
}

TEST(MessageTable, TextsComeOutAsAnsiBytes) {
  struct Case { int n; const char* ansi; };
  const Case cases[] = {
      // two blanks before the colon, é = 0xE9
      {2091, "ERREUR  : Kestrelvane n'est pas install\xE9 correctement"},
      {2000, "NOTE : Vous \xEAtes dans le r\xE9pertoire racine"},
      {2002, "ERREUR : Impossible d'ouvrir la bo\xEEte de dialogue"},
      // trailing blank inside the quotes is part of the text
      {2064, "REMARQUE  : Le traitement de ce fichier a \xE9t\xE9 pr\xE9"
             "alablement interrompu "},
      {3668, "Oui "},
      {3666, " (Dir)"},
      {3667, "KV_"},
      {3671, "Kestrelvane"},
      {3670, "La fonction a \xE9t\xE9 annul\xE9" "e"},
      // an escaped double quote in the source
      {3537, "%c: 5.25\" Lecteur"},
      {9082, "Copie des fichiers et r\xE9pertoires s\xE9lectionn\xE9s"},
      {3680, "Copie"},
      {3689, "Affichage"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(kv::has_text(c.n)) << c.n;
    EXPECT_EQ(kv::text_str(c.n), c.ansi) << c.n;
    EXPECT_STREQ(kv::text(c.n), c.ansi) << c.n;
    char buf[kv::kTextMax];
    kv::text_into(buf, c.n);
    EXPECT_STREQ(buf, c.ansi) << c.n;
  }
}

TEST(MessageTable, UnknownNumbersGiveEmptyText) {
  for (int n : {0, 1, 1999, 2119, 9999, 65535, -1}) {
    EXPECT_FALSE(kv::has_text(n)) << n;
    EXPECT_STREQ(kv::text(n), "") << n;
  }
}

TEST(MessageTable, TextUsesTheSharedBuffer) {
  const char* a = kv::text(2003);
  EXPECT_EQ(a, kv::shared_text_buffer());
  EXPECT_STREQ(a, "ERREUR : Le chemin est trop long");
  kv::text(2014);  // the next call overwrites it
  EXPECT_STREQ(a, "ERREUR : Aucun \xE9l\xE9ment s\xE9lectionn\xE9");
}

TEST(MessageTable, NoTextExceeds199Bytes) {
  for (int n = 0; n < 10000; ++n) EXPECT_LT(kv::text_str(n).size(), 200u) << n;
}

class MessageLine : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::ui::set_backend(nullptr);
    kv::show_note(0);
    kv::show_help_line(0, true);
    kv::ui::set_backend(&fake_);
  }
  void TearDown() override { kv::ui::set_backend(nullptr); }
  kvtest::FakeBackend fake_;
};

TEST_F(MessageLine, ErrorDrawsAndBeepsNoteDoesNotBeep) {
  kv::show_error(2014);
  EXPECT_EQ(fake_.last_line(), kv::text_str(2014));
  EXPECT_EQ(fake_.beeps, 1);
  EXPECT_EQ(kv::pending_message(), 2014);
  kv::show_note(2000);
  EXPECT_EQ(fake_.last_line(), kv::text_str(2000));
  EXPECT_EQ(fake_.beeps, 1);
  EXPECT_EQ(kv::pending_message(), 2000);
  EXPECT_TRUE(fake_.boxes.empty());
}

TEST_F(MessageLine, NoteZeroClearsTheLine) {
  kv::show_error(2014);
  kv::show_note(0);
  EXPECT_EQ(fake_.last_line(), "");
  EXPECT_EQ(kv::pending_message(), 0);
  EXPECT_EQ(fake_.beeps, 1);
}

TEST_F(MessageLine, MenuBrowsingReplacesTheError) {
  kv::show_error(2014);
  kv::show_help_line(9082, true);
  EXPECT_EQ(fake_.last_line(), kv::text_str(9082));
  EXPECT_EQ(kv::pending_message(), 0);
  EXPECT_EQ(kv::help_line_shown(), 9082);
  // menu closes: the line is emptied
  kv::show_help_line(0, true);
  EXPECT_EQ(fake_.last_line(), "");
}

TEST_F(MessageLine, HelpWithoutClearKeepsThePendingMessage) {
  kv::show_error(2014);
  size_t drawn = fake_.lines.size();
  kv::show_help_line(9082, false);
  EXPECT_EQ(fake_.lines.size(), drawn + 1);
  EXPECT_EQ(fake_.last_line(), kv::text_str(2014));
  EXPECT_EQ(kv::help_line_shown(), 9082);
  EXPECT_EQ(kv::pending_message(), 2014);
}

TEST_F(MessageLine, UnchangedHelpLineIsNotRedrawn) {
  kv::show_help_line(9181, false);
  size_t drawn = fake_.lines.size();
  kv::show_help_line(9181, false);
  EXPECT_EQ(fake_.lines.size(), drawn);
  kv::show_help_line(9181, true);  // with clear it is drawn again
  EXPECT_EQ(fake_.lines.size(), drawn + 1);
  kv::show_help_line(9002, false);
  EXPECT_EQ(fake_.last_line(), kv::text_str(9002));
}

TEST_F(MessageLine, ErrorForgetsTheHelpLineAndRepaintShowsPendingFirst) {
  kv::show_help_line(9002, true);
  kv::show_error(2003);
  EXPECT_EQ(kv::help_line_shown(), 0);
  // the same help number is drawn again after an error
  kv::show_help_line(9002, false);
  EXPECT_EQ(kv::help_line_shown(), 9002);
  kv::redraw_message_line();
  EXPECT_EQ(fake_.last_line(), kv::text_str(2003));
  kv::show_note(0);
  kv::show_help_line(9003, false);
  kv::redraw_message_line();
  EXPECT_EQ(fake_.last_line(), kv::text_str(9003));
}

TEST_F(MessageLine, BeforeTheMainWindowABoxWithoutBeep) {
  fake_.ready = false;
  kv::show_error(2091);
  EXPECT_TRUE(fake_.lines.empty());
  EXPECT_EQ(fake_.beeps, 0);
  ASSERT_EQ(fake_.boxes.size(), 1u);
  EXPECT_EQ(fake_.boxes[0].caption, "Kestrelvane");
  EXPECT_EQ(fake_.boxes[0].text, kv::text_str(2091));
  EXPECT_EQ(fake_.boxes[0].style, kv::ui::kBoxOk);
  kv::show_help_line(9002, true);  // help lines need the window
  EXPECT_TRUE(fake_.lines.empty());
  EXPECT_EQ(fake_.boxes.size(), 1u);
}

TEST(MessageLineNoBackend, WritesToStderrWithoutCrashing) {
  kv::ui::set_backend(nullptr);
  testing::internal::CaptureStderr();
  kv::show_error(2003);
  kv::beep();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "ERREUR : Le chemin est trop long\n");
  EXPECT_EQ(kv::pending_message(), 2003);
  kv::show_note(0);
}

TEST(CancelFlag, TakeReturnsAndClears) {
  EXPECT_EQ(kv::take_cancel(), 0);
  kv::set_cancel();
  kv::set_cancel();
  EXPECT_TRUE(kv::cancel_pending());
  EXPECT_TRUE(kv::cancel_pending());  // looking does not clear it
  EXPECT_EQ(kv::take_cancel(), 1);
  EXPECT_FALSE(kv::cancel_pending());
  EXPECT_EQ(kv::take_cancel(), 0);
}

}  // namespace

namespace {

// Runs in its own process (one test per process), so the transcript opens this file.
TEST(MessageTranscript, EveryMessageLineTextIsWritten) {
  kvtest::TempDir dir;
  std::string path = dir / "transcript.txt";
  setenv("KV_TRANSCRIPT", path.c_str(), 1);
  if (!kv::ui::transcript_on()) GTEST_SKIP() << "transcript opened earlier in this process";
  kvtest::ScopedFakeBackend screen;
  kv::show_error(2091);
  kv::show_note(0);
  kv::show_help_line(9181, true);
  std::string text = kvtest::read_file(path);
  EXPECT_EQ(text,
            "MSG ERREUR  : Kestrelvane n'est pas install\xC3\xA9 correctement\n"
            "MSG Annuler toute s\xC3\xA9lection\n");
}

}  // namespace
