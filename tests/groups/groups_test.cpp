/*
 * Checks the rules of file groups on tables held in memory: which extensions belong to a group,
 * how its name and description are worded, and how the display filter and a dialog list use it. A
 * positive group holds the extensions it lists, a negative one all but those, and "[X]" stands for
 * no extension. The last two tests go through the global g_groups, so they fill it first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "panes/listing_options.h"
#include "panes/panes_fixture.h"
#include "platform/dialog_state.h"
#include "search/groups.h"

namespace {

using kvtest::ansi;

// Copies at most 25 title and 3 extension characters into zeroed fields, so each text keeps its
// terminating NUL. Extensions after the tenth are dropped.
kv::GroupRecord group(uint16_t mode, const char* title, std::vector<const char*> exts) {
  kv::GroupRecord g;
  std::memset(&g, 0, sizeof g);
  g.mode = mode;
  std::strncpy(g.title, title, 25);
  for (size_t i = 0; i < exts.size() && i < 10; ++i) std::strncpy(g.ext[i], exts[i], 3);
  return g;
}

// Group 0 is filled with wrong content on purpose, to be overwritten by force_group_zero. Groups 4
// and up stay zeroed, which makes them positive and empty.
kv::GroupTable sample() {
  kv::GroupTable t;
  std::memset(&t, 0, sizeof t);
  t.group[0] = group(0, "Whatever the file held", {"EXE"});
  t.group[1] = group(kv::kGroupPositive, "Textes", {"TXT", "", "[X]"});
  t.group[2] = group(kv::kGroupNegative, "Sauf programmes", {"EXE"});
  t.group[3] = group(kv::kGroupNegative, "", {"[X]", "COM", "BAT"});
  kv::force_group_zero(t);
  return t;
}

TEST(Groups, GroupZeroHoldsEveryFile) {
  kv::GroupTable t = sample();
  EXPECT_EQ(+t.group[0].mode, kv::kGroupNegative);
  EXPECT_EQ(std::string(t.group[0].title), "Tous les fichiers");
  // A negative group with no exclusions holds everything, which is how group 0 matches all files.
  for (const auto& e : t.group[0].ext) EXPECT_EQ(e[0], 0);
  for (const char* ext : {"EXE", "", "TXT", "[X]"}) EXPECT_EQ(kv::group_matches(t, ext, 0), 1) << ext;
  EXPECT_EQ(kv::group_description_line(t, 0), "Groupe : *.*");
  EXPECT_EQ(kv::group_name_text(t, 0), "Groupe 1 : Tous les fichiers");
}

TEST(Groups, Membership) {
  kv::GroupTable t = sample();
  // Extensions match whole and without regard to case: "TX" does not match TXT, and "C" is not
  // taken for COM in group 3. Index 15 is just past the last group.
  struct Case { const char* ext; int index; int want; } cases[] = {
      {"TXT", 1, 1}, {"txt", 1, 1}, {"", 1, 1},  // README belongs to a positive group with [X]
      {"DOC", 1, 0}, {"TX", 1, 0},
      {"EXE", 2, 0}, {"exe", 2, 0}, {"TXT", 2, 1}, {"", 2, 1},
      {"", 3, 0},                                 // ...and not to a negative one with [X]
      {"COM", 3, 0}, {"C", 3, 1},
      {"TXT", 4, 0},                              // an empty positive group holds nothing
      {"TXT", 15, 0}, {"TXT", -1, 0},             // no such group
  };
  for (const auto& c : cases) EXPECT_EQ(kv::group_matches(t, c.ext, c.index), c.want) << c.ext << " #" << c.index;
}

TEST(Groups, NamesAndDescriptionLines) {
  kv::GroupTable t = sample();
  EXPECT_EQ(kv::group_name_text(t, 1), "Groupe 2 : Textes");
  EXPECT_EQ(kv::group_name_text(t, 3), "Groupe 4 : (Sans nom)");
  // Names count from 1 and indexes from 0, so the last index, 14, reads "Groupe 15".
  EXPECT_EQ(kv::group_name_text(t, 14), "Groupe 15 : (Sans nom)");
  // The empty slot between TXT and "[X]" is skipped, and "[X]" is written as "*.".
  EXPECT_EQ(kv::group_description_line(t, 1), "Groupe : *.TXT *.");
  EXPECT_EQ(kv::group_description_line(t, 2), "Groupe : *.* - *.EXE");
  EXPECT_EQ(kv::group_description_line(t, 3), "Groupe : *.* - *. - *.COM - *.BAT");
  EXPECT_EQ(kv::group_description_line(t, 4), "Groupe :");
}

TEST(Groups, TheDisplayFilterAsksTheGroups) {
  kv::g_groups = sample();
  kv::register_group_filter();
  kv::ListingOptions o;
  o.group_mode = true;
  o.group_index = 1;
  auto txt = kvtest::make_entry({"A.TXT"});
  auto doc = kvtest::make_entry({"A.DOC"});
  auto readme = kvtest::make_entry({"README"});
  EXPECT_TRUE(kv::entry_passes_filter(txt, o));
  EXPECT_FALSE(kv::entry_passes_filter(doc, o));
  EXPECT_TRUE(kv::entry_passes_filter(readme, o));
  // Group 2 excludes only EXE, so the DOC entry that group 1 refused now passes.
  o.group_index = 2;
  EXPECT_TRUE(kv::entry_passes_filter(doc, o));
  EXPECT_EQ(kv::group_filter().count, 15);
  EXPECT_EQ(kv::group_filter().name_text(1), "Groupe 2 : Textes");
  // An empty filter is put back, so later tests do not depend on the groups.
  kv::set_group_filter(kv::GroupFilter{});
}

TEST(Groups, FillsAGroupList) {
  kv::g_groups = sample();
  kv::ui::DialogTemplate tpl;
  tpl.name = "T";
  kv::ui::ControlTemplate c;
  // The list is filled by control id, so the template needs a combo with the id passed to
  // fill_group_list.
  c.id = 224;
  c.kind = kv::ui::ControlKind::Combo;
  tpl.controls.push_back(c);
  kv::ui::DataDialogHost h(tpl);
  ASSERT_EQ(kv::fill_group_list(h, 224), 0);
  EXPECT_EQ(h.list_count(224), 15);
  EXPECT_EQ(h.list_selection(224), 0);
  EXPECT_EQ(h.list_item(224, 1), "Groupe 2 : Textes");
}

}  // namespace
