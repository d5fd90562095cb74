// Copy and move over the walk of the selection (steps 1043 and 1044), and the single-entry
// copy.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "fileops/copy_commands.h"
#include "fileops/copy_dialogs.h"
#include "fileops/copy_one_file.h"
#include "fileops/copy_support.h"
#include "fileops/driver.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

using namespace kv::dos;

namespace {


// Copies or moves the selected entries into the Target pane's tree, one walk record per step, and
// also offers a copy of the single entry under the cursor. start_copy_or_move fills the one shared
// CopyRun (options, roots, buffer) before it schedules first_step, which builds the walk and
// passes on to record_step. record_step sends directory entries to enter_record, directory exits
// to leave_record and the rest to file_record; each leaves its outcome in last_result and
// g_step.error, from which record_step decides whether to go on. single_copy works apart from this
// state and makes its copy in one call.
struct CopyRun {
  int options = 0;
  std::string source_root, target_root;
  std::unique_ptr<char[]> buffer;
  int last_result = 0;
  bool hooked = false;
};
CopyRun g_run;

bool moving() { return (g_run.options & kCopyMove) != 0; }
// Both bits are needed: the fast bit without the move bit does not count, so a plain copy can
// never turn into a rename.
bool fast() { return (g_run.options & (kCopyMove | kCopyFastMove)) == (kCopyMove | kCopyFastMove); }

// Registered as a close hook, because the buffer must outlast the single steps and go only when
// the run is over.
void release_buffer() { g_run.buffer.reset(); }

void next_step() {
  schedule_step(kStepCopyNext);
  g_step.keep_stepping = true;
}

void first_step() {
  report_source_header();
  report_target_header();
  if (!moving()) report_filter_line();
  // Only a copy is narrowed by the filter; a move takes the selected entries without it, which is
  // also why the filter line is left out of its report.
  if (build_walk(true, moving() ? kWalkSelected : kWalkSelectedFilter, false) != 0) {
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
  if (moving()) {
    // The source directories are removed later; none of them may stay DOS's current one.
    std::string root = g_run.source_root.substr(0, 2) + "\\";
    // With the source root "C:\DOCS" this goes to "C:\". If it fails, the move ends before a file
    // has been touched.
    if (fs_change_dir(root.c_str()) != 0) {
      end_abort();
      return;
    }
  }
  next_step();
}

// The existence loop of a file: 0 to go on (the target name may have changed), or the
// result that ends this file.
int settle_target(const std::string& source, std::string& target, std::string& name,
                  bool& existed, bool& renamed, const std::string& plain) {
  for (;;) {
    // fs_exists gives 0 for a name that exists, so nonzero means the target is free. A renamed
    // target comes round to this test once more before it is accepted.
    if (fs_exists(target.c_str()) != 0) return 0;
    existed = true;
    // One file under two names: replacing it would destroy the only copy.
    if (fs_same_file(source.c_str(), target.c_str())) return 2031;
    // Stands after the same-file test on purpose: an earlier "replace all" must not let a file be
    // replaced by itself.
    if (g_run.options & kCopyReplaceAll) return 0;
    int c = ask_copy_replace(source.c_str(), target.c_str(), fast(), g_run.buffer.get());
    // Replacing all is remembered in the run's options and so holds for the later files too. The
    // other answers end this file with a message number, except renaming, which goes on below.
    switch (c) {
      case kReplaceOne: return 0;
      case kReplaceAll: g_run.options |= kCopyReplaceAll; return 0;
      case kReplaceSkip: return 2254;
      case kReplaceRename: break;
      case -1: return 2002;
      default: return 3670;
    }
    char n[9] = {0}, e[4] = {0};
    // The fields start from the source's own name; within the inner loop they keep what was typed,
    // so a refused name can be corrected.
    split_name_ext(plain.c_str(), n, e);
    for (;;) {
      if (!ask_name(text_with(2246, plain).c_str(), n, e)) return 3670;
      std::string typed = n;
      if (e[0]) typed += std::string(".") + e;
      std::string candidate = path_with(g_run.target_root, walk_path(), typed);
      // Renaming never leads to a replacement: a name already taken is refused with 2025 and asked
      // for again.
      if (fs_exists(candidate.c_str()) == 0) {
        info_box(2025, true);
        continue;
      }
      name = typed;
      target = candidate;
      // The new name is free, so the caller must treat it as a new target and not ask for an
      // overwrite.
      existed = false;
      renamed = true;
      break;
    }
  }
}

// The fast move of one file: a rename on its drive. An existing target gives way in one
// step, so a failed rename never loses it.
int rename_file(const std::string& source, const std::string& target, bool existed) {
  if (!existed) return fs_rename(source.c_str(), target.c_str());
  uint8_t old = 0;
  FindRecord fr{};
  // The target is looked up again for its attributes; one that has vanished or is a directory is
  // refused before anything is changed.
  if (fs_find_first(target.c_str(), 0x37, &fr) != 0 || (fr.attr & kAttrDirectory)) return 2021;
  old = fr.attr & (kAttrArchive | kAttrHidden | kAttrReadOnly | kAttrSystem);
  // The attributes are cleared so that they cannot stand in the way of the replacement; if it
  // fails, they are put back and the old target stays as it was.
  if (old && fs_set_attributes(target.c_str(), 0) != 0) return 2027;
  if (fs_replace(source.c_str(), target.c_str()) != 0) {
    if (old) fs_set_attributes(target.c_str(), old);
    return 2021;
  }
  return 0;
}

// The copy of one file for the step (not single, polling for cancel).
int copy_for_step(const DirEntry& e, const std::string& source, const std::string& target,
                  bool overwrite, CopyFileResult& res) {
  CopyFileJob job;
  job.source = source;
  job.target = target;
  job.time = dos_time_from_entry(e.time);
  job.date = dos_date_from_entry(e.date);
  job.attr = dos_from_flags(e.flags, false);
  // With false, a taken name comes back as kCopyTargetExists and nothing is replaced; file_record
  // answers that result by asking the user.
  job.overwrite = overwrite;
  job.options = g_run.options;
  job.buffer = g_run.buffer.get();
  job.poll_cancel = poll_cancel;
  return copy_one_file(job, res);
}

void file_record(const DirEntry& e, const std::string& padded, const std::string& plain,
                 int32_t pane_i) {
  const std::string doing = text_str(moving() ? 2244 : 2245);
  report_entry_line(padded + doing);
  report_set_item(plain);
  std::string source = path_with(g_run.source_root, walk_path(), plain);
  std::string name = plain;
  std::string target = path_with(g_run.target_root, walk_path(), name);
  bool existed = false, renamed = false;
  CopyFileResult res;
  // This preset sends a fast move straight to settle_target, since the exclusive first try below
  // is made only for real copies.
  int result = kCopyTargetExists;
  // A copy first tries a new target (made exclusively, so nothing is ever replaced): only
  // when the name exists is the existence loop run.
  if (!fast()) result = copy_for_step(e, source, target, false, res);
  if (result == kCopyTargetExists) {
    result = settle_target(source, target, name, existed, renamed, plain);
    if (renamed) report_entry_update(padded + doing + text_str(2247) + name);
    if (!result) {
      if (fast()) {
        result = rename_file(source, target, existed);
      } else {
        // settle_target leaves existed true only when the user agreed to a replacement, so it
        // serves directly as the overwrite permission.
        result = copy_for_step(e, source, target, existed, res);
        if (result == kCopyTargetExists) result = 2022;  // made meanwhile by someone else
      }
    }
  }

  bool target_made = false;  // a complete target exists that the source was not removed for
  if (!result && fast()) {
    // A negative index means that the record has no row in the pane, and the panes are then left
    // alone.
    if (pane_i >= 0) pane_note_quietly(target_pane(), entry_named(e, name));
  } else if (!result) {
    if (pane_i >= 0) {
      DirEntry t = entry_named(e, name);
      // The low four bits are the attributes and are taken from what the copy really set; the rest
      // stay. Flags 0x95 with target bits 0x02 become 0x92.
      t.flags = static_cast<uint8_t>((t.flags & ~0x0F) | (flags_from_dos(res.target_attr) & 0x0F));
      pane_note_quietly(target_pane(), t);
      if (g_run.options & kCopyClearSourceArchive) {
        DirEntry s;
        if (pane_get_entry(source_pane(), pane_i, &s) == 0 && !entry_is_blank(s)) {
          // This changes only the archive mark shown in the Source pane, on a freshly read entry,
          // so the row's other fields are kept.
          s.flags = static_cast<uint8_t>(s.flags & ~kFlagArchive);
          pane_put_entry(source_pane(), pane_i, s);
        }
      }
    }
    if (moving()) {
      target_made = true;
      uint8_t a = dos_from_flags(e.flags, false);
      bool clear = (a & (kAttrHidden | kAttrReadOnly | kAttrSystem)) != 0;
      if (fs_delete_forced(source.c_str(), clear) != 0) result = 2030;
    }
  }
  // Serves both kinds of move, and only after full success, so a file that is still on disk keeps
  // its row.
  if (!result && moving() && pane_i >= 0) pane_remove_entry(source_pane(), pane_i, false);

  if (!result) {
    report_entry_update(padded + text_str(2252) + (renamed ? " (" + name + ")" : std::string()));
  } else {
    report_entry_update(padded + result_suffix(result));
    if (moving() && target_made) {
      report_entry_line(text_str(2249));
    } else if (res.created) {
      // A new target that failed never stays half made.
      report_entry_line(text_str(res.removed ? 2251 : 2250));
    }
  }
  g_run.last_result = result;
  // A file skipped by the user (2254) is no error, so even a move goes on after it; its source
  // stays, because the deletion needs a zero result.
  if (result != 0 && result != 2254) g_step.error = true;
}

// Makes the target directory before the walk reaches its files. An existing one is accepted if it
// really is a directory; a file of that name gives 2034.
void enter_record(const DirEntry& e, const std::string& plain, int32_t pane_i) {
  const std::string line = plain + text_str(3666);
  report_dir_line(line);
  report_set_item(plain);
  std::string dir = path_with(g_run.target_root, walk_path());
  int result = 0;
  bool created = false;
  FindRecord fr{};
  if (fs_exists(dir.c_str()) != 0) {
    if (fs_make_dir(dir.c_str()) != 0) {
      result = fs_failure_text(2028);
    } else {
      created = true;
      if (pane_i >= 0) pane_note_quietly(target_pane(), e);
    }
  } else if (fs_find_first(dir.c_str(), 0x37, &fr) != 0) {
    result = 2059;
  } else if (!(fr.attr & kAttrDirectory)) {
    result = 2034;
  }
  bool attrs = (g_run.options & kCopyDirAttributes) != 0;
  // Applies to directories just made and to those already there; a failure here counts as an error
  // although the directory itself exists.
  if (!result && attrs && fs_set_attributes(dir.c_str(), dos_from_flags(e.flags, false)) != 0)
    result = 2013;
  if (result) {
    report_dir_update(line + result_suffix(result));
    g_step.error = true;
  } else if (created) {
    report_dir_update(line + text_str(attrs ? 2241 : 2242));
  } else if (attrs) {
    // An existing directory whose attributes were not to be set keeps its plain line, since
    // nothing was done to it.
    report_dir_update(line + text_str(2243));
  }
  g_run.last_result = result;
}

void leave_record(const std::string& plain, int32_t pane_i) {
  const std::string line = plain + text_str(3666);
  report_closing_line(line);
  g_run.last_result = 0;
  if (!moving()) return;
  // On leaving, walk_path is already the parent, so the name is added here, whereas enter_record
  // uses walk_path alone.
  std::string dir = path_with(g_run.source_root, walk_path(), plain);
  // Removal works only on an empty directory. A file the user skipped keeps it from going, which
  // gives 2253 and, as an error, ends the move.
  if (fs_remove_dir(dir.c_str()) != 0) {
    report_closing_update(line + text_str(2253));
    g_step.error = true;
    g_run.last_result = 2253;
  } else if (pane_i >= 0) {
    pane_remove_entry(source_pane(), pane_i, false);
  }
}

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
  int32_t pane_i = walk_pane_index();
  switch (e.flags & 0xD0) {
    case kRecordEnter: enter_record(e, plain, pane_i); break;
    case kRecordLeave: leave_record(plain, pane_i); break;
    default: file_record(e, padded, plain, pane_i); break;
  }
  report_set_item(std::string(12, ' '));
  if (!g_step.error) {
    next_step();
  } else if (moving()) {
    end_finished();  // the first failure ends a move
  } else if (g_run.last_result == 3670 || g_run.last_result == 2026 || g_run.last_result == 2002) {
    end_finished();
  } else if (ask_continue(text(2255))) {
    next_step();
  } else {
    end_finished();
  }
}

// Declared ahead for copy_command; the definition follows where the unnamed namespace is opened
// again.
void single_copy();

}  // namespace

