// Delete over the walk of the selection (steps 1050 and 1051) and the single-entry delete.
//
// The recovery journal is not kept yet: its options show clear and disabled, and nothing
// pretends to keep one.
#include <string>

#include "fileops/copy_commands.h"
#include "fileops/copy_support.h"
#include "fileops/delete_dialogs.h"
#include "fileops/driver.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

namespace {


struct DeleteRun {
  int options = 0;
  std::string source_root;
  DeleteConfirm confirm;
};
DeleteRun& run() {
  static DeleteRun r;
  return r;
}

bool opt(int bit) { return (run().options & bit) != 0; }

DeleteDefaults defaults() {
  DeleteDefaults d;
  const FileCommandSettings& s = file_command_settings();
  d.confirm_each = setting(s.confirm_each);
  d.recovery = setting(s.recovery);
  d.recovery_possible = false;  // no journal is kept on any drive yet
  return d;
}

void next_step() {
  schedule_step(kStepDeleteNext);
  g_step.keep_stepping = true;
}

void first_step() {
  report_source_header();
  if (opt(kDeleteSubdirFiles)) report_filter_line();
  const bool recurse = opt(kDeleteSubdirs) || opt(kDeleteSubdirFiles);
  if (build_walk(recurse, kWalkSelectedFilter, false) != 0) {
    report_text(2071);
    report_rule(6);
  }
  if (walk_aborted()) {
    end_abort();
    return;
  }
  report_walk_counts(recurse);
  if (!recurse) report_directories_note(2128);
  report_rule(5);
  rewind_walk();
  if (!opt(kDeleteConfirmEach) && setting(file_command_settings().confirm_all) &&
      !ask_delete_confirm_all()) {
    end_abort();
    return;
  }
  if (opt(kDeleteSubdirs)) {
    std::string root = run().source_root.substr(0, 2) + "\\";
    if (fs_change_dir(root.c_str()) != 0) {
      end_abort();
      return;
    }
  }
  next_step();
}

void file_record(const std::string& padded, const std::string& plain, int32_t pane_i) {
  if (walk_depth() > 0 && !opt(kDeleteSubdirFiles)) {
    report_entry_line(padded + text_str(2136));
    return;
  }
  report_entry_line(padded + text_str(2132));
  report_set_item(plain);
  const std::string path = path_with(run().source_root, walk_path(), plain);
  int result = -1;
  if (opt(kDeleteConfirmEach)) {
    int a = run().confirm.ask(path);
    if (a == DeleteConfirm::kClosed) {
      report_entry_update(padded + "...");
      set_cancel();  // handled as a cancellation at the next turn
      return;
    }
    if (a == DeleteConfirm::kNext) result = 2141;
  }
  if (result < 0)
    result = opt(kDeleteProtected) ? fs_delete_forced(path.c_str(), true) : fs_delete(path.c_str());
  switch (result) {
    case 0:
      if (pane_i >= 0) pane_remove_entry(source_pane(), pane_i, false);
      report_entry_update(padded + text_str(2134));
      break;
    case 2013: report_entry_update(padded + text_str(2133)); break;
    case 2141: report_entry_update(padded + "... non supprim\xe9"); break;
    default: report_entry_update(padded + text_str(2135)); break;
  }
  if (result != 0 && result != 2141) g_step.error = true;
}

void leave_record(const std::string& plain, int32_t pane_i) {
  const std::string line = plain + text_str(3666);
  if (!opt(kDeleteSubdirs)) {
    report_closing_line(line);
    return;
  }
  report_closing_line(line + text_str(2137));
  report_set_item(plain);
  const std::string dir = path_with(run().source_root, walk_path(), plain);
  if (fs_remove_dir(dir.c_str()) == 0) {
    if (pane_i >= 0) pane_remove_entry(source_pane(), pane_i, false);
    report_closing_update(line + text_str(2138));
  } else {
    report_closing_update(line + text_str(2139));
    g_step.error = true;
  }
}

void record_step() {
  if (take_cancel() || (opt(kDeleteConfirmEach) && !run().confirm.is_open())) {
    end_cancelled();
    return;
  }
  DirEntry e;
  if (!next_walk_record(e)) {
    end_finished();
    return;
  }
  std::string padded, plain;
  if (!report_skipped(e, padded, plain, false)) {
    int32_t pane_i = walk_pane_index();
    switch (e.flags & 0xD0) {
      case kRecordEnter: report_dir_line(plain + text_str(3666)); break;
      case kRecordLeave: leave_record(plain, pane_i); break;
      default: file_record(padded, plain, pane_i); break;
    }
  }
  report_set_item(std::string(12, ' '));
  if (g_step.error) end_finished();  // the first failed entry ends the delete
  else next_step();
}

void single_delete() {
  CursorEntry ce;
  if (prepare_cursor_entry(ce) != 0) return;
  int o = ask_delete_single(ce.file_name.c_str(), defaults());
  if (!o) return;
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  int r = (o & kDeleteProtected) ? fs_delete_forced(ce.full_path.c_str(), true)
                                 : fs_delete(ce.full_path.c_str());
  if (b) b->set_wait_cursor(false);
  if (r) {
    info_box(2015, true);
    return;
  }
  if (ce.pane_index >= 0) pane_remove_entry(source_pane(), ce.pane_index, true);
}

}  // namespace

void delete_command(int) {
  register_step(kStepDeleteFirst, first_step);
  register_step(kStepDeleteNext, record_step);
  if (single_entry_mode(setting(file_command_settings().from_cursor))) {
    single_delete();
    return;
  }
  if (require_selection()) return;
  take_cancel();
  if (open_report_window(3681)) return;
  int o = ask_delete_options(defaults());
  if (!o) {
    close_report_window();
    return;
  }
  run().options = o;
  run().source_root = pane_dir_text(source_pane());
  if (o & kDeleteConfirmEach) {
    if (!run().confirm.open()) {
      close_report_window();
      return;
    }
    set_command_modeless(run().confirm.id());
  }
  schedule_step(kStepDeleteFirst);
}

}  // namespace kv
