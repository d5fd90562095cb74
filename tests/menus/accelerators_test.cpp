// The accelerator tables, the table in force for each kind of work window, and the key texts
// the menus show beside their items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/ui.h"
#include "shell/accelerators.h"
#include "shell/menus.h"

namespace {

using kv::ui::kModAlt;
using kv::ui::kModCtrl;
using kv::ui::kModShift;

// Turns a key name into a virtual key and modifier bits, then looks them up in the named table, so
// the cases below test the name parser and the table together. A name that does not parse is
// reported with EXPECT, since ASSERT cannot be used in a function that returns a value; the lookup
// still runs and its result is compared as well.
int key(const char* table, const char* name) {
  int vk = 0, mods = 0;
  EXPECT_TRUE(kv::vk::parse_key(name, vk, mods)) << name;
  return kv::accelerator_command(table, vk, mods);
}

TEST(Accelerators, KeysSendTheirCommands) {
  // Each test that looks up commands loads the tables itself, so it can also be run alone.
  ASSERT_EQ(kv::load_accelerators(), 0);
  struct Case {
    const char* table;
    const char* key;
    int command;
  };
  // The same key may stand in several tables with different commands: Ctrl+C is 9082 in MainAcce,
  // 9030 in Cw11Acce and 9014 in Cw13Acce.
  const Case cases[] = {
      {"MainAcce", "Ctrl+C", 9082},        {"MainAcce", "Ctrl+T", 9083},
      {"MainAcce", "Ctrl+F", 9084},        {"MainAcce", "Ctrl+F4", 9133},
      {"MainAcce", "Ctrl+F1", 9087},       {"MainAcce", "Ctrl+Alt+F1", 9061},
      {"MainAcce", "Ctrl+Alt+F9", 9075},   {"MainAcce", "Ctrl+Alt+1", 9074},
      {"MainAcce", "Ctrl+Alt+9", 9067},    {"MainAcce", "Ctrl+0", 9149},
      {"MainAcce", "Ctrl+9", 9158},        {"MainAcce", "F1", 9109},
      {"MainAcce", "F9", 9171},            {"MainAcce", "Esc", 9181},
      {"MainAcce", "Space", 9090},         {"MainAcce", "Tab", 9208},
      {"MainAcce", "Enter", 9174},         {"MainAcce", "PageDown", 9206},
      {"MainAcce", "Backspace", 9140},     {"MainAcce", "Shift+Backspace", 9186},
      {"MainAcce", "Insert", 9138},        {"MainAcce", "Shift+Insert", 9184},
      {"MainAcce", "Delete", 9142},        {"MainAcce", "Shift+Delete", 9188},
      {"MainAcce", "Shift+F3", 9189},      {"Cw01Acce", "Esc", 9027},
      {"Cw02Acce", "Esc", 9035},           {"Cw02Acce", "Alt+Backspace", 9045},
      {"Cw02Acce", "Ctrl+Insert", 9033},   {"Cw02Acce", "Shift+Insert", 9042},
      {"Cw11Acce", "Ctrl+C", 9030},        {"Cw11Acce", "Space", 9051},
      {"Cw11Acce", "Ctrl+PageUp", 9193},   {"Cw11Acce", "Up", 9197},
      {"Cw12Acce", "Ctrl+PageUp", 9193},   {"Cw12Acce", "Ctrl+Delete", 9019},
      {"Cw12Acce", "Ctrl+4", 9011},        {"Cw12Acce", "Ctrl+I", 9007},
      {"Cw13Acce", "Ctrl+PageUp", 9016},   {"Cw13Acce", "Ctrl+PageDown", 9015},
      {"Cw13Acce", "Ctrl+Delete", 9020},   {"Cw13Acce", "Ctrl+C", 9014},
  };
  for (const auto& c : cases) EXPECT_EQ(key(c.table, c.key), c.command) << c.table << " " << c.key;
  // The main table holds exactly the keys of the main view.
  ASSERT_NE(kv::accelerator_table("MainAcce"), nullptr);
  // The cases above are a sample; the count also catches a key added or dropped that they do not
  // name. It has to change with the table.
  EXPECT_EQ(kv::accelerator_table("MainAcce")->size(), 89u);
}

TEST(Accelerators, ModifiersMustMatchExactly) {
  ASSERT_EQ(kv::load_accelerators(), 0);
  // 0 is the answer for a key without a command; with Ctrl alone the same key gives 9082.
  EXPECT_EQ(kv::accelerator_command("MainAcce", 'C', 0), 0);
  EXPECT_EQ(kv::accelerator_command("MainAcce", 'C', kModCtrl | kModShift), 0);
  EXPECT_EQ(kv::accelerator_command("MainAcce", 'C', kModCtrl | kModAlt), 0);
  // F1 has commands plain, with Ctrl and with Ctrl+Alt, but half of a combination must not match.
  EXPECT_EQ(kv::accelerator_command("MainAcce", kv::vk::kF1, kModAlt), 0);
  EXPECT_EQ(kv::accelerator_command("MainAcce", kv::vk::kF1, kModCtrl), 9087);
  EXPECT_EQ(kv::accelerator_command("MainAcce", kv::vk::kF1, kModCtrl | kModAlt), 9061);
  // Ctrl+Alt+4 is the cluster map, Ctrl+4 a program-menu entry.
  EXPECT_EQ(kv::accelerator_command("MainAcce", '4', kModCtrl | kModAlt), 9064);
  EXPECT_EQ(kv::accelerator_command("MainAcce", '4', kModCtrl), 9153);
  // Bits other than Shift, Ctrl and Alt do not count.
  EXPECT_EQ(kv::accelerator_command("MainAcce", 'C', kModCtrl | 0x100), 9082);
  // Unknown tables and keys.
  EXPECT_EQ(kv::accelerator_command("NoAcce", 'C', kModCtrl), 0);
  EXPECT_EQ(kv::accelerator_command(nullptr, 'C', kModCtrl), 0);
  // This table exists but lacks the key: the lookup does not fall back on MainAcce.
  EXPECT_EQ(kv::accelerator_command("Cw01Acce", 'C', kModCtrl), 0);
}

TEST(Accelerators, TableByWorkWindowKind) {
  struct Case {
    int kind;
    bool editing;
    const char* table;
  };
  // The editing flag decides the table for 3692, while 3693 gets Cw12Acce either way. 3679 and
  // 3713 lie just outside the range of the work window kinds listed here and get no table.
  const Case cases[] = {
      {0, false, "MainAcce"},    {3680, false, "Cw01Acce"}, {3684, false, "Cw01Acce"},
      {3687, false, "Cw01Acce"}, {3706, false, "Cw01Acce"}, {3708, false, "Cw01Acce"},
      {3710, false, "Cw01Acce"}, {3688, false, "Cw11Acce"}, {3691, false, "Cw11Acce"},
      {3694, false, "Cw11Acce"}, {3700, false, "Cw11Acce"}, {3705, false, "Cw11Acce"},
      {3711, false, "Cw11Acce"}, {3712, false, "Cw11Acce"}, {3692, true, "Cw02Acce"},
      {3692, false, "Cw01Acce"}, {3693, false, "Cw12Acce"}, {3693, true, "Cw12Acce"},
      {3709, false, "Cw13Acce"}, {3679, false, nullptr},    {3713, false, nullptr},
      {9082, false, nullptr},
  };
  for (const auto& c : cases) {
    const char* got = kv::accelerator_table_for(c.kind, c.editing);
    // The names are compared as text with STREQ, because EXPECT_EQ on two char pointers would
    // compare addresses.
    if (!c.table) EXPECT_EQ(got, nullptr) << c.kind;
    else EXPECT_STREQ(got, c.table) << c.kind;
  }
}

// "^C" -> "Ctrl+C", "AltGr+F1" -> "Ctrl+Alt+F1", "Shift+Del" -> "Shift+Delete", ...
std::string key_name_of_menu_text(std::string t) {
  auto replace_prefix = [&](const std::string& from, const std::string& to) {
    if (t.rfind(from, 0) == 0) t = to + t.substr(from.size());
  };
  if (t == "Barre d'espace") return "Space";
  // The prefixes are spelled out before the split at the last plus: "^Ins" becomes "Ctrl+Ins", and
  // only then is "Ins" a part of its own that can become "Insert".
  replace_prefix("^", "Ctrl+");
  replace_prefix("AltGr+", "Ctrl+Alt+");
  auto plus = t.rfind('+');
  std::string head = plus == std::string::npos ? "" : t.substr(0, plus + 1);
  std::string last = plus == std::string::npos ? t : t.substr(plus + 1);
  if (last == "Ins") last = "Insert";
  if (last == "Del") last = "Delete";
  return head + last;
}

// Walks the menu tree depth first and appends the item id with the text after the first tab. An
// item with a submenu adds only what its children hold, and an item without a tab adds nothing.
void collect_key_texts(const std::vector<kv::ui::MenuItem>& items,
                       std::vector<std::pair<int, std::string>>& out) {
  for (const auto& it : items) {
    if (!it.items.empty()) collect_key_texts(it.items, out);
    else if (auto tab = it.text.find('\t'); tab != std::string::npos)
      out.push_back({it.id, it.text.substr(tab + 1)});
  }
}

TEST(Accelerators, KeyTextsOfTheMenusAreTheKeysOfTheirTables) {
  ASSERT_EQ(kv::load_menus(), 0);
  ASSERT_EQ(kv::load_accelerators(), 0);
  struct Pair {
    const kv::ui::MenuBar* menu;
    const char* table;
    // The expected number of key texts; without it a menu that yielded none would pass, as the
    // loop over the texts would have nothing to check.
    size_t key_texts;
  };
  const Pair pairs[] = {
      {&kv::main_menu(kv::kLevelExpert), "MainAcce", 70},
      {kv::work_menu("Cw02Menu"), "Cw02Acce", 14},
      {kv::work_menu("Cw11Menu"), "Cw11Acce", 12},
      {kv::work_menu("Cw12Menu"), "Cw12Acce", 11},
      {kv::work_menu("Cw13Menu"), "Cw13Acce", 11},
  };
  for (const auto& p : pairs) {
    ASSERT_NE(p.menu, nullptr) << p.table;
    std::vector<std::pair<int, std::string>> texts;
    collect_key_texts(p.menu->items, texts);
    EXPECT_EQ(texts.size(), p.key_texts) << p.table;
    for (const auto& [id, text] : texts) {
      std::string name = key_name_of_menu_text(text);
      int vk = 0, mods = 0;
      ASSERT_TRUE(kv::vk::parse_key(name, vk, mods)) << p.table << " " << id << " " << text;
      // Checked from menu to table only: MainAcce has 89 keys against 70 texts, so some keys are
      // shown by no item.
      EXPECT_EQ(kv::accelerator_command(p.table, vk, mods), id)
          << p.table << ": item " << id << " shows " << text;
    }
  }
}

TEST(Accelerators, UnreadableFilesSayWhere) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"Ctrl+C 9082\n", "line 1: TABLE expected"},
      {"TABLE A\nCtrl+Q 9093\nHyper+C 9082\n", "line 3: unknown key Hyper+C"},
      {"TABLE A\n\n# c\nCtrl+C\n", "line 4: a command number is expected"},
      {"TABLE A\nCtrl+C 90x2\n", "line 2: a command number is expected"},
      {"TABLE A\nCtrl+C 9082\nctrl+c 9083\n", "line 3: key ctrl+c given twice"},
      {"TABLE A\nTABLE A\n", "line 2: table A given twice"},
      {"TABLE\n", "line 1: TABLE needs one name"},
  };
  for (const auto& c : cases) {
    // Fresh tables and message for each case, so nothing is carried over from the one before.
    kv::AcceleratorTables t;
    std::string why;
    EXPECT_FALSE(kv::parse_accelerator_file(c.text, t, why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
  kv::AcceleratorTables t;
  std::string why;
  // What the parser must accept: a comment line, indentation, several spaces between key and
  // number, trailing blanks with a carriage return, and a table without keys.
  ASSERT_TRUE(kv::parse_accelerator_file("# x\nTABLE A\n  Shift+F2   9185  \r\nTABLE B\n", t, why))
      << why;
  // Stops the test here if the row is missing, before the lines below index it.
  ASSERT_EQ(t["A"].size(), 1u);
  EXPECT_EQ(t["A"][0].vk, kv::vk::kF2);
  EXPECT_EQ(t["A"][0].mods, kModShift);
  EXPECT_EQ(t["A"][0].command, 9185);
  EXPECT_TRUE(t["B"].empty());
}

}  // namespace