// The walk form of copy and move; the option dialog's answer decides.
void start_copy_or_move(bool move) {
  register_step(kStepCopyFirst, first_step);
  register_step(kStepCopyNext, record_step);
  // The flag outlives the run, so the hook is added once however many copies are started.
  if (!g_run.hooked) {
    add_close_hook(release_buffer);
    g_run.hooked = true;
  }
  if (require_selection() || require_target_path() || require_distinct_paths()) return;
  take_cancel();
  if (open_report_window(move ? 3682 : 3680)) return;
  // The non-throwing form gives null when memory is short, which is reported as 2012 after the
  // window is closed.
  g_run.buffer.reset(new (std::nothrow) char[kCopyBufferSize]);
  if (!g_run.buffer) {
    close_report_window();
    show_error(2012);
    return;
  }
  // A move is told whether both panes are on the same drive, since a rename can only work within
  // one. An answer of 0 means cancelled.
  int options = move ? ask_move_mode(source_pane().drive == target_pane().drive) : ask_copy_mode();
  if (!options) {
    close_report_window();
    return;
  }
  g_run.options = options;
  g_run.last_result = 0;
  g_run.source_root = pane_dir_text(source_pane());
  g_run.target_root = pane_dir_text(target_pane());
  // The Target pane is updated entry by entry as the copies are made, without sorting or
  // reading the new entries' dates: its drive is re-read when the report window closes.
  g_changed_drive = target_pane().drive;
  schedule_step(kStepCopyFirst);
}

