// Verify: every selected file read to its end from the medium (steps 1048 and 1049), and the
// single-entry read test. Failures of the device come back as errors, never as a prompt.
#include <memory>
#include <new>
#include <string>

#include "fileops/byte_compare.h"
#include "fileops/copy_commands.h"
#include "fileops/copy_support.h"
#include "fileops/driver.h"
#include "fileops/fileops_commands.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/fs_whole.h"
#include "services/messages.h"

namespace kv {

// The most that one read can place in read_test's stack buffer.
constexpr int kVerifyPiece = 10240;

// The bytes read are thrown away; only the outcome counts. Gives 0, a code from fs_failure_text
// when the open fails, 2018 for a failed read, 3670 for a cancel and 2020 for a failed close. With
// quiet set the cancel check is skipped, so 3670 cannot come back.
int read_test(const char* path, bool quiet) {
  WholeFile f;
  if (fs_open_whole_with(path, compare_read_mode(), &f) != 0) return fs_failure_text(2017);
  char buf[kVerifyPiece];
  int r = 0;
  // The holes of a sparse host file are stored nowhere: there is nothing of them to read.
  HoleFinder holes{f.size >= kWholeHoleMin ? f.handle : -1};
  while (!f.at_end()) {
    uint64_t zeros = 0;
    if (fs_read_whole_sparse(&f, &holes, buf, sizeof buf, &zeros) < 0) {
      r = 2018;
      break;
    }
    if (!quiet && poll_cancel()) {
      r = 3670;
      break;
    }
  }
  // Runs after a failed read or a cancel too, so the handle is closed on those paths as well; a
  // close error counts only if nothing went wrong earlier.
  if (fs_close_whole(&f) != 0 && !r) r = 2020;
  return r;
}

namespace {

// schedule_step alone is not enough inside a step: run_pending_step drops pending after the
// function returns unless keep_stepping is set.
void next_step() {
  schedule_step(kStepVerifyNext);
  g_step.keep_stepping = true;
}

std::string& source_root() {
  static std::string s;
  return s;
}

void first_step() {
  report_source_header();
  if (build_walk(true, kWalkSelected, false) != 0) {
    report_text(2071);
    report_rule(6);
  }
  if (walk_aborted()) {
    end_abort();
    return;
  }
  report_walk_counts(true);
  report_rule(5);
  rewind_walk();
  next_step();
}

// Takes one walk record per call and asks for the next through next_step; the paths that end the
// command return without it.
void record_step() {
  if (take_cancel()) {
    end_cancelled();
    return;
  }
  DirEntry e;
  if (!next_walk_record(e)) {
    end_finished();
    return;
  }
  std::string padded, plain;
  if (report_skipped(e, padded, plain, false)) {
    next_step();
    return;
  }
  switch (e.flags & 0xD0) {
    case kRecordEnter: report_dir_line(plain + text_str(3666)); break;
    case kRecordLeave: report_closing_line(plain + text_str(3666)); break;
    default: {
      report_entry_line(padded + text_str(2160));
      report_set_item(plain);
      const int r = read_test(path_with(source_root(), walk_path(), plain).c_str(), false);
      report_set_item(std::string(12, ' '));
      if (r == 3670) {
        report_entry_update(padded + "..." + text_str(3670));
        end_finished();
        return;
      }
      report_entry_update(padded + text_str(r ? 2162 : 2161));
      // The question comes only after a failure; a refusal ends the command.
      if (r && !ask_continue(text_str(2164).c_str())) {
        end_finished();
        return;
      }
    }
  }
  next_step();
}

void single_verify() {
  CursorEntry ce;
  if (prepare_cursor_entry(ce) != 0) return;
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  const int r = read_test(ce.full_path.c_str(), true);
  if (b) b->set_wait_cursor(false);
  info_box(r ? r : 2163, true);
}

}  // namespace

void verify_command(int) {
  register_step(kStepVerifyFirst, first_step);
  register_step(kStepVerifyNext, record_step);
  if (single_entry_mode(setting(file_command_settings().from_cursor))) {
    single_verify();
    return;
  }
  if (require_selection()) return;
  take_cancel();
  if (open_report_window(3684)) return;
  // Set before the first step runs, since record_step builds its full paths from it and step
  // functions take no parameters.
  source_root() = pane_dir_text(source_pane());
  schedule_step(kStepVerifyFirst);
}

}  // namespace kv
