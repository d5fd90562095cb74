#include <gtest/gtest.h>

#include <cstring>

#include "panes/listing_dialogs.h"
#include "panes_fixture.h"
#include "platform/dialog_state.h"

namespace {

using kv::ui::DataDialogHost;

class ListingDialogs : public kvtest::ListingTest {
 protected:
  std::unique_ptr<DataDialogHost> open(const char* name, kv::ui::DialogProc& p) {
    const auto* t = kv::ui::find_dialog(name);
    EXPECT_NE(t, nullptr) << name;
    auto h = std::make_unique<DataDialogHost>(*t);
    p.init(*h);
    return h;
  }
  static void register_groups() {
    kv::GroupFilter g;
    g.matches = [](const char*, const char*, int) { return 1; };
    g.name_text = [](int i) { return "Groupe " + std::to_string(i + 1); };
    g.count = 15;
    kv::set_group_filter(g);
  }
};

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

TEST_F(ListingDialogs, SinceDateDialog) {
  kv::set_intl_format(kv::intl_format_from(1, 1, "/", ":"));
  kv::listdlg::SinceDateProc p(kv::DateFields{31, 1, 12, 14, 7, 4});
  auto h = open("DISPMUSDATE", p);
  EXPECT_EQ(h->list_count(416), 31);
  EXPECT_EQ(h->get_text(418), "31/01/1992 14:07");
  h->list_select(413, 1);  // February 1992: 29 days, the day follows
  p.command(*h, 413, kv::ui::kNotifySelChange);
  EXPECT_EQ(h->list_count(416), 29);
  EXPECT_EQ(h->list_selection(416), 28);
  EXPECT_EQ(h->get_text(418), "29/02/1992 14:07");
  h->list_select(411, 13);  // 1993
  p.command(*h, 411, kv::ui::kNotifySelChange);
  EXPECT_EQ(h->list_count(416), 28);
  p.command(*h, 1, kv::ui::kNotifyClicked);
  EXPECT_EQ(h->result(), 1);
  EXPECT_TRUE(p.value() == (kv::DateFields{28, 2, 13, 14, 7, 4}));

  // A stored value out of range is replaced, with a beep, by 1 January 1980.
  int beeps = screen.beeps;
  kv::listdlg::SinceDateProc q(kv::DateFields{31, 2, 12, 25, 0, 0});
  h = open("DISPMUSDATE", q);
  EXPECT_GT(screen.beeps, beeps);
  EXPECT_EQ(h->get_text(418), "01/01/1980 00:00");
  q.command(*h, 2, kv::ui::kNotifyClicked);
  EXPECT_EQ(h->result(), 0);
}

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
  EXPECT_EQ(h->result(), -1);
}

TEST_F(ListingDialogs, WhatNeedsAReload) {
  kv::ListingOptions a;
  kv::ListingOptions b = a;
  b.sort_key = kv::kSortSize;
  b.by_extension = true;
  EXPECT_FALSE(kv::filter_needs_reload(a, b));  // only the order changed
  b = a;
  std::strcpy(b.ext_pattern, "TXT");
  EXPECT_TRUE(kv::filter_needs_reload(a, b));
  b.group_mode = a.group_mode = true;
  EXPECT_FALSE(kv::filter_needs_reload(a, b));  // patterns do not count in group mode
  b.group_index = 3;
  EXPECT_TRUE(kv::filter_needs_reload(a, b));
  b = a;
  b.since.day = 2;
  EXPECT_FALSE(kv::filter_needs_reload(a, b));  // the since date counts only while on
  a.since_enabled = b.since_enabled = true;
  EXPECT_TRUE(kv::filter_needs_reload(a, b));
}

}  // namespace
