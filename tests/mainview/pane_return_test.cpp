// The panes when a work window closes over them: the cursor bar back at once on its entry,
// also when the listing was re-read meanwhile.
#include <filesystem>

#include "fileops/work_window.h"
#include "machine_fixture.h"

namespace {

using kv::g_panes;

class PaneReturn : public mvtest::MainViewTest {
 protected:
  // D:\ holds DIR1 and F10.TXT .. F49.TXT.
  void fill() override {
    mkdir("DIR1");
    for (int i = 10; i < 50; ++i) file("F" + std::to_string(i) + ".TXT");
  }
  void SetUp() override {
    mvtest::MainViewTest::SetUp();
    rows(10);
    go(0, 'D', "\\");
    go(1, 'D', "\\");
    ASSERT_EQ(g_panes[0].count, 41);
    // The cursor on the last row after scrolling: top 4, row 9, F22.TXT (the first Down
    // puts it on the last row).
    for (int i = 0; i < 5; ++i) key("Down");
    ASSERT_EQ(g_panes[0].top, 4);
    ASSERT_EQ(g_panes[0].cursor_row, 9);
    ASSERT_EQ(cursor_name(), "F22.TXT");
  }
  // The row the drawn Source pane shows the bar on, -1 none.
  int bar_row() {
    const auto& lines = screen.view().panes[0].lines;
    for (size_t r = 0; r < lines.size(); ++r)
      if (lines[r].cursor) return int(r);
    return -1;
  }
  template <class F>
  void open_and_close(F meanwhile) {
    ASSERT_EQ(kv::open_report_window(3680), 0);
    EXPECT_TRUE(screen.view().work_window);
    meanwhile();
    kv::close_report_window();
    ASSERT_FALSE(screen.view().work_window);
  }
  void open_and_close() {
    open_and_close([] {});
  }
};

TEST_F(PaneReturn, TheCursorBarIsBackOnItsEntryWithoutAKey) {
  open_and_close();
  EXPECT_EQ(g_panes[0].top, 4);
  EXPECT_EQ(g_panes[0].cursor_row, 9);
  EXPECT_EQ(cursor_name(), "F22.TXT");
  EXPECT_EQ(bar_row(), 9);
  // The keys go on from there, not from the first row.
  key("Up");
  EXPECT_EQ(cursor_name(), "F21.TXT");
  EXPECT_EQ(bar_row(), 8);
}

TEST_F(PaneReturn, AResizeUnderTheWorkWindowKeepsTheCursorEntryVisible) {
  open_and_close([this] {
    rows(6);
    h.on_size(0, 0);
  });
  EXPECT_EQ(g_panes[0].visible_rows, 6);
  EXPECT_EQ(g_panes[0].top, 8);
  EXPECT_EQ(g_panes[0].cursor_row, 5);
  EXPECT_EQ(cursor_name(), "F22.TXT");
  EXPECT_EQ(bar_row(), 5);
}

// The drive changed while the window was open: the re-read listing keeps the cursor on the
// same file by name, on the same row where the list can scroll so.
TEST_F(PaneReturn, ARereadListingKeepsTheCursorOnTheSameFile) {
  struct Case {
    const char* what;
    std::vector<std::string> add, remove;
    int top, row;
    const char* name;
  } cases[] = {
      {"a file sorted before it", {"A.TXT"}, {}, 5, 9, "F22.TXT"},
      {"files before it gone", {}, {"F10.TXT", "F11.TXT"}, 2, 9, "F22.TXT"},
      {"so many gone that the list cannot scroll", {}, {"F10.TXT", "F11.TXT", "F12.TXT", "F13.TXT", "F14.TXT"},
       0, 8, "F22.TXT"},
      // The entry itself gone: the bar stays on the row, on the entry that took its place.
      {"the cursor file gone", {}, {"F22.TXT"}, 4, 9, "F23.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& n : c.add) file(n);
    for (const auto& n : c.remove) std::filesystem::remove(dir / ("d/" + n));
    kv::g_changed_drive = 'D';
    open_and_close();
    EXPECT_EQ(g_panes[0].top, c.top);
    EXPECT_EQ(g_panes[0].cursor_row, c.row);
    EXPECT_EQ(cursor_name(), c.name);
    EXPECT_EQ(bar_row(), c.row);
    // Back to the starting place for the next case.
    for (const auto& n : c.add) std::filesystem::remove(dir / ("d/" + n));
    for (const auto& n : c.remove) file(n);
    go(0, 'D', "\\");
    key("Home");
    for (int i = 0; i < 13; ++i) key("Down");
    ASSERT_EQ(cursor_name(), "F22.TXT");
  }
}

}  // namespace
