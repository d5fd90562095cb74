// The one wait for a modeless dialog's buttons: which presses end it, the cancel flag, the
// dialog closed, and a screen nobody answers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/script.h"
#include "services/messages.h"
#include "services/modeless_wait.h"
#include "support/oracle.h"
#include "support/pressing_screen.h"

namespace {

using kv::ModelessWait;

using kvtest::PressingScreen;

class Wait : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::ui::set_backend(&screen);
    kv::ui::script().clear();
    kv::take_cancel();
    ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
    w.host()->enable(633, true);
    w.host()->enable(634, true);
  }
  void TearDown() override {
    w.close();
    kv::take_cancel();
    kv::ui::script().clear();
    kv::ui::set_backend(nullptr);
  }
  PressingScreen screen;
  ModelessWait w;
};

TEST_F(Wait, EndsOnAnAwaitedButtonTheCancelFlagOrTheClosing) {
  struct Case {
    const char* what;
    std::vector<int> presses;
    std::vector<int> disabled;
    int result;
    bool still_open;
  };
  const Case cases[] = {
      {"awaited button", {634}, {}, 634, true},
      {"empty turns first", {0, 0, 633}, {}, 633, true},
      {"a disabled button does not count", {633, 634}, {633}, 634, true},
      {"the cancel command", {0, -1}, {}, ModelessWait::kCancelled, true},
      {"Annuler closes", {2}, {}, ModelessWait::kClosed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!w.is_open()) {
      ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
      w.host()->enable(633, true);
      w.host()->enable(634, true);
    }
    for (int d : c.disabled) w.host()->enable(d, false);
    screen.presses.assign(c.presses.begin(), c.presses.end());
    screen.pumps = 0;
    EXPECT_EQ(w.wait({633, 634}), c.result);
    EXPECT_EQ(w.is_open(), c.still_open);
    EXPECT_GE(screen.pumps, int(c.presses.size()) - 1);
    // The flag stays for the command to take.
    EXPECT_EQ(kv::take_cancel(), c.result == ModelessWait::kCancelled ? 1 : 0);
    for (int d : c.disabled) w.host()->enable(d, true);
  }
}

TEST_F(Wait, ButtonsNotAwaitedKeepItWaiting) {
  screen.presses = {634, 634, 633};
  EXPECT_EQ(w.wait({633}), 633);
  EXPECT_EQ(screen.pumps, 3);
  // Without a list any enabled button ends it.
  screen.presses = {634};
  EXPECT_EQ(w.wait(), 634);
  // A press that came before the wait began is not taken for an answer.
  screen.press_modeless("DELETE4", 633);
  screen.presses = {0, 634};
  EXPECT_EQ(w.wait({633, 634}), 634);
}

TEST(WaitUnanswered, NobodyAtTheScreenClosesTheDialogAsEscWould) {
  kv::headless::HeadlessBackend screen;  // an empty script: nobody answers
  kv::ui::set_backend(&screen);
  kv::ui::script().clear();
  kvtest::TempDir dir;
  kv::ui::transcript_open(dir / "t.txt");
  {
    ModelessWait w;
    ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
    w.host()->enable(633, true);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(w.wait({633}), ModelessWait::kClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(screen.open_modeless_count(), 0);
    EXPECT_FALSE(w.poll());
    EXPECT_NE(kvtest::read_file(dir / "t.txt").find("UNANSWERED DELETE4 -> cancel\nCLOSE DELETE4"), std::string::npos)
        << kvtest::read_file(dir / "t.txt");
  }
  // Answers in the script: the wait takes them when the button can be pressed.
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("dialog DELETE4\n press 634\n", why), 0) << why;
  {
    ModelessWait w;
    ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
    w.host()->enable(634, true);
    EXPECT_EQ(w.wait({633, 634}), 634);
    EXPECT_TRUE(w.is_open());
  }
  EXPECT_EQ(screen.open_modeless_count(), 0);  // closed with the wait object
  // A dialog that cannot be had.
  ModelessWait none;
  EXPECT_FALSE(none.open("NOSUCHDLG", std::make_shared<kv::ModelessProc>()));
  EXPECT_EQ(none.wait(), ModelessWait::kClosed);
  kv::ui::transcript_open("");
  kv::ui::script().clear();
  kv::ui::set_backend(nullptr);
}

TEST(WindowPump, TheScriptsKeysWaitWhileOneWindowIsPumped) {
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  kv::ui::script().clear();
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("dialog DELETE4\n press 634\nkey F5\ndialog DELETE4\n press 633\n", why), 0)
      << why;
  ModelessWait w;
  ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
  w.host()->enable(633, true);
  w.host()->enable(634, true);
  w.pump_this_window_only(true);
  EXPECT_EQ(w.wait({633, 634}), 634);
  // The key stands first now: the window's pump leaves it, so the window gets no answer and
  // the wait ends as nobody answers it.
  EXPECT_TRUE(w.poll());
  const kv::ui::ScriptAction* next = kv::ui::script().peek();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->kind, kv::ui::ScriptAction::Key);
  EXPECT_FALSE(screen.input_possible(w.id()));
  EXPECT_TRUE(screen.input_possible());
  EXPECT_EQ(w.wait({633}), ModelessWait::kClosed);
  next = kv::ui::script().peek();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->kind, kv::ui::ScriptAction::Key);  // still waiting for the main window
  kv::ui::script().clear();
  kv::ui::set_backend(nullptr);
}

// While a step waits for a modeless dialog nothing else works, so no transcript line can
// come: an `until` next in the script is input only once its line has come. One that is
// met gives way to the dialog's answers; one that is not leaves the dialog unanswered (as
// nobody at the screen would) instead of holding the wait for ever, and stays for the
// script's own turn to report.
TEST(WaitUntil, AnUntilIsInputForTheWaitOnlyOnceItsLineHasCome) {
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  for (bool window_only : {false, true}) {
    SCOPED_TRACE(window_only ? "window pump" : "full pump");
    kv::ui::script().clear();
    std::string why;
    ASSERT_EQ(kv::ui::script().parse("until THE LINE\ndialog DELETE4\n press 634\n", why), 0) << why;
    ModelessWait w;
    ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
    w.host()->enable(633, true);
    w.host()->enable(634, true);
    w.pump_this_window_only(window_only);
    ASSERT_FALSE(screen.input_possible(w.id()));
    ASSERT_FALSE(screen.input_possible());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(w.wait({633, 634}), ModelessWait::kClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    const kv::ui::ScriptAction* next = kv::ui::script().peek();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->kind, kv::ui::ScriptAction::Until);
    // The line comes: the until gives way and the answers are taken.
    kv::ui::script().saw("REPORT THE LINE");
    ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
    w.host()->enable(633, true);
    w.host()->enable(634, true);
    EXPECT_TRUE(screen.input_possible(w.id()));
    EXPECT_TRUE(screen.input_possible());
    EXPECT_EQ(w.wait({633, 634}), 634);
    EXPECT_TRUE(kv::ui::script().done());
    w.close();
  }
  kv::ui::script().clear();
  kv::ui::set_backend(nullptr);
}

}  // namespace
