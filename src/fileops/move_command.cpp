// Move: the walk form shares the steps of copy; the single-entry move renames on one drive
// and copies, then deletes, across drives.
#include <string>

#include "fileops/copy_commands.h"
#include "fileops/copy_one_file.h"
#include "fileops/copy_support.h"
#include "fileops/walk.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

using namespace kv::dos;

namespace {

void single_move() {
  CursorEntry ce;
  if (prepare_cursor_entry(ce) != 0) return;
  if (require_target_path() || require_distinct_paths()) return;
  const std::string source = ce.full_path;
  const std::string target = path_with(pane_dir_text(target_pane()), ce.file_name);
  if (fs_exists(target.c_str()) == 0) {
    info_box(2029, true);
    return;
  }
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  int r = 0;
  DirEntry moved = ce.fresh;
  if (source_pane().drive == target_pane().drive) {
    r = fs_rename(source.c_str(), target.c_str());
  } else {
    CopyFileJob job;
    job.source = source;
    job.target = target;
    job.time = dos_time_from_entry(ce.fresh.time);
    job.date = dos_date_from_entry(ce.fresh.date);
    job.attr = dos_from_flags(ce.fresh.flags, false);
    job.single = true;
    CopyFileResult res;
    r = copy_one_file(job, res);
    if (r == kCopyTargetExists) r = 2029;
    if (!r && fs_delete_forced(source.c_str(), true) != 0) r = 2030;
  }
  if (b) b->set_wait_cursor(false);
  if (r != 2030 && r != 0) {
    info_box(r, true);
    return;
  }
  // The target exists now (also when the source could not be deleted).
  note_entry(target_pane(), moved, true);
  if (r) {
    info_box(r, true);
    return;
  }
  if (ce.pane_index >= 0) pane_remove_entry(source_pane(), ce.pane_index, true);
}

}  // namespace

void move_command(int) {
  if (single_entry_mode(setting(file_command_settings().from_cursor))) {
    single_move();
    return;
  }
  start_copy_or_move(true);
}

}  // namespace kv
