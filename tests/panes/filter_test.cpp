/*
 * Checks the decision that lets a directory entry into a listing or keeps it out. The tests fill a
 * `ListingOptions`, build entries with `make_entry` and ask `entry_passes_filter`; the last one
 * checks only the text made from the two patterns. Either the patterns decide, with an optional
 * oldest date on top, or in group mode a registered callback does. That callback is global state,
 * which the fixture resets before and after a test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "panes/listing_options.h"
#include "panes_fixture.h"

namespace {

using kvtest::make_entry;

class ListingFilter : public kvtest::ListingTest {};

void patterns(kv::ListingOptions& o, const char* n, const char* e) {
  std::strcpy(o.name_pattern, n);
  std::strcpy(o.ext_pattern, e);
}

TEST_F(ListingFilter, NamePatterns) {
  struct Case { const char* np; const char* ep; const char* name; bool pass; } cases[] = {
      {"*", "*", "ANY.TXT", true},
      {"*", "*", "NOEXT", true},
      {"A*", "TXT", "ABC.TXT", true},
      {"A*", "TXT", "ABC.TX", false},
      {"A*", "TXT", "BBC.TXT", false},
      {"*", "", "NOEXT", true},        // an empty extension pattern: only names without one
      {"*", "", "A.TXT", false},
      {"*", "?", "NOEXT", false},      // ? needs a character
      {"AB?", "*", "AB", false},
      {"a?z", "*", "ABZ.C", true},     // compared after upper-casing
  };
  for (const auto& c : cases) {
    kv::ListingOptions o;
    patterns(o, c.np, c.ep);
    EXPECT_EQ(kv::entry_passes_filter(make_entry({c.name}), o), c.pass) << c.np << "." << c.ep << " " << c.name;
  }
  kv::ListingOptions o;
  patterns(o, "X", "Y");
  EXPECT_TRUE(kv::entry_passes_filter(make_entry({"SUBDIR", true}), o));  // directories always pass
}

TEST_F(ListingFilter, SinceDateAndTime) {
  kv::ListingOptions o;
  o.since_enabled = true;
  // The fields run day, month, years since 1980, hour, minute and two-second units, so 12 means
  // 1992.
  o.since = kv::DateFields{10, 6, 12, 0, 0, 0};  // 10 June 1992 00:00:00
  EXPECT_TRUE(kv::entry_passes_filter(make_entry({"NEW", false, 1, 1993, 1, 5, 0, 0, 0, 0}), o));
  EXPECT_FALSE(kv::entry_passes_filter(make_entry({"OLD", false, 1, 1992, 6, 9, 23, 59, 58, 0}), o));
  // The limit is inclusive: an entry stamped exactly at the since date passes.
  EXPECT_TRUE(kv::entry_passes_filter(make_entry({"SAME", false, 1, 1992, 6, 10, 0, 0, 0, 0}), o));
  EXPECT_TRUE(kv::entry_passes_filter(make_entry({"OLDDIR", true, 0, 1985, 1, 1, 0, 0, 0, 0}), o));
  // Seconds count in steps of two, as in a DOS time. T1 at 18 seconds is stored as 9, below the 10
  // given here, and fails; T2 at 20 seconds is stored as 10 and passes.
  o.since = kv::DateFields{10, 6, 12, 14, 30, 10};  // 14:30:20
  EXPECT_FALSE(kv::entry_passes_filter(make_entry({"T1", false, 1, 1992, 6, 10, 14, 30, 18, 0}), o));
  EXPECT_TRUE(kv::entry_passes_filter(make_entry({"T2", false, 1, 1992, 6, 10, 14, 30, 20, 0}), o));
  // The since date and the patterns both apply.
  patterns(o, "T2", "*");
  EXPECT_FALSE(kv::entry_passes_filter(make_entry({"T3", false, 1, 1999, 1, 1, 0, 0, 0, 0}), o));
}

TEST_F(ListingFilter, GroupModeAsksTheRegisteredGroups) {
  // Static storage lets the lambda below use this string without a capture.
  static std::string asked;
  kv::GroupFilter g;
  g.matches = [](const char* name, const char* ext, int index) {
    asked = std::string(name) + "." + ext + "#" + std::to_string(index);
    return std::strcmp(ext, "TXT") == 0 ? 1 : 0;
  };
  kv::set_group_filter(g);
  kv::ListingOptions o;
  o.group_mode = true;
  o.group_index = 4;
  patterns(o, "NOTHING", "X");  // patterns are not used in group mode
  EXPECT_TRUE(kv::entry_passes_filter(make_entry({"A.TXT"}), o));
  EXPECT_EQ(asked, "A.TXT#4");
  EXPECT_FALSE(kv::entry_passes_filter(make_entry({"A.DOC"}), o));
  // Emptied because it still holds the text of the A.DOC call; only then does an empty string show
  // that the callback was not asked.
  asked.clear();
  EXPECT_TRUE(kv::entry_passes_filter(make_entry({"D.DOC", true}), o));
  EXPECT_EQ(asked, "");  // directories are not asked about
}

TEST_F(ListingFilter, FilterText) {
  kv::ListingOptions o;
  patterns(o, "AB*", "");
  kv::rebuild_filter_text(o);
  // The dot stays even when the extension pattern is empty.
  EXPECT_STREQ(o.filter_text, "AB*.");
  patterns(o, "*", "*");
  kv::rebuild_filter_text(o);
  EXPECT_STREQ(o.filter_text, "*.*");
}

}  // namespace
