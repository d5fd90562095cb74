// A stepped command that changes nothing, over 10,000 files: start, walk, one step per file
// with its report line, finish; through the idle turns of the headless loop. Beside it,
// `find` listing the same files with their sizes. Goal: under one second.
// Then a view of 1,000,000 lines: filling the store, and scrolling to places all over it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fileops/driver.h"
#include "fileops/view_commands.h"
#include "fileops/view_store.h"
#include "fileops/view_window.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "services/messages.h"
#include "shell/startup.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

// Drives a command built from two registered steps, then a huge report view, and times both.
// first_step builds the walk and schedules next_step, which handles one record and schedules
// itself again until the walk runs out or a cancel is taken. The headless loop runs these steps;
// main then drains what is left by hand before opening the view. The machine lives in a temporary
// directory that is removed at the end.
double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

constexpr uint16_t kFirst = 4300, kNext = 4301;
// Counts the files that got a report line, not the walk's records, which may include directories
// and skipped entries.
long g_lines = 0;

void first_step() {
  kv::report_source_header();
  kv::build_walk(true, kv::kWalkSelectedFilter, false);
  // An aborted walk ends the command here; next_step is never scheduled.
  if (kv::walk_aborted()) {
    kv::end_abort();
    return;
  }
  kv::report_walk_counts(true);
  kv::report_rule(5);
  // next_step reads on from wherever the walk stands, so it is put back to the start first.
  kv::rewind_walk();
  kv::schedule_step(kNext);
  kv::g_step.keep_stepping = true;
}

void next_step() {
  // Looked at before the next record is taken, so a cancel acts between two files.
  if (kv::take_cancel()) {
    kv::end_cancelled();
    return;
  }
  kv::DirEntry e;
  if (!kv::next_walk_record(e)) {
    kv::end_finished();
    return;
  }
  std::string padded, plain;
  // report_skipped must run first, since it fills the two strings used below. Skipped entries and
  // directories get no line here but still lead to the next step.
  if (!kv::report_skipped(e, padded, plain, false) && !kv::entry_is_dir(e)) {
    kv::report_set_item(plain);
    kv::report_entry_line(padded + "...en cours");
    kv::report_entry_update(padded + "...Ok");
    ++g_lines;
  }
  kv::schedule_step(kNext);
  kv::g_step.keep_stepping = true;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/kv_bench_stepsXXXXXX";
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  std::string why;
  if (kv::setup::create_default_machine(root, nullptr, why) != 0) return 1;
  const std::string dir = root + "/c/MANY";
  fs::create_directories(dir);
  for (int f = 0; f < 10000; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "/F%07d.TXT", f);
    std::ofstream(dir + name) << "x";
  }
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  if (kv::startup() != 0) return 1;
  kv::register_step(kFirst, first_step);
  kv::register_step(kNext, next_step);
  kv::pane_reload(kv::source_pane(), 'C', "\\", false);
  int i = kv::pane_find_entry(kv::source_pane(), "MANY", "");
  kv::pane_set_selected(kv::source_pane(), i, true);
  // An untimed pass warms the caches for both sides.
  std::system(("find " + dir + " > /dev/null").c_str());

  std::string sw;
  kv::ui::script().parse("wait\n", sw);
  auto t0 = clock_type::now();
  // Drops any cancel left pending, which next_step would otherwise take as its own.
  kv::take_cancel();
  kv::open_report_window(3684);
  kv::schedule_step(kFirst);
  screen.run_loop();  // until the command waits for Esc
  double ours = ms_since(t0);
  // Checks that the loop stopped at the wait for closing and not somewhere earlier; the answer is
  // printed with the figures.
  bool waiting = kv::g_step.pending && kv::g_step.code == kv::kStepWaitClose;
  // The cancel ends that wait, and the loop runs the remaining steps before another report window
  // is opened.
  kv::set_cancel();
  while (kv::run_pending_step()) {
  }

  auto t1 = clock_type::now();
  std::system(("find " + dir + " -printf '%s %p\\n' > /dev/null").c_str());
  double theirs = ms_since(t1);
  std::printf("stepped no-op command over %ld files (reached the Esc wait: %s)\n", g_lines, waiting ? "yes" : "no");
  std::printf("  command          %8.1f ms (goal < 1000 ms)\n", ours);
  std::printf("  find -printf     %8.1f ms\n", theirs);
  std::printf("  ratio ours/find  %8.2f\n", ours / theirs);

  // A view of a million lines.
  kv::open_report_window(3702);
  kv::view_store_open();
  // The fill time includes formatting the million lines, finishing the store and resetting the
  // scroll position.
  auto t2 = clock_type::now();
  char line[80];
  for (int n = 0; n < 1000000; ++n) {
    // Each line is 46 characters, well within the buffer, so the returned length is what was
    // really written.
    int len = std::snprintf(line, sizeof line, "%07d  C:\\SOME\\PATH\\FILE%07d.TXT  doublon", n, n);
    kv::add_view_line(line, len, 0);
  }
  kv::view_store_finish();
  kv::view_reset_scroll(true);
  double fill = ms_since(t2);
  auto ts = clock_type::now();
  kv::view_save_to("C:\\VIEW.TXT");
  double save = ms_since(ts);
  const std::string saved = root + "/c/VIEW.TXT";
  // Taken after the save, so the difference counts only the paints made while scrolling.
  const int shown_before = screen.views_shown();
  auto t3 = clock_type::now();
  // A fixed seed repeats the same jumps on each run; the modulus of maximum + 1 lets them reach
  // both ends of the range.
  std::mt19937 rng(7);
  const int moves = 1000;
  for (int m = 0; m < moves; ++m)
    kv::view_vscroll(kv::ui::ScrollAction::Track, static_cast<int>(rng() % (kv::view_scroll_max() + 1)));
  double scroll = ms_since(t3);
  const int paints = screen.views_shown() - shown_before;
  const size_t rows = screen.view().work.rows.size();
  auto t4 = clock_type::now();
  // A hundred runs share one shell, so its start hardly weighs on the average: 150 ms in all gives
  // 1.5 ms a run.
  std::system(("for i in $(seq 1 100); do tail -c 4000 " + saved + " > /dev/null; done").c_str());
  double tail = ms_since(t4) / 100.0;
  std::printf("view of 1,000,000 lines (unit %u)\n", kv::view_scroll_unit());
  std::printf("  fill             %8.1f ms\n", fill);
  std::printf("  save as          %8.1f ms (%.1f MB)\n", save, double(fs::file_size(saved)) / 1e6);
  std::printf("  one scroll+paint %8.3f ms (average of %d jumps, %d paints of %zu rows)\n", scroll / moves, moves,
              paints, rows);
  std::printf("  tail -c 4000     %8.3f ms (one run of the tool)\n", tail);
  std::printf("  ratio ours/tail  %8.3f\n", (scroll / moves) / tail);
  kv::set_cancel();
  // No step was scheduled for this view, so the closing step is queued by hand for the loop to
  // run.
  kv::schedule_step(kv::kStepWaitClose);
  while (kv::run_pending_step()) {
  }
  kv::shutdown();
  // The backend is a local of main, so it is detached before it goes out of scope.
  kv::ui::set_backend(nullptr);
  fs::remove_all(root);
  return 0;
}
