// Delete over the walk of the selection (steps 1050 and 1051) and the single-entry delete,
// with the recovery journal on drives that give sector access.
#include <cctype>
#include <string>

#include "fileops/copy_commands.h"
#include "fileops/copy_support.h"
#include "fileops/delete_dialogs.h"
#include "fileops/driver.h"
#include "fileops/recovery_journal.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

namespace {

// What must survive between steps: first_step and record_step are called separately, after
// delete_command has returned. delete_command sets everything but confirm anew for each run.
struct DeleteRun {
  int options = 0;
  std::string source_root;
  DeleteConfirm confirm;
  bool journal_open = false;  // prepared, not yet released
  bool journal_done = false;  // completed
};
DeleteRun& run() {
  static DeleteRun r;
  return r;
}

bool opt(int bit) { return (run().options & bit) != 0; }

const RecoveryJournal* journal() { return recovery_journal(); }

DeleteDefaults defaults() {
  DeleteDefaults d;
  const FileCommandSettings& s = file_command_settings();
  d.confirm_each = setting(s.confirm_each);
  d.recovery = setting(s.recovery);
  d.recovery_possible = recovery_possible(source_pane().drive);
  return d;
}

// The path of a directory from the root of its drive ("C:\WORK" + "SUB" -> "\WORK\SUB").
std::string path_from_root(const std::string& full) {
  std::string p = full.size() > 2 ? full.substr(2) : "\\";
  if (p.empty()) p = "\\";
  return p;
}

// Compares the whole path from the root, ignoring case, so only the two files in the root match;
// "\WORK\UNDELETE.KVU" is an ordinary file.
bool is_journal_file(const std::string& full) {
  std::string p = path_from_root(full);
  for (char& ch : p) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return p == "\\UNDELETE.KVU" || p == "\\UNDELETE.$$$";
}

// The journal is completed once, whichever way the run ends, and released with the report.
void complete_journal() {
  // The done flag makes a second call do nothing, so each ending can call this without knowing
  // whether another already has.
  if (!opt(kDeleteRecovery) || !run().journal_open || run().journal_done) return;
  run().journal_done = true;
  report_text(3618);
  journal()->complete(nullptr);
}

// Takes a walk index: the records from there on are the ones the run has not handled. Without an
// open journal it does nothing.
void mark_rest_from(size_t from) {
  if (opt(kDeleteRecovery) && run().journal_open) journal()->mark_rest(from);
}

// Serves both as the report window's close hook and as the cleanup after a failed start. Clearing
// the flag makes a repeated call harmless.
void release_journal() {
  if (run().journal_open && journal()) journal()->release();
  run().journal_open = false;
}

void next_step() {
  schedule_step(kStepDeleteNext);
  g_step.keep_stepping = true;
}

// Builds and counts the walk, asks the global confirmation, then hands over to record_step.
// Nothing is deleted here, so the aborts in this step leave the files as they were.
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
  // Nothing is journaled until the walk says so for its record.
  mark_rest_from(0);
  report_walk_counts(recurse);
  if (!recurse) report_directories_note(2128);
  report_rule(5);
  rewind_walk();
  // The global question is asked only when files are not confirmed one by one.
  if (!opt(kDeleteConfirmEach) && setting(file_command_settings().confirm_all) &&
      !ask_delete_confirm_all()) {
    end_abort();
    return;
  }
  if (opt(kDeleteSubdirs)) {
    // DOS does not remove a directory that is current, so the drive is first moved to its root:
    // "C:\WORK" gives "C:\".
    std::string root = run().source_root.substr(0, 2) + "\\";
    if (fs_change_dir(root.c_str()) != 0) {
      end_abort();
      return;
    }
  }
  next_step();
}

