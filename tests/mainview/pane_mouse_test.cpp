// The mouse over the main view: the three calls in both button modes, the header path, the
// scroll bar, the pane buttons and the toolbox with its help lines and barred faces.
#include <set>

#include "machine_fixture.h"
#include "services/dialogs.h"
#include "fileops/work_window.h"
#include "shell/app_state.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"

namespace {

using kv::g_panes;

class PaneMouse : public mvtest::MainViewTest {
 protected:
  void fill() override {
    mkdir("A/B/X");
    mkdir("DIR1");
    for (int i = 0; i < 40; ++i) file("F" + std::to_string(10 + i) + ".TXT");
  }
  void SetUp() override {
    mvtest::MainViewTest::SetUp();
    rows(10);
    go(0, 'D', "\\");
    go(1, 'D', "\\");
    ASSERT_EQ(g_panes[0].count, 42);  // A, DIR1, F10.TXT .. F49.TXT
  }
  int dialogs() const { return int(screen.dialogs_opened().size()); }
};

TEST_F(PaneMouse, CallOneSelectsInTheSourcePaneOnly) {
  click(0, 3);
  EXPECT_EQ(cursor_name(0), "F11.TXT");
  EXPECT_EQ(g_panes[0].selected_files, 1);
  EXPECT_TRUE(g_panes[0].entries[3].flags & kv::kFlagSelected);
  click(0, 3);
  EXPECT_EQ(g_panes[0].selected, 0);
  click(1, 3);
  EXPECT_EQ(g_panes[1].selected, 0);
  EXPECT_EQ(cursor_name(1), "F11.TXT");
  // The cursor follows the mouse over a list and goes when it leaves.
  EXPECT_EQ(g_panes[0].cursor_row, -1);
  h.on_mouse(kv::ui::MouseKind::Move, 1, 1, 0, 0);
  EXPECT_EQ(g_panes[1].cursor_row, -1);
}

TEST_F(PaneMouse, CallTwoEntersDirectoriesInEitherPaneAndOpensTheQuickBoxOnSourceFiles) {
  // Right click on a directory of the Target pane enters it.
  click(1, 1, kv::ui::kButtonRight);
  EXPECT_STREQ(g_panes[1].path, "\\DIR1");
  // On a file of the Target pane nothing happens.
  go(1, 'D', "\\");
  int before = dialogs();
  click(1, 4, kv::ui::kButtonRight);
  EXPECT_STREQ(g_panes[1].path, "\\");
  EXPECT_EQ(dialogs(), before);
  // A double click on a Source directory enters it too.
  auto [x, y] = row_point(0, 0);
  h.on_mouse(kv::ui::MouseKind::DoubleClick, x, y, kv::ui::kButtonLeft, 0);
  EXPECT_STREQ(g_panes[0].path, "\\A");
  go(0, 'D', "\\");
  // On a Source file: the quick command box of the level, the entry's line in 607.
  struct Case { int level; const char* box; };
  for (const Case& c : {Case{2, "FASTMENU1"}, Case{1, "FASTMENU2"}, Case{0, "FASTMENU3"}}) {
    SCOPED_TRACE(c.box);
    kv::g_options.user_level = uint16_t(c.level);
    script(std::string("dialog ") + c.box + "\n press 2\n");
    click(0, 2, kv::ui::kButtonRight);
    ASSERT_FALSE(screen.dialogs_opened().empty());
    EXPECT_EQ(screen.dialogs_opened().back(), c.box);
  }
  // Ctrl with a left click is call 2 as well; in button mode 1 the middle click is.
  kv::g_options.user_level = 2;
  before = dialogs();
  script("dialog FASTMENU1\n press 2\n");
  click(0, 2, kv::ui::kButtonLeft, kv::ui::kModCtrl);
  EXPECT_EQ(dialogs(), before + 1);
  kv::g_options.mouse_mode = 1;
  script("dialog FASTMENU1\n press 2\n");
  click(0, 2, kv::ui::kButtonMiddle);
  EXPECT_EQ(dialogs(), before + 2);
  click(0, 1, kv::ui::kButtonRight);  // now call 3: a directory is ignored
  EXPECT_STREQ(g_panes[0].path, "\\");
  click(0, 1, kv::ui::kButtonMiddle);  // call 2 enters
  EXPECT_STREQ(g_panes[0].path, "\\DIR1");
}

TEST_F(PaneMouse, QuickBoxCommandRunsOnTheEntryAlone) {
  // The box's button is dispatched with the single-entry argument.
  static int seen = 0;
  static bool single = false;
  kv::register_command(9102, [](int id) {
    seen = id;
    single = kv::dispatch_single_entry();
  });
  script("dialog FASTMENU1\n press 9102\n");
  click(0, 5, kv::ui::kButtonRight);
  EXPECT_EQ(seen, 9102);
  EXPECT_TRUE(single);
  const auto& d = screen.dialogs_opened();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.back(), "FASTMENU1");
  kv::register_command(9102, nullptr);
}

