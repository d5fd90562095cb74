/*
 * Checks the message texts loaded from a resource, the message line that shows them, the cancel
 * flag and the transcript of shown messages. Texts are looked up by number and come out as ANSI
 * bytes. The display tests put a fake backend in place of the screen and read back the lines,
 * beeps and boxes it recorded. The pending message, the help line and the cancel flag outlive a
 * single test, so tests reset them before or after use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <string>

#include "support/fake_backend.h"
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
  // One message per line, counted by line feeds, so the last line of the resource needs its line
  // feed too.
  EXPECT_EQ(kv::message_count(), lines);
  EXPECT_GT(lines, 700);
}

TEST(MessageTable, TextsComeOutAsAnsiBytes) {
  // Some literals are split after a hex escape because the escape takes in as many hex digits as
  // follow: "\xE9" directly before an 'e' would be read as one longer number.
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
      // guided INI tables: section, key and help line of entry 2 of WIN.INI
      {2803, "windows"},
      {2882, "CursorBlinkRate"},
      {2975, "Cette entr\xE9" "e d\xE9" "finit la vitesse de clignotement "},
      {2879, "@@"},
      {3334, "Syntaxe :~"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(kv::has_text(c.n)) << c.n;
    EXPECT_EQ(kv::text_str(c.n), c.ansi) << c.n;
    EXPECT_STREQ(kv::text(c.n), c.ansi) << c.n;
    // The three ways to fetch a text, as a string, through the shared buffer and into a caller's
    // buffer, must give the same bytes.
    char buf[kv::kTextMax];
    kv::text_into(buf, c.n);
    EXPECT_STREQ(buf, c.ansi) << c.n;
  }
}

TEST(MessageTable, GuidedIniLineCountsAddUp) {
  // each digit of the count string is the number of help lines of one entry
  struct Set { int counts, first_key, first_help, last_help; size_t entries; };
  // The help numbers run without a gap: 2958 to 3275 is 318 lines for 78 entries, and 3334 to 3490
  // is 157 lines for 26. Adding or removing a help line means changing the digit of its entry as
  // well.
  for (const Set& s : {Set{2800, 2880, 2958, 3275, 78}, Set{3280, 3308, 3334, 3490, 26}}) {
    std::string digits = kv::text_str(s.counts);
    ASSERT_EQ(digits.size(), s.entries);
    int total = 0;
    for (char c : digits) {
      // One digit per entry limits an entry to nine help lines, and zero is refused, so an entry
      // has at least one.
      ASSERT_TRUE(c >= '1' && c <= '9');
      total += c - '0';
    }
    EXPECT_EQ(s.first_help + total - 1, s.last_help);
    // The keys end right before the help lines: 2880 + 78 - 1 = 2957, and the help starts at 2958.
    EXPECT_TRUE(kv::has_text(s.first_key + static_cast<int>(s.entries) - 1));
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
  // This compares addresses, not characters: the returned pointer is the shared buffer itself. A
  // caller that needs two texts at once must copy the first.
  EXPECT_EQ(a, kv::shared_text_buffer());
  EXPECT_STREQ(a, "ERREUR : Le chemin est trop long");
  kv::text(2014);  // the next call overwrites it
  EXPECT_STREQ(a, "ERREUR : Aucun \xE9l\xE9ment s\xE9lectionn\xE9");
}

TEST(MessageTable, NoTextExceeds199Bytes) {
  // With its terminator the longest text allowed fills 200 bytes. Numbers without a message give
  // an empty string and pass.
  for (int n = 0; n < 10000; ++n) EXPECT_LT(kv::text_str(n).size(), 200u) << n;
}

// Gives each test an empty message line and a fresh recorder. The clearing calls run before fake_
// is attached, so they leave no lines or beeps in its counts, and TearDown detaches it before it
// is destroyed.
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
  // Still 1: the beep counted here came from the error above.
  EXPECT_EQ(fake_.beeps, 1);
  EXPECT_EQ(kv::pending_message(), 2000);
  EXPECT_TRUE(fake_.boxes.empty());
}

TEST_F(MessageLine, NoteZeroClearsTheLine) {
  kv::show_error(2014);
  kv::show_note(0);
  // Clearing is itself a draw, of an empty text, which is how the old message leaves the screen.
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
  // A line is drawn, but with the pending error's text; the help number is only remembered for
  // later.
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
  // Forgetting the number matters because an unchanged help line is not redrawn: if 9002 were
  // still remembered, asking for it again after the error would be skipped.
  EXPECT_EQ(kv::help_line_shown(), 0);
  // the same help number is drawn again after an error
  kv::show_help_line(9002, false);
  EXPECT_EQ(kv::help_line_shown(), 9002);
  kv::redraw_message_line();
  EXPECT_EQ(fake_.last_line(), kv::text_str(2003));
  // With no message pending, the repaint falls back to the remembered help line, here 9003.
  kv::show_note(0);
  kv::show_help_line(9003, false);
  kv::redraw_message_line();
  EXPECT_EQ(fake_.last_line(), kv::text_str(9003));
}

TEST_F(MessageLine, BeforeTheMainWindowABoxWithoutBeep) {
  // Not ready stands for the time before the main window exists: an error then goes to a message
  // box, while a help line is dropped without one.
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
  // The exact match also shows that the beep writes nothing to stderr.
  EXPECT_EQ(err, "ERREUR : Le chemin est trop long\n");
  EXPECT_EQ(kv::pending_message(), 2003);
  // Clears the pending 2003, which would otherwise stay set for later tests.
  kv::show_note(0);
}

TEST(CancelFlag, TakeReturnsAndClears) {
  EXPECT_EQ(kv::take_cancel(), 0);
  kv::set_cancel();
  // The flag does not count: two requests are used up by a single take.
  kv::set_cancel();
  EXPECT_TRUE(kv::cancel_pending());
  EXPECT_TRUE(kv::cancel_pending());  // looking does not clear it
  EXPECT_EQ(kv::take_cancel(), 1);
  EXPECT_FALSE(kv::cancel_pending());
  EXPECT_EQ(kv::take_cancel(), 0);
}

}  // namespace

namespace {

// Every test of this program writes its transcript to one file, named before any test
// runs, so the transcript test sees its own lines whether it runs alone or after others.
const std::string& transcript_path() {
  // The process number keeps two runs at the same time from sharing a file. The path is built on
  // first use because it is needed while globals are still being initialised.
  static const std::string path = std::string(KV_BINARY_DIR) + "/kv_test_services_transcript." +
                                  std::to_string(getpid()) + ".txt";
  return path;
}
const bool kTranscriptSet = [] {
  setenv("KV_TRANSCRIPT", transcript_path().c_str(), 1);
  // The setenv call above has already built the path string, and exit work runs in reverse order,
  // so this handler runs while the string still exists.
  std::atexit([] { std::remove(transcript_path().c_str()); });
  return true;
}();

TEST(MessageTranscript, EveryMessageLineTextIsWritten) {
  ASSERT_TRUE(kTranscriptSet);
  ASSERT_TRUE(kv::ui::transcript_on());
  kvtest::ScopedFakeBackend screen;
  // Other tests may already have written to the file, so only what follows this offset is
  // compared.
  size_t before = kvtest::read_file(transcript_path()).size();
  kv::show_error(2091);
  kv::show_note(0);
  kv::show_help_line(9181, true);
  std::string text = kvtest::read_file(transcript_path()).substr(before);
  // Clearing with note 0 leaves no line, so three calls give two. The transcript is UTF-8: the
  // ANSI byte 0xE9 appears as C3 A9.
  EXPECT_EQ(text,
            "MSG ERREUR  : Kestrelvane n'est pas install\xC3\xA9 correctement\n"
            "MSG Annuler toute s\xC3\xA9lection\n");
}

}  // namespace