// Deletes one file in a fixed order: capture the recovery data, ask, delete, then store the
// outcome. Capturing has to come first, as the file's directory entry and clusters are free once
// it is deleted.
void file_record(const std::string& padded, const std::string& plain, int32_t pane_i) {
  if (walk_depth() > 0 && !opt(kDeleteSubdirFiles)) {
    report_entry_line(padded + text_str(2136));
    return;
  }
  report_entry_line(padded + text_str(2132));
  report_set_item(plain);
  const std::string path = path_with(run().source_root, walk_path(), plain);
  // The walk has already moved past this record, so its index is one less than the position.
  const size_t at = walk_position() - 1;
  // -1 means still undecided; a refusal sets 2141, which skips the delete call below.
  int result = -1;
  uint32_t list_pos = 0;
  uint16_t first_cluster = 0;
  if (opt(kDeleteRecovery)) {
    // The journal's own files are left alone while it is in use. This is no error, so the run goes
    // on.
    if (is_journal_file(path)) {
      report_entry_update(padded + text_str(3620));
      return;
    }
    list_pos = journal()->list_position();
    if (int m = journal()->capture(walk_record(at), walk_depth(), first_cluster)) {
      // Without its recovery data the file is kept: the line says why.
      report_entry_update(padded + "..." + text_str(m));
      g_step.error = true;
      return;
    }
  }
  if (opt(kDeleteConfirmEach)) {
    int a = run().confirm.ask(path);
    if (a == DeleteConfirm::kClosed) {
      report_entry_update(padded + "...");
      set_cancel();  // handled as a cancellation at the next turn
      if (opt(kDeleteRecovery)) journal()->store(walk_record(at), walk_depth(), 0, 0, false);
      return;
    }
    if (a == DeleteConfirm::kNext) result = 2141;
  }
  if (result < 0)
    result = opt(kDeleteProtected) ? fs_delete_forced(path.c_str(), true) : fs_delete(path.c_str());
  // Stored for a kept file as well; the last argument tells whether it is really gone.
  if (opt(kDeleteRecovery))
    journal()->store(walk_record(at), walk_depth(), list_pos, first_cluster, result == 0);
  switch (result) {
    case 0:
      if (pane_i >= 0) pane_remove_entry(source_pane(), pane_i, false);
      report_entry_update(padded + text_str(2134));
      break;
    case 2013: report_entry_update(padded + text_str(2133)); break;
    case 2141: report_entry_update(padded + "... non supprim\xe9"); break;
    default: report_entry_update(padded + text_str(2135)); break;
  }
  // A file the user declined is no failure; any other nonzero result makes record_step end the
  // run.
  if (result != 0 && result != 2141) g_step.error = true;
}

// Handles a directory after its contents. If a file inside was kept, the directory is not empty
// and its removal fails, which sets the error flag and ends the run.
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

// Handles one walk record per call and schedules itself again through next_step. When a run stops
// early, the remaining records are marked before the journal is completed.
void record_step() {
  if (take_cancel() || (opt(kDeleteConfirmEach) && !run().confirm.is_open())) {
    mark_rest_from(walk_position());
    complete_journal();
    end_cancelled();
    return;
  }
  DirEntry e;
  if (!next_walk_record(e)) {
    complete_journal();
    end_finished();
    return;
  }
  std::string padded, plain;
  if (!report_skipped(e, padded, plain, false)) {
    int32_t pane_i = walk_pane_index();
    // Only these bits choose the kind of record; other flags it carries have no influence.
    switch (e.flags & 0xD0) {
      case kRecordEnter:
        report_dir_line(plain + text_str(3666));
        if (opt(kDeleteRecovery) &&
            journal()->register_dir(path_from_root(path_with(run().source_root, walk_path())), walk_depth())) {
          mark_rest_from(walk_position());
          complete_journal();
          end_cancelled();
          return;
        }
        break;
      case kRecordLeave: leave_record(plain, pane_i); break;
      default: file_record(padded, plain, pane_i); break;
    }
  }
  report_set_item(std::string(12, ' '));
  if (g_step.error) {  // the first failed entry ends the delete
    mark_rest_from(walk_position());
    complete_journal();
    end_finished();
  } else {
    next_step();
  }
}

