// The report family of the work window: opening and closing, the stored-lines rule,
// resizing, truncation and what the main view is given to draw.
#include "fixture.h"
#include "shell/main_handler.h"
#include "shell/main_view.h"

namespace {

class Report : public fotest::Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    use_grid_screen([](kv::ui::Metrics& m) { m.fixed.internal_leading = 2; });
  }
  const kv::ui::WorkWindowDisplay& shown() { return screen.view().work; }
  std::vector<std::string> texts() {
    std::vector<std::string> v;
    for (const auto& l : kv::report_lines()) v.push_back(l.text);
    return v;
  }
};

TEST_F(Report, OpeningHidesThePanesSetsTheTitleAndClosingRestoresThem) {
  panes("\\WORK");
  ASSERT_EQ(kv::open_report_window(3680), 0);
  EXPECT_EQ(kv::g_app.work_kind, 3680);
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.title()), "Kestrelvane - Copie");
  EXPECT_TRUE(screen.view().work_window);
  EXPECT_EQ(shown().kind, 3680);
  EXPECT_EQ(shown().header_count, 2);
  EXPECT_EQ(shown().rect.x, 6);
  EXPECT_EQ(shown().rect.w, 800 - 12);
  // Only one work window at a time.
  EXPECT_EQ(kv::open_report_window(3681), 2012);
  EXPECT_EQ(message(), "ERREUR  : Impossible d'ouvrir la fenêtre");
  kv::report_source_header();
  kv::report_target_header();
  kv::report_set_item("A.TXT");
  EXPECT_EQ(shown().header[0], "C:\\WORK");
  EXPECT_EQ(shown().header[1], "C:\\OUT");
  EXPECT_EQ(shown().name_box, "A.TXT");
  EXPECT_GT(shown().name_box_rect.w, 13 * 8);
  EXPECT_GE(shown().list.y, shown().header_rect[1].y + shown().header_rect[1].h);
  kv::close_report_window();
  EXPECT_EQ(kv::g_app.work_kind, 0);
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.title()), "Kestrelvane pour Windows - Version 2.00");
  std::string t = transcript();
  EXPECT_NE(t.find("WORK OPEN Copie"), std::string::npos);
  EXPECT_NE(t.find("NAMEBOX A.TXT"), std::string::npos);
  EXPECT_NE(t.find("WORK CLOSE Copie"), std::string::npos);
}

TEST_F(Report, OnlyTheLinesThatFitAreStoredAndResizingKeepsTheNewest) {
  ASSERT_EQ(kv::open_report_window(3684), 0);
  const int cap = kv::report_line_capacity();
  ASSERT_GT(cap, 5);
  // Rows of 16 pixels below one header line: nothing may reach below the window.
  EXPECT_LE(shown().list.y + cap * 16, shown().rect.y + shown().rect.h);
  EXPECT_GT(shown().list.y + (cap + 1) * 16 + 4, shown().rect.y + shown().rect.h);
  for (int i = 0; i < cap + 7; ++i) kv::report_plain("ligne " + std::to_string(i));
  std::vector<std::string> t = texts();
  ASSERT_EQ(static_cast<int>(t.size()), cap);
  EXPECT_EQ(t.front(), "ligne 7");
  EXPECT_EQ(t.back(), "ligne " + std::to_string(cap + 6));
  EXPECT_EQ(static_cast<int>(shown().rows.size()), cap);
  // Every line reached the transcript although most were dropped.
  EXPECT_NE(transcript().find("REPORT 0 0 ligne 0\n"), std::string::npos);

  // Shrinking drops the oldest; enlarging leaves empty rows until new lines come.
  screen.set_client_size(800, 300);
  const int small = kv::report_line_capacity();
  ASSERT_LT(small, cap);
  t = texts();
  ASSERT_EQ(static_cast<int>(t.size()), small);
  EXPECT_EQ(t.back(), "ligne " + std::to_string(cap + 6));
  EXPECT_EQ(t.front(), "ligne " + std::to_string(cap + 7 - small));
  screen.set_client_size(800, 700);
  EXPECT_GT(kv::report_line_capacity(), cap);
  EXPECT_EQ(static_cast<int>(texts().size()), small);
  kv::report_plain("encore");
  EXPECT_EQ(static_cast<int>(texts().size()), small + 1);
}

TEST_F(Report, LinesStylesTruncationAndReplacement) {
  ASSERT_EQ(kv::open_report_window(3681), 0);
  // Replacing when nothing was added changes nothing.
  kv::report_replace_line(0, 2, "rien");
  EXPECT_TRUE(kv::report_lines().empty());
  EXPECT_EQ(transcript().find("REPLACE"), std::string::npos);

  const int columns = (shown().rect.w - 4) / 8 - 2;
  std::string wide(columns + 30, 'W');
  kv::report_add_line(4, 2, wide);
  kv::report_add_line(2, 1, "DERNIER.TXT");
  kv::report_message(kv::RW_ADDLINE, (6 << 8) | 3, "FIN (Dir)");
  kv::report_rule(5);
  kv::report_add_line(0, 2, "A.TXT...en cours");
  kv::report_replace_line(0, 2, "A.TXT...Ok");
  const auto& rows = shown().rows;
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(rows[0].truncated);
  EXPECT_EQ(static_cast<int>(rows[0].text.size()), columns - 4);
  EXPECT_EQ(rows[0].text.substr(rows[0].text.size() - 4), "....");
  EXPECT_EQ(rows[0].text.substr(0, 10), std::string(10, 'W'));
  EXPECT_EQ(rows[1].indent, 2);
  EXPECT_EQ(rows[1].style, 1);
  EXPECT_FALSE(rows[1].truncated);
  EXPECT_EQ(rows[2].indent, 6);
  EXPECT_EQ(rows[2].style, 3);
  EXPECT_EQ(rows[3].style, 5);
  EXPECT_TRUE(rows[3].text.empty());
  EXPECT_EQ(rows[4].text, "A.TXT...Ok");
  // Any redraw of the main view (message line, clock) draws the work window as it stands.
  kv::main_view_redraw();
  EXPECT_TRUE(screen.view().work_window);
  ASSERT_EQ(shown().rows.size(), 5u);
  EXPECT_EQ(shown().rows[4].text, "A.TXT...Ok");
  // The script's "show work" writes the rows as drawn.
  script("show work\n");
  screen.run_loop();
  std::string shown_text = transcript();
  EXPECT_NE(shown_text.find("SHOW work: Suppression\n"), std::string::npos) << shown_text;
  EXPECT_NE(shown_text.find("  ROW 2 1 DERNIER.TXT\n"), std::string::npos);
  EXPECT_NE(shown_text.find("  ROW 0 2 A.TXT...Ok\n"), std::string::npos);
  std::string t = transcript();
  EXPECT_NE(t.find("REPORT 6 3 FIN (Dir)"), std::string::npos);
  EXPECT_NE(t.find("REPLACE 0 2 A.TXT...Ok"), std::string::npos);
}

}  // namespace
