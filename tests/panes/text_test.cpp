/*
 * Checks the texts of a pane's listing: dates and times under different international settings,
 * the fixed-width line of an entry, and the counts line. The first two tests build entries with
 * make_entry, run tables of cases through the formatting functions and compare whole strings, so a
 * shift of one column fails. The last test fills a pane, selects entries and hands counts_text a
 * predicate that decides which candidate text is short enough.
 */
#include <gtest/gtest.h>

#include "panes/listing_text.h"
#include "panes_fixture.h"

namespace {

using kvtest::EntryValues;
using kvtest::make_entry;

class ListingText : public kvtest::ListingTest {};

// Returning a std::string gives the caller a text that does not depend on buf, which ends with
// this call.
std::string line(int cols, const kv::DirEntry& e, const kv::IntlFormat& f) {
  char buf[kv::kEntryLineMax];
  return kv::entry_line_text(cols, e, buf, f);
}

TEST_F(ListingText, DateTextsFollowTheIntlSettings) {
  auto e = make_entry({"A", false, 1, 1992, 3, 5, 14, 7, 0, 0});
  // Hours 0 and 12 are the edges of the 12-hour clock: 0:30 must read 12:30AM and 12:00 must read
  // 12:00PM.
  auto midnight = make_entry({"A", false, 1, 2003, 12, 31, 0, 30, 0, 0});
  auto noon = make_entry({"A", false, 1, 1999, 1, 2, 12, 0, 0, 0});
  // The first setting picks the clock and the second the order of the date. One value out of range
  // drops both: (2, 1) gives month first although 1 alone means day first.
  struct Case { kv::IntlFormat f; const kv::DirEntry* e; const char* with_time; const char* date; } cases[] = {
      {kv::intl_format_from(1, 1, "/", ":"), &e, "05/03/1992 14:07", "05/03/92"},
      {kv::intl_format_from(1, 1, ".", "h"), &e, "05.03.1992 14h07", "05.03.92"},
      {kv::intl_format_from(0, 0, "/", ":"), &e, "03/05/92 02:07PM", "03/05/92"},
      {kv::intl_format_from(1, 2, "-", ":"), &e, "1992-03-05 14:07", "92-03-05"},
      {kv::intl_format_from(0, 1, "/", ":"), &midnight, "31/12/03 12:30AM", "31/12/03"},
      {kv::intl_format_from(0, 1, "/", ":"), &noon, "02/01/99 12:00PM", "02/01/99"},
      {kv::intl_format_from(1, 1, "", ""), &e, "05/03/1992 14:07", "05/03/92"},   // defaults
      {kv::intl_format_from(2, 1, "/", ":"), &e, "03/05/92 02:07PM", "03/05/92"},  // iTime out of range
      {kv::intl_format_from(1, 3, "/", ":"), &e, "03/05/92 02:07PM", "03/05/92"},  // iDate out of range
  };
  for (const auto& c : cases) {
    // The longest expected text has 16 characters, 17 bytes with its end. Both calls share buf, so
    // each result is compared before the next call.
    char buf[20];
    EXPECT_STREQ(kv::format_entry_date(buf, *c.e, true, c.f), c.with_time);
    EXPECT_STREQ(kv::format_entry_date(buf, *c.e, false, c.f), c.date);
  }
}

TEST_F(ListingText, EntryLinesAreFixedWidth) {
  kv::IntlFormat f = kv::intl_format_from(1, 1, "/", ":");
  auto readme = make_entry({"README", false, 1234, 1992, 3, 5, 14, 7, 0, kv::kFlagArchive});
  auto dos = make_entry({"DOS", true, 0, 1991, 11, 30, 9, 5, 0, 0});
  auto sys = make_entry({"IO.SYS", false, 33430, 1991, 4, 9, 5, 0, 0, 0x0F});
  // The size column holds nine digits: 999999999 is still printed, while 1000000000 needs ten and
  // becomes dashes.
  auto big = make_entry({"HUGE.DAT", false, 1000000000u, 1992, 3, 5, 14, 7, 0, 0});
  auto max = make_entry({"MAX.DAT", false, 999999999u, 1992, 3, 5, 14, 7, 0, 0});
  auto newf = make_entry({"NEW.TXT", false, kv::kPlaceholderSize, 1980, 0, 0, 0, 0, 0, kv::kFlagArchive});
  auto newd = make_entry({"NEWDIR", true, kv::kPlaceholderSize, 1980, 0, 0, 0, 0, 0, 0});
  auto x2 = readme;
  x2.extra = 517;
  auto x1 = readme;
  x1.extra = 1;
  // Name, extension and size take 9 + 4 + 9 = 22 characters. Bit 0x01 adds 5 for the attributes
  // and 0x08 adds 6 for extra, so 0x07 with both date columns (17 + 9) gives 53.
  struct Case { int cols; const kv::DirEntry* e; const char* want; } cases[] = {
      {0x07, &readme, "README   " "    " "     1234" " A..." " 05/03/1992 14:07" " 05/03/92"},
      {0x00, &readme, "README   " "    " "     1234"},
      {0x07, &dos, "DOS      " "    " "<DIR>    " " ...." " 30/11/1991 09:05" " 30/11/91"},
      {0x01, &sys, "IO       " "SYS " "    33430" " AHRS"},
      {0x00, &big, "HUGE     " "DAT " "-------- "},
      {0x00, &max, "MAX      " "DAT " "999999999"},
      {0x0F, &newf, "NEW      " "TXT " " --------" " ----" " ----------------" " --------" " -----"},
      {0x07, &newd, "NEWDIR   " "    " "<DIR>    " " ----" " ----------------" " --------"},
      {0x08, &x2, "README   " "    " "     1234" "   517"},
      {0x08, &x1, "README   " "    " "     1234" " -----"},
      {0x08, &readme, "README   " "    " "     1234" " -----"},
  };
  for (const auto& c : cases) EXPECT_EQ(line(c.cols, *c.e, f), c.want);
}

TEST_F(ListingText, CountsLinesTakeTheLongestFormThatFits) {
  kv::Pane p;
  fill(p, {make_entry({"A"}), make_entry({"B"}), make_entry({"D", true})});
  // One file and the directory are selected, hence 1/2, 1/1 and 2/3 in all.
  kv::pane_set_selected(p, 0, true);
  kv::pane_set_selected(p, 2, true);
  auto fits_up_to = [](size_t n) { return [n](const std::string& s) { return s.size() <= n; }; };
  using kvtest::ansi;
  EXPECT_EQ(kv::counts_text(p, true, fits_up_to(200)),
            ansi("Fichiers : 1/2  Répertoires : 1/1  Entrées : 2/3"));
  // The full text has 48 characters and the form without the total 33, so a limit of 40 picks the
  // second.
  EXPECT_EQ(kv::counts_text(p, true, fits_up_to(40)), ansi("Fichiers : 1/2  Répertoires : 1/1"));
  EXPECT_EQ(kv::counts_text(p, true, fits_up_to(5)), ansi("Entrées : 2/3"));  // always the last
  EXPECT_EQ(kv::counts_text(p, false, fits_up_to(200)),
            ansi("Fichiers : 2  Répertoires : 1  Entrées : 3"));
  EXPECT_EQ(kv::counts_text(p, false, fits_up_to(30)), ansi("Fichiers : 2  Répertoires : 1"));
  EXPECT_EQ(kv::counts_text(p, false, fits_up_to(3)), ansi("Entrées : 3"));
  // The entries and their selection are still there, but the state alone must empty the text.
  p.state = kv::kPaneNotFound;
  EXPECT_EQ(kv::counts_text(p, true, fits_up_to(200)), "");
}

}  // namespace