TEST_F(PaneMouse, HeaderClickGoesToTheLevelClicked) {
  go(1, 'D', "\\A\\B\\X");
  const std::string header = kv::pane_header_text(1);
  const int x0 = kv::main_view_layout_now().header_x;
  const int y = 2 + 16 + 4;  // the Target header line
  auto click_char = [&](size_t i) { click_at(x0 + int(i) * 8 + 3, y); };
  size_t b = header.find("\\b\\");
  ASSERT_NE(b, std::string::npos) << header;
  click_char(b + 1);  // on B: D:\A\B
  EXPECT_STREQ(g_panes[1].path, "\\A\\B");
  const std::string h2 = kv::pane_header_text(1);
  click_char(h2.find("\\b") + 1);  // the last component: nothing
  EXPECT_STREQ(g_panes[1].path, "\\A\\B");
  click_char(h2.find("\\a"));  // the leading backslash: the root
  EXPECT_STREQ(g_panes[1].path, "\\");
  click_char(kv::pane_header_text(1).find("\\"));  // a root path: nothing
  EXPECT_STREQ(g_panes[1].path, "\\");
}

TEST_F(PaneMouse, ScrollBarArrowsTrackAndThumb) {
  const kv::ui::Rect sb = kv::g_pane_windows[0].place.scroll;
  const int a = sb.w;
  click_at(sb.x + 2, sb.y + sb.h - 2);  // down arrow
  EXPECT_EQ(g_panes[0].top, 1);
  click_at(sb.x + 2, sb.y + 2);  // up arrow
  EXPECT_EQ(g_panes[0].top, 0);
  click_at(sb.x + 2, sb.y + sb.h - a - 2);  // the track below the thumb: a page
  EXPECT_EQ(g_panes[0].top, 10);
  EXPECT_EQ(screen.view().panes[0].scroll_top, 10);
  kv::ui::Rect thumb = kv::pane_scroll_thumb(g_panes[0]);
  click_at(sb.x + 2, thumb.y - 1);  // above the thumb: a page up
  EXPECT_EQ(g_panes[0].top, 0);
  // Dragging the thumb to the end of the track sets top to the maximum.
  thumb = kv::pane_scroll_thumb(g_panes[0]);
  h.on_mouse(kv::ui::MouseKind::Down, thumb.x + 2, thumb.y + 2, kv::ui::kButtonLeft, 0);
  h.on_mouse(kv::ui::MouseKind::Move, thumb.x + 2, sb.y + sb.h, kv::ui::kButtonLeft, 0);
  h.on_mouse(kv::ui::MouseKind::Up, thumb.x + 2, sb.y + sb.h, kv::ui::kButtonLeft, 0);
  EXPECT_EQ(g_panes[0].top, g_panes[0].max_top);
  EXPECT_EQ(g_panes[0].max_top, 32);
}

