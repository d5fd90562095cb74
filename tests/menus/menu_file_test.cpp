// Reading .menu files, and the way a level's menu is made from the expert menu.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/menus.h"

namespace {

TEST(MenuFile, ReadsPopupsItemsFlagsAndEscapes) {
  const char* text =
      "# a comment\n"
      "MENU Test\n"
      "POPUP \"&Fichier\"\n"
      "    ITEM 10 B \"&Copier\\t^C\"\n"
      "    SEPARATOR\n"
      "    POPUP \"&Sous\"\n"
      "        ITEM 11 E checked \"Dit \\\"oui\\\" \\\\ é\"\r\n"
      "    END\n"
      "    ITEM 12 grayed I check \"x\"\n"
      "END\n"
      "ITEM 13 \"&Annuler\"\n"
      "MENU Other\n"
      "ITEM 1 \"a\"\n";
  std::vector<kv::MenuResource> out;
  std::string why;
  ASSERT_TRUE(kv::parse_menu_file(text, out, why)) << why;
  ASSERT_EQ(out.size(), 2u);
  const auto& m = out[0];
  EXPECT_EQ(m.bar.name, "Test");
  ASSERT_EQ(m.bar.items.size(), 2u);
  const auto& pop = m.bar.items[0];
  EXPECT_EQ(pop.text, "&Fichier");
  ASSERT_EQ(pop.items.size(), 4u);
  EXPECT_EQ(pop.items[0].text, "&Copier\t^C");
  EXPECT_TRUE(pop.items[1].separator);
  ASSERT_EQ(pop.items[2].items.size(), 1u);
  // The two bytes of é in the input come out as the single ANSI byte 0xE9. That input line also
  // ends in \r\n, and the exact comparison shows that the carriage return stays out of the text.
  EXPECT_EQ(pop.items[2].items[0].text, "Dit \"oui\" \\ \xE9");
  EXPECT_TRUE(pop.items[2].items[0].checked);
  EXPECT_TRUE(pop.items[3].grayed);
  EXPECT_FALSE(pop.items[3].checked);
  EXPECT_EQ(m.bar.items[1].id, 13);
  EXPECT_TRUE(m.bar.items[1].items.empty());
  EXPECT_EQ(m.min_level.at(10), kv::kLevelBeginner);
  EXPECT_EQ(m.min_level.at(11), kv::kLevelExpert);
  EXPECT_EQ(m.min_level.at(12), kv::kLevelIntermediate);
  EXPECT_EQ(m.min_level.at(13), kv::kLevelBeginner);
  // Both words make an item checkable, but they differ in the first state: 11 (checked) starts
  // ticked, 12 (check) does not.
  EXPECT_EQ(m.checkable, (std::set<int>{11, 12}));
  EXPECT_EQ(out[1].bar.name, "Other");
}

TEST(MenuFile, UnreadableFilesSayWhere) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"ITEM 1 \"a\"\n", "line 1: MENU expected"},
      {"MENU A\nPOPUP \"p\"\nITEM 1 \"a\"\n", "line 3: POPUP without END"},
      {"MENU A\nPOPUP \"p\"\nITEM 1 \"a\"\nMENU B\n", "line 4: END expected before MENU"},
      {"MENU A\nEND\n", "line 2: END without POPUP"},
      {"MENU A\nPOPUP \"p\"\nEND\n", "line 2: empty POPUP"},
      {"MENU A\n", "line 1: menu A is empty"},
      {"MENU A\nITEM 1 X \"a\"\n", "line 2: unknown flag X"},
      {"MENU A\nITEM \"a\"\n", "line 2: ITEM needs a command number"},
      {"MENU A\nITEM 1 a\n", "line 2: unknown flag a"},
      {"MENU A\nITEM 1 \"a\n", "line 2: a text in double quotes is expected"},
      {"MENU A\nITEM 1 \"a\\n\"\n", "line 2: unknown escape \\n"},
      {"MENU A\nITEM 1 \"a\"b\"\n", "line 2: a double quote inside a text must be written \\\""},
      {"MENU A\nITEM 1 \"\xE2\x82\xAC \xE2\x86\x92\"\n",
       "line 2: the text has a character outside the ANSI code page"},
      {"MENU A\nITEM 1 \"a\"\nITEM 1 \"b\"\n", "line 3: command 1 given twice"},
      {"MENU A\nITEM 1 \"a\"\nMENU A\nITEM 2 \"b\"\n", "line 3: menu A given twice"},
      {"MENU A\nSEPARATOR x\n", "line 2: SEPARATOR takes nothing"},
      {"MENU A\nFOO\n", "line 2: unknown word FOO"},
      {"MENU A\nPOPUP \"1\"\nPOPUP \"2\"\nPOPUP \"3\"\nPOPUP \"4\"\nPOPUP \"5\"\nPOPUP \"6\"\n"
       "POPUP \"7\"\nPOPUP \"8\"\nPOPUP \"9\"\n",
       "line 10: pop-ups nested too deeply"},
  };
  for (const auto& c : cases) {
    std::vector<kv::MenuResource> out;
    std::string why;
    EXPECT_FALSE(kv::parse_menu_file(c.text, out, why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
    // This holds even where a whole menu was read before the error, as with menu A given twice: a
    // failed read hands out nothing partial.
    EXPECT_TRUE(out.empty()) << c.text;
  }
}

// The shape of a bar: pop-ups as "[text: ...]", separators as "-", items as their number.
std::string shape(const std::vector<kv::ui::MenuItem>& items) {
  std::string s;
  for (const auto& it : items) {
    if (!s.empty()) s += ' ';
    // A pop-up is recognised by its children, so one wrongly kept after losing them would print as
    // a number and fail the comparison.
    if (it.separator) s += '-';
    else if (!it.items.empty()) s += "[" + it.text + ": " + shape(it.items) + "]";
    else s += std::to_string(it.id);
  }
  return s;
}

TEST(MenuFile, LevelMenusDropLooseSeparatorsAndEmptyPopups) {
  const char* text =
      "MENU M\n"
      "POPUP \"a\"\n"
      "  ITEM 1 E \"x\"\n"
      "  SEPARATOR\n"
      "  ITEM 2 B \"x\"\n"
      "  SEPARATOR\n"
      "  ITEM 3 I \"x\"\n"
      "  SEPARATOR\n"
      "  ITEM 4 B \"x\"\n"
      "  SEPARATOR\n"
      "  POPUP \"s\"\n"
      "    ITEM 5 E \"x\"\n"
      "  END\n"
      "END\n"
      "POPUP \"b\"\n"
      "  ITEM 6 I \"x\"\n"
      "END\n";
  std::vector<kv::MenuResource> out;
  std::string why;
  ASSERT_TRUE(kv::parse_menu_file(text, out, why)) << why;
  const auto& m = out[0];
  EXPECT_EQ(shape(kv::derive_level_menu(m, kv::kLevelExpert, "M3").items),
            "[a: 1 - 2 - 3 - 4 - [s: 5]] [b: 6]");
  // Without item 1 the first separator would lead the pop-up. Without item 5 the pop-up s is empty
  // and goes, which leaves the separator before it at the end. Both separators are dropped.
  EXPECT_EQ(shape(kv::derive_level_menu(m, kv::kLevelIntermediate, "M2").items),
            "[a: 2 - 3 - 4] [b: 6]");
  // Item 3 goes too, so two separators meet between 2 and 4 and become one. Pop-up b loses its
  // sole item and disappears from the bar.
  EXPECT_EQ(shape(kv::derive_level_menu(m, kv::kLevelBeginner, "M1").items), "[a: 2 - 4]");
  EXPECT_EQ(kv::derive_level_menu(m, kv::kLevelBeginner, "M1").name, "M1");
}

}  // namespace
