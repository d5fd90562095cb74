#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/script.h"
#include "platform/ui.h"

using kv::ui::Script;
using kv::ui::ScriptAction;

TEST(Script, ReadsActionsAndDialogBlocks) {
  Script s;
  std::string why;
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
  EXPECT_FALSE(s.take_dialog("EXISTS", a));
  ASSERT_TRUE(s.take_dialog("GETNAME", a));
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
  };
  for (const auto& c : cases) {
    Script s;
    std::string why;
    EXPECT_EQ(s.parse(c.text, why), c.line) << c.text;
    EXPECT_FALSE(why.empty());
  }
}

TEST(Script, ScrollLinesNameTheirAction) {
  using A = kv::ui::ScrollAction;
  struct Case { const char* word; A action; int thumb; } cases[] = {
      {"+1", A::LineDown, 0}, {"-1", A::LineUp, 0},  {"page+", A::PageDown, 0},
      {"page-", A::PageUp, 0}, {"home", A::Top, 0},  {"end", A::Bottom, 0},
      {"12", A::Track, 12},    {"0", A::Track, 0},    {"-5", A::Track, -5},
  };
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
  s.pop();
  EXPECT_EQ(s.peek()->kind, ScriptAction::Quit);
}