TEST_F(PaneMouse, PaneButtonsSendTheirCommands) {
  go(0, 'D', "\\A\\B");
  auto press = [&](int pane, int id, int buttons = kv::ui::kButtonLeft) {
    for (const auto& b : kv::g_pane_windows[pane].buttons)
      if (b.id == id) {
        click_at(b.rect.x + 3, b.rect.y + 3, buttons);
        return true;
      }
    return false;
  };
  ASSERT_TRUE(press(0, kv::kPaneParentButton));
  EXPECT_STREQ(g_panes[0].path, "\\A");
  ASSERT_TRUE(press(0, kv::kPaneRootButton));
  EXPECT_STREQ(g_panes[0].path, "\\");
  // The drive buttons: one per drive (A:, C:, D:), and C: goes to its last directory.
  int drives = 0;
  for (const auto& b : kv::g_pane_windows[0].buttons)
    if (b.id >= kv::kPaneDriveButton0 && b.id < kv::kPaneDriveButton0 + 26) ++drives;
  EXPECT_EQ(drives, 3);
  ASSERT_TRUE(press(1, kv::kPaneDriveButton0 + 2));
  EXPECT_EQ(g_panes[1].drive, 'C');
  EXPECT_EQ(g_panes[1].state, kv::kPaneValid);
  // A right click on the floppy's button asks the disk changer.
  static char asked = 0;
  kv::set_disk_changer([](char letter, void*) {
    asked = letter;
    return 1;
  });
  ASSERT_TRUE(press(1, kv::kPaneDriveButton0 + 0, kv::ui::kButtonRight));
  EXPECT_EQ(asked, 'A');
  asked = 0;
  ASSERT_TRUE(press(1, kv::kPaneDriveButton0 + 3, kv::ui::kButtonRight));  // D: is no floppy
  EXPECT_EQ(asked, 0);
  kv::set_disk_changer(nullptr);
  // The floppy without a disk: its directory cannot be had, the pane shows "Non trouvé".
  ASSERT_TRUE(press(1, kv::kPaneDriveButton0 + 0));
  EXPECT_EQ(g_panes[1].drive, 'A');
  EXPECT_NE(g_panes[1].state, kv::kPaneValid);
  ASSERT_FALSE(screen.view().panes[1].lines.empty());
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.view().panes[1].lines[0].text).substr(0, 3), "Non");
}

TEST_F(PaneMouse, ToolboxBarredFacesAtBeginnerLevelAndHelpLines) {
  rows(26);
  const kv::MainLayout& L = kv::main_view_layout_now();
  ASSERT_TRUE(L.toolbox_shown);
  ASSERT_EQ(L.toolbox_rows, 18);
  // The toolbox commands the beginner menu holds (and 9022, which is in no menu).
  const std::set<int> beginner = {9093, 9171, 9172, 9055, 9092, 9054, 9003, 9002, 9181, 9022,
                                  9132, 9082, 9084, 9117, 9021, 9109, 9061, 9066};
  for (int level : {0, 2}) {
    SCOPED_TRACE(level);
    kv::g_options.user_level = uint16_t(level);
    kv::main_view_redraw();
    const auto& buttons = screen.view().toolbox_buttons;
    EXPECT_EQ(buttons.size(), 45u);
    for (const auto& b : buttons) {
      int cmd = kv::toolbox_slot(b.id - 20000);
      EXPECT_EQ(b.barred, level == 0 && !beginner.count(cmd)) << cmd;
      EXPECT_EQ(b.grayed, !kv::command_built(cmd)) << cmd;
      EXPECT_EQ(b.picture, "toolbox/" + std::to_string(cmd));
    }
  }
  // Help lines over the faces: a barred command shows none.
  kv::g_options.user_level = 0;
  kv::g_options.toolbox_help = 1;
  auto face = [&](int cmd) {
    for (const auto& b : screen.view().toolbox_buttons)
      if (kv::toolbox_slot(b.id - 20000) == cmd) return b.rect;
    return kv::ui::Rect{};
  };
  kv::ui::Rect copy = face(9082), date = face(9083);
  h.on_mouse(kv::ui::MouseKind::Move, copy.x + 5, copy.y + 5, 0, 0);
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.message()), "Copie des fichiers et répertoires sélectionnés");
  h.on_mouse(kv::ui::MouseKind::Move, date.x + 5, date.y + 5, 0, 0);
  EXPECT_EQ(screen.message(), "");
  h.on_mouse(kv::ui::MouseKind::Move, copy.x + 5, copy.y + 5, 0, 0);
  h.on_mouse(kv::ui::MouseKind::Move, copy.x + 32, copy.y + 5, 0, 0);  // the gap
  EXPECT_EQ(screen.message(), "");
  // A click on the face of 9003 selects everything; on the barred 9083 nothing runs.
  kv::ui::Rect all = face(9003);
  click_at(all.x + 5, all.y + 5);
  EXPECT_EQ(g_panes[0].selected, 42);
}