// Deletes the cursor entry in one go, without walk, steps or report window. With recovery on, any
// failure before the delete call releases the journal and keeps the file.
void single_delete() {
  CursorEntry ce;
  if (prepare_cursor_entry(ce) != 0) return;
  int o = ask_delete_single(ce.file_name.c_str(), defaults());
  if (!o) return;
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  const bool journaled = (o & kDeleteRecovery) && journal();
  DirEntry record = ce.fresh;
  uint32_t list_pos = 0;
  uint16_t first_cluster = 0;
  if (journaled) {
    const std::string dir = ce.full_path.substr(0, static_cast<size_t>(ce.dir_length));
    bool failed = journal()->prepare(source_pane().drive) != 0;
    if (failed) {
      if (b) b->set_wait_cursor(false);
      return;
    }
    failed = journal()->register_dir(path_from_root(dir), 0) != 0;
    if (!failed && is_journal_file(ce.full_path)) {
      show_error(2140);
      failed = true;
    }
    if (!failed) {
      list_pos = journal()->list_position();
      failed = journal()->capture(record, 0, first_cluster) != 0;
    }
    if (failed) {
      journal()->release();
      if (b) b->set_wait_cursor(false);
      return;
    }
  }
  int r = (o & kDeleteProtected) ? fs_delete_forced(ce.full_path.c_str(), true)
                                 : fs_delete(ce.full_path.c_str());
  int written = 0;
  if (journaled) {
    // After a failed delete the journal is released without being stored to or completed.
    if (r == 0) {
      journal()->store(record, 0, list_pos, first_cluster, true);
      written = journal()->complete(&record);
    }
    journal()->release();
  }
  if (b) b->set_wait_cursor(false);
  if (r) {
    info_box(2015, true);
    return;
  }
  if (written) return;  // the pane is left as it was when the journal could not be written
  // The rebuild may have changed the pane (the journal's own entries in a root): the entry
  // is looked up again by its name.
  int i = journaled ? pane_find_entry(source_pane(), ce.fresh.name, ce.fresh.ext) : ce.pane_index;
  if (i >= 0) pane_remove_entry(source_pane(), i, true);
}

}  // namespace

// Only prepares a walk delete: the work begins when the scheduled first step runs. A single entry
// is finished before this returns.
void delete_command(int) {
  register_step(kStepDeleteFirst, first_step);
  register_step(kStepDeleteNext, record_step);
  if (single_entry_mode(setting(file_command_settings().from_cursor))) {
    single_delete();
    return;
  }
  if (require_selection()) return;
  // Called for its side effect: a cancel request still pending would otherwise stop the new run at
  // its first record.
  take_cancel();
  if (open_report_window(3681)) return;
  int o = ask_delete_options(defaults());
  if (!o) {
    close_report_window();
    return;
  }
  run().options = o;
  run().source_root = pane_dir_text(source_pane());
  run().journal_open = run().journal_done = false;
  if (o & kDeleteRecovery) {
    report_text(3619);
    ui::Backend* b = ui::backend();
    if (b) b->set_wait_cursor(true);
    int failed = journal()->prepare(source_pane().drive);
    if (!failed) {
      // Set between the two calls, so that release_journal releases the journal when register_dir
      // fails but does nothing when prepare itself failed.
      run().journal_open = true;
      failed = journal()->register_dir(path_from_root(run().source_root), 0);
    }
    if (b) b->set_wait_cursor(false);
    if (failed) {
      release_journal();
      report_text(3621);
      end_finished();
      return;
    }
    // The hook is added once per program run; later deletes rely on the same one.
    static bool hooked = false;
    if (!hooked) add_close_hook(release_journal);
    hooked = true;
    report_rule(6);
  }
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
