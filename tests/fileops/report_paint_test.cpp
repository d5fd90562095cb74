// Report changes made while steps run are painted in batches: not once per line, but the
// window never stays behind once the steps stop or a dialog or message pump can show it.
#include <string>
#include <vector>

#include "fileops/copy_commands.h"
#include "fileops/step_engine.h"
#include "fixture.h"

namespace {

class ReportPaint : public fotest::Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    use_grid_screen();
  }
  // The texts of the rows last given to the screen, and of the rows the state holds now.
  static std::vector<std::string> rows(const kv::ui::WorkWindowDisplay& d) {
    std::vector<std::string> v;
    for (const auto& r : d.rows) v.push_back(r.text);
    return v;
  }
  std::vector<std::string> shown_rows() { return rows(screen.view().work); }
  std::vector<std::string> state_rows() { return rows(kv::work_window_display()); }
};

constexpr uint16_t kStepLines = 61001, kStepNested = 61002;
int g_lines = 0;
std::vector<std::string>* g_seen = nullptr;
kv::headless::HeadlessBackend* g_screen = nullptr;

void lines_step() {
  for (int i = 0; i < g_lines; ++i) kv::report_plain("LINE " + std::to_string(i));
  kv::report_set_item("LAST.TXT");
}

// A line, then a dialog or pump (the nesting guard) looks at the screen, then another line.
void nested_step() {
  kv::report_plain("BEFORE");
  {
    kv::ui::NestingGuard nest;
    for (const auto& r : g_screen->view().work.rows) g_seen->push_back(r.text);
  }
  kv::report_plain("AFTER");
}

TEST_F(ReportPaint, OutsideStepsEveryChangeIsPaintedAtOnce) {
  ASSERT_EQ(kv::open_report_window(3681), 0);
  for (int i = 0; i < 3; ++i) {
    int before = screen.views_shown();
    kv::report_plain("OUT " + std::to_string(i));
    EXPECT_EQ(screen.views_shown(), before + 1);
    ASSERT_FALSE(shown_rows().empty());
    EXPECT_EQ(shown_rows().back(), "OUT " + std::to_string(i));
  }
}

TEST_F(ReportPaint, LinesOfAStepRunArePaintedInBatchesAndAllOnceTheStepsStop) {
  ASSERT_EQ(kv::open_report_window(3681), 0);
  kv::register_step(kStepLines, lines_step);
  g_lines = 500;
  int before = screen.views_shown();
  kv::schedule_step(kStepLines);
  EXPECT_FALSE(kv::run_pending_step());
  int paints = screen.views_shown() - before;
  EXPECT_GE(paints, 1);
  EXPECT_LT(paints, 50) << "one paint per line";
  ASSERT_EQ(shown_rows(), state_rows());
  ASSERT_FALSE(shown_rows().empty());
  EXPECT_EQ(shown_rows().back(), "LINE 499");
  EXPECT_EQ(screen.view().work.name_box, "LAST.TXT");
  // The transcript still has every line.
  std::string t = transcript();
  EXPECT_NE(t.find("REPORT 0 0 LINE 0\n"), std::string::npos);
  EXPECT_NE(t.find("REPORT 0 0 LINE 499\n"), std::string::npos);
}

TEST_F(ReportPaint, AWaitingChangeIsPaintedBeforeADialogOrPumpRuns) {
  ASSERT_EQ(kv::open_report_window(3681), 0);
  kv::register_step(kStepNested, nested_step);
  std::vector<std::string> seen;
  g_seen = &seen;
  g_screen = &screen;
  kv::schedule_step(kStepNested);
  EXPECT_FALSE(kv::run_pending_step());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "BEFORE");
  ASSERT_FALSE(shown_rows().empty());
  EXPECT_EQ(shown_rows().back(), "AFTER");
  g_seen = nullptr;
  g_screen = nullptr;
}

// A whole copy of many small files: far fewer paints than files, the screen ends showing
// the finished report, and the Target pane learns of each new file without being redrawn.
TEST_F(ReportPaint, ACopyOfManyFilesEndsWithTheFinalReportShown) {
  const int n = 300;
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "WORK/F%05d.DAT", i);
    file(name, 10);
  }
  panes("\\WORK");
  kv::Pane& p = kv::source_pane();
  for (int i = 0; i < p.count; ++i)
    if (!kv::entry_is_blank(p.entries[size_t(i)])) kv::pane_set_selected(p, i, true);
  script("dialog COPYMODE\n press 1\n");
  int before = screen.views_shown();
  kv::copy_command(9082);
  run_steps();
  ASSERT_TRUE(kv::work_window_open());
  int paints = screen.views_shown() - before;
  EXPECT_LT(paints, n) << "a paint per file";
  EXPECT_EQ(shown_rows(), state_rows());
  EXPECT_EQ(screen.view().work.name_box, kv::work_window_display().name_box);
  int found = 0;
  for (int i = 0; i < kv::target_pane().count; ++i)
    if (!kv::entry_is_blank(kv::target_pane().entries[size_t(i)])) ++found;
  EXPECT_EQ(found, n);
}

}  // namespace