void copy_command(int) {
  if (single_entry_mode(setting(file_command_settings().from_cursor))) {
    single_copy();
    return;
  }
  start_copy_or_move(false);
}

namespace {

void single_copy() {
  CursorEntry ce;
  if (prepare_cursor_entry(ce) != 0) return;
  const std::string source = ce.full_path;
  // Keeps the backslash of a root: for "C:\A.TXT" with length 2 it takes three characters, "C:\";
  // for "C:\DOCS\A.TXT" with length 7 it takes "C:\DOCS".
  const std::string source_dir = source.substr(0, size_t(ce.dir_length) > 2 ? size_t(ce.dir_length) : 3);
  char n[9] = {0}, x[4] = {0};
  split_name_ext(ce.file_name.c_str(), n, x);
  const std::string prompt = text_with(2240, ce.file_name);
  bool first = true, into_source = true, overwrite = false;
  std::string target, name;
  for (;;) {
    // Only the first dialog offers the source directory as destination. Later rounds follow a name
    // already taken in the Target pane and ask for the name alone.
    if (first) {
      if (!ask_single_copy_name(prompt.c_str(), n, x, &into_source)) return;
    } else {
      if (!ask_name(prompt.c_str(), n, x)) return;
      into_source = false;
    }
    first = false;
    name = n;
    if (x[0]) name += std::string(".") + x;
    if (into_source) {
      target = path_with(source_dir, name);
    } else {
      // The Target pane is checked only when it is the destination, so a copy beside the source
      // works without one.
      if (require_target_path() || require_distinct_paths()) return;
      target = path_with(pane_dir_text(target_pane()), name);
    }
    overwrite = false;
    if (fs_exists(target.c_str()) != 0) break;
    // Within the source directory nothing is ever replaced: a taken name, the file's own included,
    // ends the command with 2029.
    if (into_source) {
      info_box(2029, true);
      return;
    }
    int a = ask_replace_or_rename(text_with(2257, name).c_str());
    if (a == 1) {
      overwrite = true;
      break;
    }
    // Answer 3 goes round again for another name; anything but 1 or 3 gives up without copying.
    if (a != 3) return;
  }
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  CopyFileJob job;
  job.source = source;
  job.target = target;
  job.time = dos_time_from_entry(ce.fresh.time);
  job.date = dos_date_from_entry(ce.fresh.date);
  job.attr = dos_from_flags(ce.fresh.flags, false);
  job.overwrite = overwrite;
  job.single = true;
  CopyFileResult res;
  int r = copy_one_file(job, res);
  if (r == kCopyTargetExists) r = 2022;  // made meanwhile by someone else
  if (b) b->set_wait_cursor(false);
  if (r) {
    info_box(r, true);
    return;
  }
  DirEntry t = entry_named(ce.fresh, name);
  t.flags = static_cast<uint8_t>((t.flags & ~0x0F) | (flags_from_dos(res.target_attr) & 0x0F));
  // The entry goes to the pane that received the copy, under its new name and with the attributes
  // the copy really has.
  note_entry(into_source ? source_pane() : target_pane(), t, true);
}

}  // namespace

}  // namespace kv
