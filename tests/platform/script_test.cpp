/*
 * Drives kv::ui::Script with short script texts and checks the order in which it gives out its
 * actions and dialog blocks. Plain actions leave the front of the queue through peek and pop,
 * while a dialog block leaves only through take_dialog with the matching name, even from behind
 * waits still in the queue. Lines reported through saw decide whether an `until` at the front is
 * met. The last tests run the DELETE dialog on a headless screen, so that the answers meet a real
 * template; there the script, the backend and the error hook are shared by the whole process and
 * have to be put back after each run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/headless/headless_backend.h"
#include "platform/keys.h"
#include "platform/script.h"
#include "platform/ui.h"
#include "support/oracle.h"

using kv::ui::Script;
using kv::ui::ScriptAction;

TEST(Script, ReadsActionsAndDialogBlocks) {
  Script s;
  std::string why;
  // parse returns 0 when the whole text is accepted and otherwise the number of the offending
  // line, with the reason in `why`. Nothing after this makes sense if it fails, hence ASSERT.
  ASSERT_EQ(s.parse("# start\nkey Ctrl+C\nmenu 9082\ndialog GETNAME\n  set 421 readme\n"
                    "  check 365 1\n  press 1\nwait\nshow panes\nquit\n",
                    why),
            0)
      << why;
  ASSERT_NE(s.peek(), nullptr);
  EXPECT_EQ(s.peek()->kind, ScriptAction::Key);
  s.pop();
  EXPECT_EQ(s.peek()->kind, ScriptAction::Menu);
  EXPECT_EQ(s.peek()->id, 9082);
  s.pop();
  // A dialog block is not a top-level action: only the dialog of that name takes it.
  EXPECT_EQ(s.peek(), nullptr);
  kv::ui::DialogAnswer a;
  // Asking under another name fails and must leave the block in place, as the call for GETNAME
  // right after still gets it.
  EXPECT_FALSE(s.take_dialog("EXISTS", a));
  ASSERT_TRUE(s.take_dialog("GETNAME", a));
  // The three indented lines, set, check and press, become three steps in the order written; the
  // `wait` that follows is a plain action again and so is visible to peek.
  ASSERT_EQ(a.steps.size(), 3u);
  EXPECT_EQ(a.steps[0].arg, "readme");
  EXPECT_EQ(a.steps[2].kind, ScriptAction::Press);
  EXPECT_EQ(s.peek()->kind, ScriptAction::Wait);
}

TEST(Script, RejectsBadLinesWithTheirNumber) {
  struct Case { const char* text; int line; };
  const Case cases[] = {
      {"key Hyper+X\n", 1},
      {"menu abc\n", 1},
      {"wait\nfly away\n", 2},
      {"dialog X\n  key Esc\n", 2},
      {"dialog X\n  set 1 a\n", 3},
      {"sleep\n", 1},
      {"dialog X\n  scroll 606\n  press 1\n", 2},
      {"dialog X\n  scroll 606 page\n  press 1\n", 2},
      {"dialog X\n  scroll x 3\n  press 1\n", 2},
      {"scroll 606 +1\n", 1},  // only inside a dialog block
      {"wait\nuntil\n", 2},
  };
  for (const auto& c : cases) {
    Script s;
    std::string why;
    EXPECT_EQ(s.parse(c.text, why), c.line) << c.text;
    EXPECT_FALSE(why.empty());
  }
}

// An `until` is met by a line written after the action before it was taken, not by one
// written earlier, and lines holding only part of the text do not meet it.
TEST(Script, UntilIsMetByALineWrittenSinceTheActionBeforeIt) {
  Script s;
  std::string why;
  ASSERT_EQ(s.parse("key Esc\nuntil FILE.TXT........Copie en cours\nkey Esc\n", why), 0) << why;
  s.saw("REPORT 0 2 FILE.TXT........Copie en cours");  // before the first key was taken
  EXPECT_FALSE(s.until_met());
  // Taking the key is what starts the count of lines for the `until` behind it, so the matching
  // line seen above is already too old.
  s.pop();
  EXPECT_FALSE(s.until_met());
  // The first line has the right file but is cut short, the second has the whole message for
  // another file. Neither contains the full text, and the two together do not count either.
  s.saw("REPORT 0 2 FILE.TXT........Copie");
  s.saw("REPORT 0 2 OTHER.TXT........Copie en cours");
  EXPECT_FALSE(s.until_met());
  s.saw("REPORT 0 2 FILE.TXT........Copie en cours");
  EXPECT_TRUE(s.until_met());
  s.pop();
  EXPECT_EQ(s.peek()->kind, ScriptAction::Key);
  EXPECT_FALSE(s.until_met());  // a key is no until
}

// A dialog block is an action too: what the dialog showed before its answers were taken
// does not meet the `until` after it.
TEST(Script, UntilAfterADialogBlockIsMetByALineWrittenSinceTheAnswers) {
  Script s;
  std::string why;
  ASSERT_EQ(s.parse("key F5\ndialog COPY\n  press 1\nuntil Copie en cours\n", why), 0) << why;
  s.pop();
  // The caption line holds the awaited text and comes after the key was popped, so only
  // take_dialog can make it too old for the `until`.
  s.saw("OPEN COPY \"Copie en cours\"");
  kv::ui::DialogAnswer answer;
  ASSERT_TRUE(s.take_dialog("COPY", answer));
  ASSERT_EQ(s.peek()->kind, ScriptAction::Until);
  EXPECT_FALSE(s.until_met());
  s.saw("REPORT 0 2 A.TXT........Copie en cours");
  EXPECT_TRUE(s.until_met());
}

TEST(Script, ScrollLinesNameTheirAction) {
  using A = kv::ui::ScrollAction;
  struct Case { const char* word; A action; int thumb; } cases[] = {
      {"+1", A::LineDown, 0}, {"-1", A::LineUp, 0},  {"page+", A::PageDown, 0},
      {"page-", A::PageUp, 0}, {"home", A::Top, 0},  {"end", A::Bottom, 0},
      {"12", A::Track, 12},    {"0", A::Track, 0},    {"-5", A::Track, -5},
  };
  // Each word goes through the parser first, which keeps it as the text of the step, and
  // scroll_word then turns that text into an action and a thumb position. "+1" and "-1" are line
  // steps, whereas a bare number such as "12" or "-5" is a position to track to.
  for (const auto& c : cases) {
    Script s;
    std::string why;
    ASSERT_EQ(s.parse(std::string("dialog NORMTAB\n  scroll 606 ") + c.word + "\n  press 1\n", why), 0)
        << c.word << ": " << why;
    kv::ui::DialogAnswer a;
    ASSERT_TRUE(s.take_dialog("NORMTAB", a));
    ASSERT_EQ(a.steps.size(), 2u);
    EXPECT_EQ(a.steps[0].kind, ScriptAction::Scroll);
    EXPECT_EQ(a.steps[0].id, 606);
    A act{};
    // Starting from -1 shows that scroll_word writes the thumb even for words that carry no
    // position: "home" has to leave 0 here.
    int thumb = -1;
    ASSERT_TRUE(kv::ui::scroll_word(a.steps[0].arg, act, thumb)) << c.word;
    EXPECT_EQ(act, c.action) << c.word;
    EXPECT_EQ(thumb, c.thumb) << c.word;
  }
}

TEST(Keys, NamesRoundTrip) {
  struct Case { const char* name; int code; int mods; };
  const Case cases[] = {
      {"F5", kv::vk::kF5, 0},
      {"ctrl+c", 'C', kv::ui::kModCtrl},
      {"Shift+Tab", kv::vk::kTab, kv::ui::kModShift},
      {"PageDown", kv::vk::kNext, 0},
      {"Esc", kv::vk::kEscape, 0},
      {"Ctrl+Shift+F10", kv::vk::kF10, kv::ui::kModCtrl | kv::ui::kModShift},
  };
  // The name is read, written back by key_name and read again. Codes and modifiers are compared
  // rather than spellings, because input such as "ctrl+c" is accepted without regard to case and
  // need not come back letter for letter.
  for (const auto& c : cases) {
    int code = 0, mods = 0;
    ASSERT_TRUE(kv::vk::parse_key(c.name, code, mods)) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(mods, c.mods) << c.name;
    int code2 = 0, mods2 = 0;
    ASSERT_TRUE(kv::vk::parse_key(kv::vk::key_name(code, mods), code2, mods2));
    EXPECT_EQ(code2, code);
    EXPECT_EQ(mods2, mods);
  }
  int code, mods;
  EXPECT_FALSE(kv::vk::parse_key("F13", code, mods));
}

TEST(Script, EveryQuestionOfOneStepTakesItsBlockWhateverTheWaitsBetween) {
  Script s;
  std::string why;
  // The queue holds one wait before the first COPYREP, two before the second and one before
  // DELETE4, four in all, with quit at the end.
  ASSERT_EQ(s.parse("wait\ndialog COPYREP\n press 1\nwait\nwait\ndialog COPYREP\n press 2\n"
                    "wait\ndialog DELETE4\n press 633\nquit\n", why), 0) << why;
  kv::ui::DialogAnswer a;
  ASSERT_TRUE(s.take_dialog("COPYREP", a));
  EXPECT_EQ(a.steps.back().id, 1);
  // The step still runs: none of the waits has ended, the next question takes the next block.
  EXPECT_EQ(s.dialog_press("COPYREP"), 2);
  ASSERT_TRUE(s.take_dialog("COPYREP", a));
  EXPECT_EQ(a.steps.back().id, 2);
  // Both COPYREP blocks are used up, so a third question of that name finds nothing, and the
  // failed call leaves the DELETE4 block for its own dialog.
  EXPECT_FALSE(s.take_dialog("COPYREP", a));
  EXPECT_TRUE(s.dialog_after_wait("DELETE4"));
  // dialog_press only looks: it tells the button the block will press, and the block is still
  // there for take_dialog afterwards.
  EXPECT_EQ(s.dialog_press("DELETE4"), 633);
  ASSERT_TRUE(s.take_dialog("DELETE4", a));
  // Taking three blocks from between the waits removed none of the waits, so all four come out one
  // after another before quit.
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(s.peek(), nullptr);
    EXPECT_EQ(s.peek()->kind, ScriptAction::Wait);
    s.pop();
  }
  ASSERT_NE(s.peek(), nullptr);
  EXPECT_EQ(s.peek()->kind, ScriptAction::Quit);
}

TEST(Script, ADialogOpenedDuringAWaitTakesTheBlockAfterIt) {
  Script s;
  std::string why;
  ASSERT_EQ(s.parse("wait\ndialog COPYREP\n press 1\nquit\n", why), 0) << why;
  kv::ui::DialogAnswer a;
  EXPECT_FALSE(s.take_dialog("EXISTS", a));
  ASSERT_TRUE(s.take_dialog("COPYREP", a));
  ASSERT_EQ(a.steps.size(), 1u);
  ASSERT_NE(s.peek(), nullptr);
  EXPECT_EQ(s.peek()->kind, ScriptAction::Wait);  // the wait itself stays
  // Once the wait is popped, quit is next, which shows that the block was removed from behind the
  // wait and is not met a second time.
  s.pop();
  EXPECT_EQ(s.peek()->kind, ScriptAction::Quit);
}

namespace {

// Filled by the error hook in run_delete_dialog, whose lambda captures nothing and so needs a
// global to write to. It is emptied before each run, so a test sees the errors of its own dialog
// only.
std::vector<std::string> g_caught;

// Runs DELETE with a plain procedure on the headless screen, answered by `answers`; gives
// back the dialog's result, the binding errors caught and the transcript.
int run_delete_dialog(const std::string& answers, kv::ui::DialogProc& proc, std::string& transcript) {
  kvtest::TempDir dir;
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  kv::ui::transcript_open(dir / "t.txt");
  kv::ui::script().clear();
  std::string why;
  EXPECT_EQ(kv::ui::script().parse(answers, why), 0) << why;
  g_caught.clear();
  auto* before = kv::ui::set_binding_error_hook([](const std::string& t) { g_caught.push_back(t); });
  EXPECT_NE(before, nullptr);  // elsewhere in the suite a binding error fails the test
  int r = screen.run_modal(*kv::ui::find_dialog("DELETE"), proc, nullptr);
  // The hook goes back before returning so that later tests fail on binding errors again. The
  // backend must be reset as well, since it points at `screen`, which dies with this function.
  kv::ui::set_binding_error_hook(before);
  kv::ui::transcript_open("");
  kv::ui::script().clear();
  kv::ui::set_backend(nullptr);
  // Read while `dir` is still alive; the text has to leave through `transcript` because the folder
  // belongs to this call.
  transcript = kvtest::read_file(dir / "t.txt");
  return r;
}

}  // namespace

TEST(Script, AnswersNamingAControlTheDialogLacksAreErrorsAndLeftOut) {
  struct Case {
    const char* line;
    const char* error;  // empty: the answer fits
  } cases[] = {
      {"check 323 0", "script line 2: check 323: DELETE has no control 323"},
      {"set 331 x", "script line 2: set 331: control 331 of DELETE is not one that set acts on"},
      {"select 332 1", "script line 2: select 332: control 332 of DELETE is not one that select acts on"},
      {"press 331", "script line 2: press 331: control 331 of DELETE is not one that press acts on"},
      {"check 332 0", ""},
      {"press 2", ""},
  };
  for (const Case& c : cases) {
    kv::ui::DialogProc proc;
    std::string t;
    const bool press = std::string(c.line).rfind("press", 0) == 0;
    int r = run_delete_dialog(std::string("dialog DELETE\n ") + c.line + (press ? "\n" : "\n press 1\n"), proc, t);
    if (!*c.error) {
      EXPECT_TRUE(g_caught.empty()) << c.line;
      continue;
    }
    // Exactly one error: the bad answer is reported once, and the added press 1 causes none.
    ASSERT_EQ(g_caught.size(), 1u) << c.line;
    EXPECT_EQ(g_caught[0], c.error);
    EXPECT_NE(t.find(std::string("ERROR ") + c.error), std::string::npos) << t;
    // The answers that fit still work; a button left out leaves the dialog unanswered.
    EXPECT_EQ(r, press ? 0 : 1) << c.line;
  }
}

TEST(Script, AProcedureAskingForAControlItsTemplateLacksIsAnError) {
  // Touches one control that DELETE has and one it lacks, so the single error expected below must
  // come from 323 alone. The message names the dialog and not a script line, since the request
  // comes from the procedure.
  struct Asking : kv::ui::DialogProc {
    void init(kv::ui::DialogHost& h) override {
      h.set_check(332, true);  // there
      h.enable(323, false);    // not there
    }
  } proc;
  std::string t;
  run_delete_dialog("dialog DELETE\n press 1\n", proc, t);
  ASSERT_EQ(g_caught.size(), 1u);
  EXPECT_EQ(g_caught[0], "DELETE: the procedure asks for control 323, which the template lacks");
}