TEST_F(PaneMouse, NarrowWindowDropsColumnsAndTheToolboxInTheDrawnView) {
  screen.set_client_size(560, 400);
  EXPECT_TRUE(screen.view().toolbox_visible);
  EXPECT_EQ(g_panes[0].columns, 0);
  EXPECT_EQ(screen.view().panes[0].lines[0].text.size(), 22u);
  screen.set_client_size(500, 400);
  EXPECT_FALSE(screen.view().toolbox_visible);
  screen.set_client_size(1000, 400);
  EXPECT_EQ(g_panes[0].columns, 3);
  EXPECT_EQ(g_panes[1].columns, 3);
  EXPECT_EQ(screen.view().panes[1].lines[0].text.size(), 44u);
  // The toolbox option off: the Source pane at the left edge.
  kv::g_options.toolbox = 0;
  kv::main_view_layout();
  EXPECT_FALSE(screen.view().toolbox_visible);
  EXPECT_EQ(screen.view().panes[0].frame.x, 10);
}

TEST_F(PaneMouse, WindowSizesOneAndTwoPlaceTheWindowAndLayOutAgain) {
  const kv::ui::Metrics m = screen.metrics();
  int w = 0, hgt = 0;
  key("F9");
  screen.client_size(w, hgt);
  EXPECT_EQ(w, m.screen_width - 2 * m.frame_width);
  EXPECT_EQ(hgt, m.screen_height - 16 - 44 - 2 * m.frame_height - m.caption_height - m.menu_height);
  EXPECT_EQ(g_panes[0].visible_rows, (hgt - 4 * 16 - 78 - 2) / 16);
  h.on_command(9172);
  screen.client_size(w, hgt);
  EXPECT_EQ(hgt, m.screen_height - 2 * m.frame_height - m.caption_height - m.menu_height);
  EXPECT_EQ(g_panes[0].visible_rows, (hgt - 4 * 16 - 78 - 2) / 16);
}

TEST_F(PaneMouse, ARedrawOfThePanesKeepsAnOpenReport) {
  ASSERT_EQ(kv::open_report_window(3680), 0);
  kv::report_plain("line one");
  kv::main_view_redraw();  // a pane repaint, a level change...
  const auto& v = screen.view();
  EXPECT_TRUE(v.work_window);
  EXPECT_EQ(v.work.kind, 3680);
  bool found = false;
  for (const auto& r : v.work.rows) found |= r.text == "line one";
  EXPECT_TRUE(found);
  kv::close_report_window();
  EXPECT_FALSE(screen.view().work_window);
  EXPECT_TRUE(screen.view().panes[0].visible);
}

TEST_F(PaneMouse, AWorkWindowCoversThePanesAndDescribesItself) {
  kv::set_work_window_describer([](kv::ui::WorkWindowDisplay& w) { w.header[0] = "report"; });
  kv::g_app.work_kind = 3680;
  kv::main_view_layout();
  const kv::ui::MainViewDisplay& v = screen.view();
  EXPECT_TRUE(v.work_window);
  EXPECT_FALSE(v.toolbox_visible);
  EXPECT_FALSE(v.panes[0].visible);
  EXPECT_EQ(v.header_text[0], "");
  EXPECT_EQ(v.work.header[0], "report");
  EXPECT_EQ(v.work.kind, 3680);
  EXPECT_EQ(v.work.rect, kv::main_view_layout_now().work);
  // Keys and clicks meant for the panes do nothing meanwhile.
  int top = g_panes[0].top;
  h.on_char('f');
  click(0, 3);
  EXPECT_EQ(g_panes[0].selected, 0);
  EXPECT_EQ(g_panes[0].top, top);
  kv::g_app.work_kind = 0;
  kv::set_work_window_describer(nullptr);
  kv::main_view_layout();
  EXPECT_TRUE(screen.view().panes[0].visible);
}

}  // namespace
