/*
 * Drives the since-date and display-filter dialogs through a host built from their dialog data,
 * with no user at the screen. A test opens a dialog by name, which runs the procedure's init, then
 * sends scrolls and commands and reads back the controls, the result and the value. Corrections
 * are noticed through the beep count of the fixture's screen. The display filter needs groups
 * registered before it opens, or it ends during init. The plain rules behind the dialogs, the date
 * ranges and the need for a reload, are checked directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "panes/listing_dialogs.h"
#include "panes_fixture.h"
#include "platform/dialog_state.h"

namespace {

using kv::ui::DataDialogHost;

class ListingDialogs : public kvtest::ListingTest {
 protected:
  // The procedure is initialised on the host before it is returned, so a test must look at ended()
  // first where init may close the dialog. Later calls on the procedure need this same host.
  std::unique_ptr<DataDialogHost> open(const char* name, kv::ui::DialogProc& p) {
    const auto* t = kv::ui::find_dialog(name);
    EXPECT_NE(t, nullptr) << name;
    auto h = std::make_unique<DataDialogHost>(*t);
    p.init(*h);
    return h;
  }
  // Installs fifteen groups in the program's shared filter, each matching every file. The index
  // counts from 0 and the names from 1, so index 14 reads "Groupe 15".
  static void register_groups() {
    kv::GroupFilter g;
    g.matches = [](const char*, const char*, int) { return 1; };
    g.name_text = [](int i) { return "Groupe " + std::to_string(i + 1); };
    g.count = 15;
    kv::set_group_filter(g);
  }
};

// Years count from 1980, so 12 is 1992 and 21 is 2001, which has no 29 February. The fields are
// day, month, year, hour, minute and a last one that stops at 29, so 30 is refused there just as
// year 120 is.
TEST_F(ListingDialogs, DaysOfTheMonth) {
  EXPECT_EQ(kv::days_in_month(2, 12), 29);   // 1992
  EXPECT_EQ(kv::days_in_month(2, 20), 29);   // 2000
  EXPECT_EQ(kv::days_in_month(2, 13), 28);
  EXPECT_EQ(kv::days_in_month(4, 13), 30);
  EXPECT_EQ(kv::days_in_month(12, 13), 31);
  EXPECT_TRUE(kv::since_in_range(kv::DateFields{29, 2, 20, 23, 59, 29}));
  EXPECT_FALSE(kv::since_in_range(kv::DateFields{29, 2, 21, 0, 0, 0}));
  EXPECT_FALSE(kv::since_in_range(kv::DateFields{1, 13, 0, 0, 0, 0}));
  EXPECT_FALSE(kv::since_in_range(kv::DateFields{1, 1, 120, 0, 0, 0}));
  EXPECT_FALSE(kv::since_in_range(kv::DateFields{1, 1, 0, 0, 0, 30}));
}

TEST_F(ListingDialogs, SinceDateBars) {
  using A = kv::ui::ScrollAction;
  // Sets day-month-year order and the 24-hour clock, on which the texts expected below depend. It
  // must come before the dialog opens, because init already writes the date.
  kv::set_intl_format(kv::intl_format_from(1, 1, "/", ":"));
  kv::listdlg::SinceDateProc p(kv::DateFields{31, 1, 12, 14, 7, 4});
  auto h = open("DISPMUSDATE", p);
  auto range = [&](int id) {
    int lo = 0, hi = 0;
    h->scroll_range(id, lo, hi);
    return std::to_string(lo) + ".." + std::to_string(hi);
  };
  EXPECT_EQ(range(416), "1..31");
  EXPECT_EQ(range(413), "1..12");
  EXPECT_EQ(range(411), "0..119");
  EXPECT_EQ(range(415), "0..23");
  EXPECT_EQ(range(412), "0..59");
  EXPECT_EQ(range(414), "0..29");
  EXPECT_EQ(h->scroll_pos(416), 31);
  EXPECT_EQ(h->scroll_pos(411), 12);
  EXPECT_EQ(h->get_text(418), "31/01/1992 14:07");

  // February 1992: the day bar shrinks to 29 and the day follows, with a beep.
  int beeps = screen.beeps;
  // One line down takes the month from 1 to 2. Day 31 doesn't exist in February 1992, so both the
  // bar's upper end and its position must drop to 29.
  p.scroll(*h, 413, A::LineDown, 0);
  EXPECT_EQ(range(416), "1..29");
  EXPECT_EQ(h->scroll_pos(416), 29);
  EXPECT_GT(screen.beeps, beeps);
  EXPECT_EQ(h->get_text(418), "29/02/1992 14:07");
  p.scroll(*h, 411, A::LineDown, 0);  // 1993
  EXPECT_EQ(range(416), "1..28");
  EXPECT_EQ(h->get_text(418), "28/02/1993 14:07");

  // Page steps go to the multiples of each field's step (the month's quarters start at 1).
  struct Step { int id; A action; int thumb; int want; } steps[] = {
      {413, A::PageDown, 0, 4},  {413, A::PageDown, 0, 7}, {413, A::PageUp, 0, 4},
      {413, A::PageUp, 0, 1},    {413, A::PageUp, 0, 1},   {413, A::Bottom, 0, 12},
      {415, A::PageDown, 0, 18}, {415, A::PageUp, 0, 12},  {412, A::PageDown, 0, 15},
      {414, A::PageDown, 0, 15}, {414, A::PageDown, 0, 29}, {411, A::PageUp, 0, 10},
      {416, A::PageUp, 0, 20},   {416, A::Track, 3, 3},     {412, A::Bottom, 0, 59},
  };
  // The steps build on each other and can't be reordered. The month goes 2, 4, 7, 4, 1 and stays
  // at 1. Hour 14 pages down to 18 and back to 12, passing over 14. The field of bar 414 goes from
  // 4 to 15, then stops at 29 because 30 is past its end.
  for (const Step& s : steps) {
    p.scroll(*h, s.id, s.action, s.thumb);
    EXPECT_EQ(h->scroll_pos(s.id), s.want) << s.id << " " << int(s.action);
  }
  EXPECT_EQ(h->get_text(418), "03/12/1990 12:59");
  p.command(*h, 1, kv::ui::kNotifyClicked);
  EXPECT_EQ(h->result(), 1);
  // The text shows no seconds, so comparing the value is what proves that the last field reached
  // 29.
  EXPECT_TRUE(p.value() == (kv::DateFields{3, 12, 10, 12, 59, 29}));

  // A stored value out of range is replaced, with a beep, by 1 January 1980.
  beeps = screen.beeps;
  // Both the day, 31 February, and hour 25 are wrong. The whole value is replaced, not just the
  // bad fields, and the beep comes during init.
  kv::listdlg::SinceDateProc q(kv::DateFields{31, 2, 12, 25, 0, 0});
  h = open("DISPMUSDATE", q);
  EXPECT_GT(screen.beeps, beeps);
  EXPECT_EQ(h->get_text(418), "01/01/1980 00:00");
  EXPECT_EQ(h->scroll_pos(416), 1);
  q.command(*h, 2, kv::ui::kNotifyClicked);
  EXPECT_EQ(h->result(), 0);
}

// Confirming with a pattern that needs correcting writes the corrected text back, beeps and keeps
// the dialog open, so that the user sees it before confirming again. "doc*x" loses what follows
// the star and "t.t" what follows the dot. An empty name becomes "*" and also holds the dialog
// open.
TEST_F(ListingDialogs, DisplayFilterCorrectsThenTakesOver) {
  register_groups();
  kv::ListingOptions o;
  kv::listdlg::DisplayFilterProc p(o);
  auto h = open("DISPMUS", p);
  ASSERT_FALSE(h->ended());
  EXPECT_EQ(h->list_count(224), 15);
  EXPECT_TRUE(h->checked(511));
  EXPECT_TRUE(h->checked(315));
  EXPECT_EQ(h->get_text(314), "*");
  EXPECT_EQ(h->get_text(310), "01/01/80 12:00AM");

  h->set_text(314, "doc*x");
  h->set_text(311, "t.t");
  int beeps = screen.beeps;
  p.command(*h, 1, kv::ui::kNotifyClicked);
  EXPECT_FALSE(h->ended());
  EXPECT_GT(screen.beeps, beeps);
  EXPECT_EQ(h->get_text(314), "DOC*");
  EXPECT_EQ(h->get_text(311), "T");
  h->set_text(314, "");
  p.command(*h, 1, kv::ui::kNotifyClicked);
  EXPECT_FALSE(h->ended());
  EXPECT_EQ(h->get_text(314), "*");

  h->set_text(314, "abc");  // upper-casing alone is no correction
  h->tick_radio(317);
  h->set_check(313, true);
  p.command(*h, 1, kv::ui::kNotifyClicked);
  ASSERT_TRUE(h->ended());
  EXPECT_EQ(h->result(), 1);
  EXPECT_STREQ(p.value().name_pattern, "ABC");
  EXPECT_STREQ(p.value().ext_pattern, "T");
  // The extension is still the "T" left by the first correction, which joins the new name in the
  // filter text.
  EXPECT_STREQ(p.value().filter_text, "ABC.T");
  EXPECT_EQ(p.value().sort_key, kv::kSortDate);
  EXPECT_TRUE(p.value().size_descending);
  EXPECT_FALSE(p.value().group_mode);
}

TEST_F(ListingDialogs, DisplayFilterWithoutGroupsEndsAtOnce) {
  kv::ListingOptions o;
  kv::listdlg::DisplayFilterProc p(o);
  auto h = open("DISPMUS", p);
  EXPECT_TRUE(h->ended());
  // -1 tells this ending apart from 1, given when the user confirms.
  EXPECT_EQ(h->result(), -1);
}

// A reload is due when the set of listed files may change. Differences that the current mode
// ignores must not cause one.
TEST_F(ListingDialogs, WhatNeedsAReload) {
  kv::ListingOptions a;
  kv::ListingOptions b = a;
  b.sort_key = kv::kSortSize;
  b.by_extension = true;
  EXPECT_FALSE(kv::filter_needs_reload(a, b));  // only the order changed
  b = a;
  std::strcpy(b.ext_pattern, "TXT");
  EXPECT_TRUE(kv::filter_needs_reload(a, b));
  // b still holds the "TXT" pattern here, so the patterns differ while group mode makes them
  // irrelevant.
  b.group_mode = a.group_mode = true;
  EXPECT_FALSE(kv::filter_needs_reload(a, b));  // patterns do not count in group mode
  b.group_index = 3;
  EXPECT_TRUE(kv::filter_needs_reload(a, b));
  // a is in group mode by now, so this copy brings both back to equal options with that mode on.
  b = a;
  b.since.day = 2;
  EXPECT_FALSE(kv::filter_needs_reload(a, b));  // the since date counts only while on
  a.since_enabled = b.since_enabled = true;
  EXPECT_TRUE(kv::filter_needs_reload(a, b));
}

}  // namespace
