/*
 * Checks the dialog templates from the text to the behaviour built on it. parse_dialogs turns text
 * into DialogTemplate objects and returns 0 or the number of the bad line; the shipped .dlg
 * resources and small hand-written texts both go through it. Radio groups and scroll bars are then
 * exercised on a DataDialogHost made from a template, without a screen. scroll_target is also
 * tested alone, as plain arithmetic on position, range and page.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/dialog.h"
#include "platform/dialog_state.h"
#include "platform/resources.h"

using kv::ui::ControlKind;
using kv::ui::DialogTemplate;

TEST(DialogTemplates, EveryShippedTemplateParsesAndNamesAreUnique) {
  // Kept across all files, because find_dialog looks a dialog up by name alone and a name must
  // therefore be unique in the whole set.
  std::set<std::string> names;
  int files = 0;
  for (auto path : kv::res::list("dialogs/")) {
    // The length is tested first: for a shorter path, size() - 4 would wrap round to a huge offset
    // and substr would throw.
    if (path.size() < 4 || path.substr(path.size() - 4) != ".dlg") continue;
    ++files;
    std::vector<DialogTemplate> t;
    int bad = kv::ui::parse_dialogs(std::string(kv::res::get(path)), t);
    EXPECT_EQ(bad, 0) << path << " line " << bad;
    for (const auto& d : t) {
      EXPECT_TRUE(names.insert(d.name).second) << "dialog " << d.name << " defined twice";
      // Control ids need to be unique only within their dialog, so this set starts afresh for each
      // one.
      std::set<int> ids;
      for (const auto& c : d.controls) {
        // -1 marks controls that share an id, so several of them may stand in one dialog.
        if (c.id != -1) {
          EXPECT_TRUE(ids.insert(c.id).second) << d.name << " control " << c.id;
        }
      }
    }
  }
  // Without this the test would pass on an empty resource list, having checked nothing.
  EXPECT_GT(files, 0);
  EXPECT_NE(kv::ui::find_dialog("GETNAME"), nullptr);
}

TEST(DialogTemplates, ParserReadsFieldsAndRejectsBadLines) {
  std::vector<DialogTemplate> t;
  // Two layers of escapes are at work: the parser sees \" inside the caption and a doubled
  // backslash in the edit text, and must reduce them to a plain quote and a single backslash.
  ASSERT_EQ(kv::ui::parse_dialogs(
                "# c\nDIALOG X 100 50 \"Caption \\\"é\\\"\" modeless\n"
                "EDIT 421 1 2 3 4 limit=8 \"a\\\\b\"\n"
                "RADIO 365 0 0 10 10 group disabled \"&R\"\n"
                "BUTTON 1 0 0 10 10 default \"Ok\"\nEND\n",
                t),
            0);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].caption, "Caption \"\xE9\"");  // ANSI é
  EXPECT_TRUE(t[0].modeless);
  ASSERT_EQ(t[0].controls.size(), 3u);
  EXPECT_EQ(t[0].controls[0].kind, ControlKind::Edit);
  EXPECT_EQ(t[0].controls[0].limit, 8);
  EXPECT_EQ(t[0].controls[0].text, "a\\b");
  EXPECT_TRUE(t[0].controls[1].group);
  EXPECT_TRUE(t[0].controls[1].disabled);
  EXPECT_TRUE(t[0].controls[2].is_default);

  // Scroll bars with their range (0..100 unless given), lists in the fixed fonts, grids.
  t.clear();
  // Flags may imply others: `oem` alone also sets fixed_font, while `fixed` leaves oem off. A grid
  // is no tab stop though nothing in its line says so.
  ASSERT_EQ(kv::ui::parse_dialogs("DIALOG Y 10 10 \"c\"\nHSCROLL 606 0 0 9 9 min=-2 max=30\n"
                                  "VSCROLL 607 0 0 9 9\nLIST 500 0 0 9 9 fixed\nLIST 501 0 0 9 9 oem\n"
                                  "GRID 290 0 0 9 9\nEND\n",
                                  t),
            0);
  ASSERT_EQ(t[0].controls.size(), 5u);
  EXPECT_EQ(t[0].controls[0].kind, ControlKind::HScroll);
  EXPECT_EQ(t[0].controls[0].range_min, -2);
  EXPECT_EQ(t[0].controls[0].range_max, 30);
  EXPECT_EQ(t[0].controls[1].kind, ControlKind::VScroll);
  EXPECT_EQ(t[0].controls[1].range_max, 100);
  EXPECT_TRUE(t[0].controls[2].fixed_font);
  EXPECT_FALSE(t[0].controls[2].oem);
  EXPECT_TRUE(t[0].controls[3].fixed_font && t[0].controls[3].oem);
  EXPECT_EQ(t[0].controls[4].kind, ControlKind::Grid);
  EXPECT_FALSE(t[0].controls[4].tabstop);

  struct Bad { const char* text; int line; };
  const Bad bad[] = {
      {"DIALOG X 1 1 \"c\"\nWIDGET 1 0 0 1 1\nEND\n", 2},      // unknown kind
      {"DIALOG X 1 1 \"c\"\nEDIT 1 0 0 1\nEND\n", 2},          // missing size
      {"DIALOG X 1 1 \"c\"\nEDIT 1 0 0 1 1 bogus\nEND\n", 2},  // unknown flag
      {"EDIT 1 0 0 1 1\n", 1},                                   // outside a dialog
      {"DIALOG X 1 1 \"c\"\nTEXT 1 0 0 1 1 \"open\n", 2},       // unclosed quote
      {"DIALOG X 1 1 \"c\"\nTEXT 1 0 0 1 1\n", 3},              // no END
      {"DIALOG X 1 1 \"c\"\nHSCROLL 1 0 0 1 1 min=5 max=4\nEND\n", 2},  // empty range
      {"DIALOG X 1 1 \"c\"\nHSCROLL 1 0 0 1 1 min=x\nEND\n", 2},
  };
  for (const auto& b : bad) {
    std::vector<DialogTemplate> o;
    EXPECT_EQ(kv::ui::parse_dialogs(b.text, o), b.line) << b.text;
  }
}

// With `mult` set, a page move goes to the next stop, counted in pages from `base`: for page 3 and
// base 1 the stops are 1, 4, 7 and 10, so PageDown from 3 gives 4 and PageUp from 6 gives 4. From
// a stop itself it moves a whole page. Stops round downwards below zero too, so PageUp from -3
// with page 5 gives -5. The range is applied last: PageUp from 5 with page 10 aims at 0 and ends
// at the minimum 2.
TEST(ScrollTarget, EachActionAndItsLimits) {
  using A = kv::ui::ScrollAction;
  // pos, thumb, min..max, page, to multiple, base -> result
  struct Case { A a; int pos, thumb, min, max, page; bool mult; int base; int want; } cases[] = {
      {A::LineDown, 5, 0, 0, 10, 3, false, 0, 6},   {A::LineDown, 10, 0, 0, 10, 3, false, 0, 10},
      {A::LineUp, 0, 0, 0, 10, 3, false, 0, 0},     {A::PageDown, 5, 0, 0, 10, 3, false, 0, 8},
      {A::PageDown, 9, 0, 0, 10, 3, false, 0, 10},  {A::PageUp, 2, 0, 0, 10, 3, false, 0, 0},
      {A::PageDown, 5, 0, 0, 30, 10, true, 0, 10},  {A::PageDown, 10, 0, 0, 30, 10, true, 0, 20},
      {A::PageUp, 10, 0, 0, 30, 10, true, 0, 0},    {A::PageUp, 11, 0, 0, 30, 10, true, 0, 10},
      {A::PageUp, 5, 0, 2, 30, 10, true, 0, 2},     {A::PageDown, 25, 0, 2, 30, 10, true, 0, 30},
      {A::PageDown, 1, 0, 1, 12, 3, true, 1, 4},    {A::PageDown, 3, 0, 1, 12, 3, true, 1, 4},
      {A::PageUp, 4, 0, 1, 12, 3, true, 1, 1},      {A::PageUp, 6, 0, 1, 12, 3, true, 1, 4},
      {A::PageUp, 1, 0, 1, 12, 3, true, 1, 1},      {A::PageUp, -3, 0, -10, 10, 5, true, 0, -5},
      {A::Track, 5, 7, 0, 10, 3, false, 0, 7},      {A::Track, 5, 70, 0, 10, 3, false, 0, 10},
      {A::Top, 5, 0, 3, 10, 3, false, 0, 3},        {A::Bottom, 5, 0, 3, 10, 3, false, 0, 10},
      {A::PageDown, 5, 0, 0, 10, 0, false, 0, 6},   // a page of 0 steps by one
  };
  for (const auto& c : cases)
    EXPECT_EQ(kv::ui::scroll_target(c.a, c.pos, c.thumb, c.min, c.max, c.page, c.mult, c.base), c.want)
        << int(c.a) << " from " << c.pos;
}

TEST(DialogTemplates, RadioGroupsRunFromOneGroupFlagToTheNext) {
  // In DISPMUS the two filter radios have edit fields and a label between them.
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("DISPMUS");
  ASSERT_NE(tpl, nullptr);
  // Only equality of the returned groups matters here, not their values; -1 is the one fixed
  // answer, for a control that is no radio button.
  EXPECT_EQ(tpl->radio_group(511), tpl->radio_group(512));
  EXPECT_NE(tpl->radio_group(512), tpl->radio_group(315));
  EXPECT_EQ(tpl->radio_group(315), tpl->radio_group(319));
  EXPECT_EQ(tpl->radio_group(314), -1);  // an edit field
  kv::ui::DataDialogHost h(*tpl);
  // Both orders are tried, so that clearing works forwards and backwards over the controls in
  // between. Ticking 315 in the middle shows that the other group neither loses its tick nor
  // disturbs this one.
  for (int first : {511, 512}) {
    int second = first == 511 ? 512 : 511;
    h.tick_radio(first);
    h.tick_radio(315);
    h.tick_radio(second);
    EXPECT_FALSE(h.checked(first));
    EXPECT_TRUE(h.checked(second));
    EXPECT_TRUE(h.checked(315));
  }
}

// A procedure without a scroll handler of its own: the bar moves by one, by a tenth of its
// range, to its ends or to the thumb, and the procedure hears of each move.
TEST(ScrollTarget, TheDefaultHandlerMovesTheBarAndTellsTheProcedure) {
  std::vector<DialogTemplate> t;
  ASSERT_EQ(kv::ui::parse_dialogs("DIALOG S 10 10 \"c\"\nVSCROLL 700 0 0 5 50 min=0 max=200\nEND\n", t), 0);
  // Overrides only command, so p.scroll below runs the handler inherited from DialogProc.
  struct Proc : kv::ui::DialogProc {
    std::vector<int> heard;
    void command(kv::ui::DialogHost& h, int id, int notify) override {
      // The position is read from the host inside the notification, so the expected list holds
      // only if the bar has moved before the procedure is told.
      if (notify == kv::ui::kNotifyScrolled) heard.push_back(h.scroll_pos(id));
    }
  } p;
  kv::ui::DataDialogHost h(t[0]);
  using A = kv::ui::ScrollAction;
  for (auto [a, thumb] : {std::pair{A::LineDown, 0}, {A::PageDown, 0}, {A::Track, 150}, {A::PageDown, 0},
                          {A::PageDown, 0}, {A::LineUp, 0}, {A::Top, 0}, {A::Bottom, 0}})
    p.scroll(h, 700, a, thumb);
  // From 0, a line gives 1 and a page, a tenth of 0..200, adds 20 to give 21. The thumb sets 150,
  // two pages give 170 and 190, a line up 189, and the two ends 0 and 200.
  EXPECT_EQ(p.heard, (std::vector<int>{1, 21, 150, 170, 190, 189, 0, 200}));
  // The range a procedure sets keeps the position inside it.
  h.scroll_set_range(700, 10, 50);
  // The bar stood at 200 after the last move, so narrowing the range to 10..50 pulls it to 50; the
  // position 3 set next is raised to 10 in the same way.
  EXPECT_EQ(h.scroll_pos(700), 50);
  h.scroll_set_pos(700, 3);
  EXPECT_EQ(h.scroll_pos(700), 10);
}
