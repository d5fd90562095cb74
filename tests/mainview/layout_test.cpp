// The main window's layout as pure arithmetic: which columns the panes get by width, how
// many rows by height, where the toolbox, panes and message line go, the window sizes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/layout.h"

namespace {

kv::LayoutInput input(int w, int h, bool d3 = true, bool toolbox = true) {
  kv::LayoutInput in;
  in.m.window.height = 16;
  in.m.window.avg_width = 8;
  in.m.window.internal_leading = 2;
  in.m.window.external_leading = 0;
  in.m.fixed.max_width = 8;
  in.m.fixed.height = 16;
  in.m.scroll_width = 16;  // made odd: 17
  in.client_w = w;
  in.client_h = h;
  in.design3d = d3;
  in.toolbox_option = toolbox;
  in.label_width = 78;
  return in;
}

std::string combo(const kv::MainLayout& L) {
  return std::to_string(kv::kColumnCombos[L.combo][0]) + "," + std::to_string(kv::kColumnCombos[L.combo][1]) +
         (L.toolbox_shown ? "+tb" : "");
}

TEST(Layout, LineWidthsOfTheColumns) {
  EXPECT_EQ(kv::line_width_chars(0), 22);
  EXPECT_EQ(kv::line_width_chars(1), 27);
  EXPECT_EQ(kv::line_width_chars(3), 44);
  EXPECT_EQ(kv::line_width_chars(4), 31);
}

TEST(Layout, NarrowingDropsTargetDateThenAttributesThenSourceColumnsThenTheToolbox) {
  // Every width from wide to very narrow; record the order of the choices met.
  std::vector<std::string> seen;
  for (int w = 1000; w >= 200; --w) {
    std::string c = combo(kv::compute_layout(input(w, 500)));
    if (seen.empty() || seen.back() != c) seen.push_back(c);
  }
  const std::vector<std::string> want = {"3,3+tb", "3,1+tb", "3,0+tb", "1,1+tb", "1,0+tb", "0,0+tb", "0,0"};
  EXPECT_EQ(seen, want);
}

TEST(Layout, TheFitRuleAtItsBoundaries) {
  // (a + b + 44) * W + 2 * S + 49 + T: with W 8, S 17, T 112: (3,3) needs 899 pixels.
  EXPECT_EQ(combo(kv::compute_layout(input(899, 500))), "3,3+tb");
  EXPECT_EQ(combo(kv::compute_layout(input(898, 500))), "3,1+tb");
  // Without the toolbox the same columns need 112 pixels less.
  EXPECT_EQ(combo(kv::compute_layout(input(787, 500, true, false))), "3,3");
  EXPECT_EQ(combo(kv::compute_layout(input(786, 500, true, false))), "3,1");
  // The flat look: T 107 and 21 less: (3,3) needs 899 - 5 - 21 = 873.
  EXPECT_EQ(combo(kv::compute_layout(input(873, 500, false))), "3,3+tb");
  EXPECT_EQ(combo(kv::compute_layout(input(872, 500, false))), "3,1+tb");
  // No mouse: no toolbox whatever the option says.
  kv::LayoutInput nm = input(1000, 500);
  nm.m.mouse = false;
  EXPECT_FALSE(kv::compute_layout(nm).toolbox_shown);
}

TEST(Layout, RowsByHeightWithTheRemainderDropped) {
  struct Case { int h; bool d3; int rows; };
  // (h - 4 * 16 - 78 - 2 [+ 27 flat]) / 16
  const Case cases[] = {{304, true, 10}, {319, true, 10}, {320, true, 11}, {143, true, 0},
                        {304, false, 11}, {277, false, 10}, {276, false, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h);
    kv::MainLayout L = kv::compute_layout(input(900, c.h, c.d3));
    EXPECT_EQ(L.visible_rows, c.rows);
    EXPECT_EQ(L.panes[0].rows, c.rows);
    EXPECT_EQ(L.panes[0].list.h, c.rows * 16);
  }
}

TEST(Layout, PanesMessageLineAndToolboxPlaces) {
  kv::MainLayout L = kv::compute_layout(input(1000, 560));
  // Message line: client height - H - 2 (plus 1 flat).
  EXPECT_EQ(L.message_top, 560 - 16 - 2);
  EXPECT_EQ(kv::compute_layout(input(1000, 560, false)).message_top, 560 + 1 - 16 - 2);
  // Panes below the header lines: 2 H + 4 + 10.
  EXPECT_EQ(L.panes[0].frame.y, 46);
  // Widths: line width * W + S + 7, the Source pane 4 wider.
  EXPECT_EQ(L.panes[0].frame.w, 44 * 8 + 17 + 7 + 4);
  EXPECT_EQ(L.panes[1].frame.w, 44 * 8 + 17 + 7);
  // The Target pane ends 8 pixels from the right edge, the Source pane is right of the
  // toolbox, which is 97 wide.
  EXPECT_EQ(L.panes[1].frame.x + L.panes[1].frame.w, 1000 - 8);
  EXPECT_EQ(L.toolbox.w, 97);
  EXPECT_GE(L.panes[0].frame.x, L.toolbox.x + L.toolbox.w);
  EXPECT_LE(L.panes[0].frame.x + L.panes[0].frame.w, L.panes[1].frame.x);
  // The list starts 40 pixels into the pane (38 flat), scroll bar right of it.
  EXPECT_EQ(L.panes[0].list.y - L.panes[0].frame.y, 40);
  EXPECT_EQ(L.panes[0].scroll.x, L.panes[0].list.x + L.panes[0].list.w);
  EXPECT_EQ(L.panes[0].scroll.w, 17);
  // The panes stay above the message line.
  EXPECT_LT(L.panes[0].frame.y + L.panes[0].frame.h, L.message_top);
  // Toolbox centred beside the Source pane.
  const auto& f = L.panes[0].frame;
  EXPECT_NEAR(L.toolbox.y + L.toolbox.h / 2.0, f.y + f.h / 2.0, 1.0);
}

TEST(Layout, WithoutTheToolboxTheSourcePaneStartsAtTheLeftEdge) {
  EXPECT_EQ(kv::compute_layout(input(1000, 500, true, false)).panes[0].frame.x, 10);
  EXPECT_EQ(kv::compute_layout(input(1000, 500, false, false)).panes[0].frame.x, 6);
  // Too narrow for any columns with the toolbox: hidden, and the pane moves left.
  kv::MainLayout L = kv::compute_layout(input(450, 500));
  EXPECT_FALSE(L.toolbox_shown);
  EXPECT_EQ(L.panes[0].frame.x, 10);
}

TEST(Layout, ToolboxRowsThatFitWithoutAnEmptyLastRow) {
  // Pane frame height = 40 + rows * 16 + 16 + 6; toolbox rows = (frame + 2) / 19, at most
  // 18, one less when the last row would be one of the empty rows 4, 9, 14.
  struct Case { int rows; int toolbox_rows; };
  const Case cases[] = {{1, 4}, {2, 4}, {3, 4}, {26, 18}, {11, 12}, {7, 9}, {6, 8}, {8, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    int h = 4 * 16 + 78 + 2 + c.rows * 16;
    kv::MainLayout L = kv::compute_layout(input(1000, h));
    ASSERT_EQ(L.visible_rows, c.rows);
    int frame = 40 + c.rows * 16 + 22;
    int n = std::min(18, (frame + 2) / 19);
    if (n == 5 || n == 10 || n == 15) --n;
    EXPECT_EQ(n, c.toolbox_rows);
    EXPECT_EQ(L.toolbox_rows, c.toolbox_rows);
    EXPECT_EQ(L.toolbox.h, 19 * c.toolbox_rows - 2);
  }
  kv::ui::Rect r = kv::toolbox_button_rect({10, 100, 97, 340}, 7);  // row 2, column 1
  EXPECT_EQ(r, (kv::ui::Rect{10 + 33, 100 + 38, 31, 17}));
}

TEST(Layout, WorkWindowTakesTheClientAreaAndHidesTheToolbox) {
  kv::LayoutInput in = input(1000, 560);
  in.work_window = true;
  kv::MainLayout L = kv::compute_layout(in);
  EXPECT_FALSE(L.toolbox_shown);
  EXPECT_EQ(L.work, (kv::ui::Rect{6, 2, 988, L.message_top - 8}));
}

TEST(Layout, WindowSizesAtCreationAndForCommands9171And9172) {
  kv::ui::Metrics m = input(0, 0).m;
  m.screen_width = 1600;
  m.screen_height = 1000;
  kv::WindowPlace p = kv::initial_window_place(m, true, false);
  // Two panes of 44 characters with the toolbox and ten rows fit the client area.
  kv::LayoutInput in = input(p.w - 2 * m.frame_width,
                             p.h - 2 * m.frame_height - m.caption_height - m.menu_height);
  kv::MainLayout L = kv::compute_layout(in);
  EXPECT_EQ(combo(L), "3,3+tb");
  EXPECT_EQ(L.visible_rows, 10);
  // Centred: at least 128 pixels free both ways.
  EXPECT_EQ(p.x, (1600 - p.w) / 2);
  EXPECT_EQ(p.y, (1000 - p.h) / 2);
  // A small screen is filled.
  m.screen_width = 900;
  m.screen_height = 500;
  p = kv::initial_window_place(m, true, false);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.w, 900);
  EXPECT_EQ(p.h, 500);
  // Size 1: the screen width, the height less a line and 44; the reduced option starts so.
  kv::WindowPlace s1 = kv::window_size1(m);
  EXPECT_EQ(s1.x, 0);
  EXPECT_EQ(s1.w, 900);
  EXPECT_EQ(s1.h, 500 - 16 - 44);
  kv::WindowPlace r = kv::initial_window_place(m, true, true);
  EXPECT_EQ(r.h, s1.h);
  m.screen_height = 200;
  EXPECT_EQ(kv::window_size1(m).h, 200);
  kv::WindowPlace s2 = kv::window_size2(m);
  EXPECT_EQ(s2.w, 900);
  EXPECT_EQ(s2.h, 200);
  m.screen_width = 600;
  EXPECT_TRUE(kv::initial_window_place(m, true, false).maximised);
}

}  // namespace
