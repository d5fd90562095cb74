/*
 * Checks the order in which a listing is shown, for the sort keys 0 to 4 and their modifiers. A
 * table of small listings fixes the expected order by hand, and random listings then compare
 * `sort_entries` with a plain sort that uses `compare_entries`. The two functions must agree, so a
 * change to the rules in one has to be made in the other. The final test pins the largest count
 * that is sorted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "panes/listing_sort.h"
#include "panes_fixture.h"

namespace {

using kvtest::EntryValues;
using kvtest::make_entry;

// One row of the table: the options to set, the entries in their unsorted order and the names
// expected afterwards. `what` is printed when the row fails.
struct SortCase {
  const char* what;
  int key;
  bool by_ext, size_desc, date_desc;
  std::vector<EntryValues> in;
  std::vector<const char*> out;   // UTF-8 names in the expected order
};

// The defaults give entries the same size, date and time, so a row spells out only the values it
// wants to differ and the rest tie.
EntryValues file(const char* n, uint64_t size = 10, int year = 1992, int month = 3, int day = 5,
               int hour = 14, int minute = 7) {
  return EntryValues{n, false, size, year, month, day, hour, minute, 0, 0};
}
EntryValues dir(const char* n, int year = 1992, int month = 3, int day = 5) {
  return EntryValues{n, true, 0, year, month, day, 12, 0, 0, 0};
}
EntryValues placeholder(const char* n, bool is_dir = false) {
  // Year 1980 with month and day 0 packs to a date of 0, and the time is 0 as well, which is how
  // the model leaves an entry whose real values are not yet known.
  EntryValues s{n, is_dir, kv::kPlaceholderSize, 1980, 0, 0, 0, 0, 0, 0};
  return s;
}

// Key 0 orders by name, 1 by size, 2 by date, 3 by size then date, 4 by date then size; remaining
// ties fall back to the name. With key 3, A and D share size 10 and the year 1990, so A precedes
// D, and B of 1999 follows. In the row of large sizes, 5 GiB cut to 32 bits would be 1 GiB and
// FIVE would wrongly land before TWO.
std::vector<SortCase> cases() {
  return {
      {"names, directories first", 0, false, false, false,
       {file("ZETA"), dir("SUB"), file("ALPHA.TXT"), dir("ADIR"), file("ALPHA")},
       {"ADIR", "SUB", "ALPHA", "ALPHA.TXT", "ZETA"}},
      {"a prefix comes first, name before extension", 0, false, false, false,
       {file("ABC.A"), file("AB.Z"), file("A.ZZZ"), file(".X"), file("AB.")},
       {".X", "A.ZZZ", "AB", "AB.Z", "ABC.A"}},
      {"case-insensitive through ANSI upper-casing", 0, false, false, false,
       {file("ÉB"), file("éA"), file("EZ"), file("abd"), file("ABC")},
       {"ABC", "abd", "EZ", "éA", "ÉB"}},
      {"by extension: extension, then name", 0, true, false, false,
       {file("B.TXT"), file("A.TXT"), file("Z"), file("C.BAT"), dir("X.ZZ"), dir("Y")},
       {"Y", "X.ZZ", "Z", "C.BAT", "A.TXT", "B.TXT"}},
      {"size: directories in name order, placeholders, then smaller first", 1, false, false, false,
       {file("BIG", 900), dir("ZD"), placeholder("NEW"), file("SMALL", 5), dir("AD"), file("MID", 50)},
       {"AD", "ZD", "NEW", "SMALL", "MID", "BIG"}},
      {"sizes of 4 GiB and more by their whole value; 0x1FFFFFFFF is no placeholder", 1, false, false, false,
       {file("FIVE", 5ull << 30), file("FOURPLUS", (4ull << 30) + 1), file("TWO", 2ull << 30),
        file("LOWMAX", 0x1FFFFFFFFull), placeholder("NEW")},
       {"NEW", "TWO", "FOURPLUS", "FIVE", "LOWMAX"}},
      {"size descending; equal sizes by name", 1, false, true, false,
       {file("B", 50), file("A", 50), file("C", 900), file("D", 5)},
       {"C", "A", "B", "D"}},
      {"date: directories by date too, before the files", 2, false, false, false,
       {file("NEW", 1, 1999), file("OLD", 1, 1985), dir("DNEW", 2001), dir("DOLD", 1981),
        file("MID", 1, 1992, 3, 5, 14, 8)},
       {"DOLD", "DNEW", "OLD", "MID", "NEW"}},
      {"date descending puts the newest first", 2, false, false, true,
       {file("NEW", 1, 1999), file("OLD", 1, 1985), file("MID", 1, 1992)},
       {"NEW", "MID", "OLD"}},
      {"size then date", 3, false, false, false,
       {file("B", 10, 1999), file("A", 10, 1990), file("C", 5, 2005), file("D", 10, 1990)},
       {"C", "A", "D", "B"}},
      {"date then size", 4, false, false, false,
       {file("B", 30, 1990), file("A", 20, 1990), file("C", 5, 2005), file("D", 10, 1990)},
       {"D", "A", "B", "C"}},
      {"placeholders are not special in the name order", 0, false, false, false,
       {file("B", 10), placeholder("A"), placeholder("C", true)},
       {"C", "A", "B"}},
  };
}

// Besides the names, each neighbouring pair must compare strictly below zero. Names within a row
// therefore have to be distinct, as a full tie would give 0 and fail.
TEST(ListingSort, OrderTable) {
  for (const auto& c : cases()) {
    kv::ListingOptions o;
    o.sort_key = c.key;
    o.by_extension = c.by_ext;
    o.size_descending = c.size_desc;
    o.date_descending = c.date_desc;
    std::vector<kv::DirEntry> es;
    for (const auto& s : c.in) es.push_back(make_entry(s));
    ASSERT_EQ(kv::sort_entries(es.data(), int(es.size()), o), 0);
    std::vector<std::string> want;
    for (const char* n : c.out) want.push_back(n);
    EXPECT_EQ(kvtest::names_of(es.data(), int(es.size())), want) << c.what;
    // The comparison itself agrees with every neighbouring pair.
    for (size_t i = 1; i < es.size(); ++i)
      EXPECT_LT(kv::compare_entries(es[i - 1], es[i], o), 0) << c.what << " at " << i;
  }
}

// The fast sort must give exactly the order of the entry comparison on random listings.
TEST(ListingSort, MatchesTheComparisonOnRandomListings) {
  // The fixed seed yields the same listings on every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  // C9 and E9 are É and é in the Western ANSI code page, a pair that differs only in case.
  const char alphabet[] = "AB\xC9\xE9_1.";
  for (int key = 0; key <= 4; ++key) {
    // The three bits run through every mix of the modifiers: 5, for example, is by extension with
    // dates descending. With five keys that makes 40 settings of 700 entries each.
    for (int flags = 0; flags < 8; ++flags) {
      kv::ListingOptions o;
      o.sort_key = key;
      o.by_extension = flags & 1;
      o.size_descending = flags & 2;
      o.date_descending = flags & 4;
      std::vector<kv::DirEntry> es;
      std::set<std::string> seen;
      while (es.size() < 700) {
        kv::DirEntry e{};
        int nl = 1 + int(rng() % 6), el = int(rng() % 4);
        std::string name, ext;
        for (int i = 0; i < nl; ++i) name += alphabet[rng() % 6];
        for (int i = 0; i < el; ++i) ext += alphabet[rng() % 6];
        std::string up = kv::cp::ansi_upper(name) + "." + kv::cp::ansi_upper(ext);
        // Names equal after upper-casing could compare as equal, and two correct sorts might then
        // place them differently. Such a draw is dropped and the loop goes on until 700 distinct
        // names exist.
        if (!seen.insert(up).second) continue;
        std::strcpy(e.name, name.c_str());
        std::strcpy(e.ext, ext.c_str());
        e.flags = (rng() % 5 == 0) ? kv::kFlagDirectory : 0;
        // Sizes from 0 to 3 make many ties on purpose, so the later keys get to decide.
        e.size = (rng() % 17 == 0) ? kv::kPlaceholderSize : uint32_t(rng() % 4);
        // Directories carry size 0 unless they are placeholders, the same rule `make_entry`
        // follows.
        if (kv::entry_is_dir(e) && e.size != kv::kPlaceholderSize) e.size = 0;
        // Dates are 1 January of 1980, 1981 or 1982, and the time is midnight or one o'clock, so
        // dates tie often too.
        e.date = kv::entry_date_from_dos(uint16_t((rng() % 3) << 9 | 1 << 5 | 1));
        e.time = kv::entry_time_from_dos(uint16_t((rng() % 2) << 11));
        es.push_back(e);
      }
      // Copied before sorting, so both sorts start from the same entries.
      std::vector<kv::DirEntry> ref = es;
      std::sort(ref.begin(), ref.end(), [&](const kv::DirEntry& a, const kv::DirEntry& b) {
        return kv::compare_entries(a, b, o) < 0;
      });
      ASSERT_EQ(kv::sort_entries(es.data(), int(es.size()), o), 0);
      // Comparing names is enough, because each name occurs once in a listing.
      ASSERT_EQ(kvtest::names_of(es.data(), int(es.size())), kvtest::names_of(ref.data(), int(ref.size())))
          << "key " << key << " flags " << flags;
    }
  }
}

TEST(ListingSort, OnlyTwoTo15000EntriesAreSorted) {
  kv::ListingOptions o;
  std::vector<kv::DirEntry> es(15001);
  for (size_t i = 0; i < es.size(); ++i) {
    // Names run downwards from F15000 to F00000, so an untouched listing cannot pass for a sorted
    // one. The zero padding makes name order match number order.
    std::snprintf(es[i].name, sizeof es[i].name, "F%05zu", 15000 - i);
  }
  auto before = kvtest::names_of(es.data(), int(es.size()));
  // One entry over the limit is no error: the call still returns 0 but moves nothing.
  ASSERT_EQ(kv::sort_entries(es.data(), int(es.size()), o), 0);
  EXPECT_EQ(kvtest::names_of(es.data(), int(es.size())), before);  // directory order kept
  ASSERT_EQ(kv::sort_entries(es.data(), 15000, o), 0);
  EXPECT_STREQ(es[0].name, "F00001");
  EXPECT_STREQ(es[14999].name, "F15000");
  EXPECT_STREQ(es[15000].name, "F00000");  // outside the sorted part
}

}  // namespace
