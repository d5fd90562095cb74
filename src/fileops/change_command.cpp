// Attributes, rename and date over the walk of the selection (steps 1033 and 1034, one step
// function told apart by the option bits) and their single-entry forms. Directories are
// changed at their end record, after their contents, so that a renamed directory never
// invalidates the paths of the entries inside it.
#include <string>

#include "fileops/change_dialogs.h"
#include "fileops/copy_commands.h"
#include "fileops/copy_support.h"
#include "fileops/driver.h"
#include "fileops/entry_date.h"
#include "fileops/fileops_commands.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_internal.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

namespace {

// The four attributes this command may change. The other bits of an entry's flags, such as those
// that tell its kind, are masked out and kept.
constexpr uint8_t kAttrBits = kFlagArchive | kFlagHidden | kFlagReadOnly | kFlagSystem;

// What one command hands to its steps. The steps take no arguments, so the choices made in the
// dialogs wait here between them.
struct ChangeRun {
  int options = 0;
  std::string source_root;
  DateFields global_date;   // the global date mode's choice
  EntryQuestion question;
};
ChangeRun& run() {
  static ChangeRun r;
  return r;
}

bool opt(int bit) { return (run().options & bit) != 0; }
// Rename has no global form: it asks for each entry, and so needs the question window just as the
// individual modes do.
bool individual() { return opt(kChangeRename) || opt(kChangeIndividual); }

void next_step() {
  schedule_step(kStepChangeNext);
  g_step.keep_stepping = true;
}

void first_step() {
  const bool recurse = opt(kChangeSubtrees);
  report_source_header();
  if (recurse) report_filter_line();
  // A failed build is reported but does not end the command by itself; walk_aborted() below
  // decides that.
  if (build_walk(recurse, kWalkSelectedFilter, opt(kChangeDirsToo)) != 0) {
    report_text(2071);
    report_rule(6);
  }
  if (walk_aborted()) {
    end_abort();
    return;
  }
  report_walk_counts(recurse);
  if (!recurse && !opt(kChangeDirsToo)) report_directories_note(2213);
  report_rule(5);
  rewind_walk();
  if (opt(kChangeRename)) {
    // For a source of C:\WORK this moves to C:\, because DOS does not rename a directory that is
    // the current one, and the root is not an entry that could be renamed.
    const std::string root = run().source_root.substr(0, 2) + "\\";
    if (fs_change_dir(root.c_str()) != 0) {
      end_abort();
      return;
    }
  }
  next_step();
}

// The entry's flags as the disk has them now (the walk record's when it cannot be read).
uint8_t current_flags(const std::string& path, uint8_t listed) {
  uint8_t attr = 0;
  if (fs_get_attributes(path.c_str(), &attr) != 0) return listed;
  // Only the four attributes come from the disk; the remaining bits stay as the walk listed them.
  return uint8_t((listed & ~kAttrBits) | (flags_from_dos(attr) & kAttrBits));
}

int set_flags(const std::string& path, uint8_t flags, bool dir) {
  return fs_set_attributes(path.c_str(), dos_from_flags(uint8_t(flags & kAttrBits), dir));
}

// Sets the date and time of a file the way DOS does it, through a handle opened for reading;
// 0, or 2230 (attributes or opening) / 2232 (the date itself).
int set_date(const std::string& path, const DateFields& d) {
  uint8_t attr = 0;
  // Writing the attributes back unchanged alters nothing, but an entry that refuses it is reported
  // as 2230 before it is opened.
  if (fs_get_attributes(path.c_str(), &attr) != 0 || fs_set_attributes(path.c_str(), attr) != 0) return 2230;
  const int h = fs_open_read(path.c_str());
  if (h == -1) return 2230;
  int r = fs_set_file_time(h, dos_time_of(d), dos_date_of(d)) != 0 ? 2232 : 0;
  // A failing close counts as a failed date, unless an earlier error is already held in r.
  if (fs_close(h) != 0 && !r) r = 2232;
  return r;
}

// The pane entry of the record, changed by `fn`, when the record has one.
template <class Fn>
void update_pane(int32_t pane_i, Fn fn) {
  if (pane_i < 0) return;
  DirEntry e;
  if (pane_get_entry(source_pane(), pane_i, &e) != 0) return;
  fn(e);
  pane_put_entry(source_pane(), pane_i, e);
}

// What happens to one processed entry: the text after the line's head, and whether it
// failed. `head` is the padded name or the name + " (Dir)".
struct Outcome {
  std::string suffix;
  // Only zero or nonzero matters to entry_record: nonzero raises the step's error flag, and
  // record_step then ends the command. A skipped or unchanged entry gives 0 and the walk goes on.
  int result = 0;
};

// The new flags come from the question or from the options of the global mode. They are written to
// disk first, and the pane follows only when that succeeded.
Outcome change_attributes(const std::string& path, const std::string& shown, DirEntry& e, bool dir,
                          int32_t pane_i) {
  const uint8_t before = current_flags(path, e.flags);
  uint8_t after = before;
  const std::string old_letters = attribute_letters(before);
  if (opt(kChangeIndividual)) {
    // The current flags go in as the proposal, and after holds the user's choice only when the
    // answer is kTake.
    const int a = run().question.attributes(text_with(2220, shown), text_str(2221) + old_letters, after);
    if (a == EntryQuestion::kSkip) return {text_str(2233), 0};
    // Cancelled and closed are treated alike: both end the command through a nonzero result.
    if (a != EntryQuestion::kTake) return {text_str(2234), 3670};
  } else {
    after = attributes_after(before, run().options);
  }
  // The update rewrites everything behind the head of the line, so the old letters have to be
  // repeated in front of the new ones.
  const std::string kept = text_str(2217) + old_letters;
  if ((after & kAttrBits) == (before & kAttrBits)) return {text_str(2223), 0};
  if (set_flags(path, after, dir) != 0) return {text_str(2224), 2013};
  update_pane(pane_i, [&](DirEntry& pe) { pe.flags = uint8_t((pe.flags & ~kAttrBits) | (after & kAttrBits)); });
  return {kept + text_str(2225) + attribute_letters(after), 0};
}

// Asks for the new name, renames within the same directory and then gives the pane entry its new
// name. A name left as it was is reported without touching the disk.
Outcome change_name(const std::string& path, const std::string& shown, const DirEntry& e, int32_t pane_i) {
  std::string name = e.name, ext = e.ext;
  const int a = run().question.name(text_with(2222, shown), name, ext);
  if (a == EntryQuestion::kSkip) return {text_str(2233), 0};
  if (a != EntryQuestion::kTake) return {text_str(2234), 3670};
  if (name == e.name && ext == e.ext) return {text_str(2226), 0};
  // The dot is added only with an extension: README alone stays README, while A and TXT give
  // A.TXT.
  const std::string plain = ext.empty() ? name : name + "." + ext;
  const std::string to = path.substr(0, path.rfind('\\') + 1) + plain;
  // The DOS rename never replaces: an entry of the new name stays as it is.
  if (fs_rename(path.c_str(), to.c_str()) != 0) return {text_str(2227), 2021};
  update_pane(pane_i, [&](DirEntry& pe) { pe = entry_named(pe, plain); });
  return {text_with(2228, plain), 0};
}

// The global mode uses the one date chosen before the walk; the individual mode replaces it with a
// proposal per entry, which the user can alter.
Outcome change_date(const std::string& path, const std::string& plain, const DirEntry& e, int32_t pane_i) {
  DateFields d = run().global_date;
  if (opt(kChangeIndividual)) {
    const DateFields own = fields_from_entry(e.time, e.date);
    // The entry's own date wins over the next day, and the system date is what remains when
    // neither option is set.
    d = opt(kDateOwn) ? own : opt(kDateNextDay) ? start_of_next_day(own) : system_date_fields();
    // An entry's stored date can be invalid, so it is replaced by default fields before the
    // question shows it.
    if (!date_fields_valid(d)) {
      if (ui::Backend* b = ui::backend()) b->beep();
      d = DateFields{};
    }
    const int a = run().question.date(text_with(2235, plain), d);
    if (a == EntryQuestion::kSkip) return {text_str(2233), 0};
    if (a != EntryQuestion::kTake) return {text_str(2234), 3670};
  }
  // Brought into the entry's own format first, so that the comparison sees what would be stored
  // and an unchanged date costs no disk access.
  const uint16_t time = entry_time_from_dos(dos_time_of(d));
  const uint16_t date = entry_date_from_dos(dos_date_of(d));
  if (time == e.time && date == e.date) return {text_str(2229), 0};
  const int r = set_date(path, d);
  // The line shows which part failed, 2230 or 2232, while the result is 2024 for both.
  if (r) return {text_str(r), 2024};
  update_pane(pane_i, [&](DirEntry& pe) {
    pe.time = time;
    pe.date = date;
  });
  return {text_str(2231), 0};
}

// Writes the entry's line, makes the change, then rewrites the line with the outcome, so the entry
// is already visible in the report while a question waits. Directories that are not to be changed
// are only listed.
void entry_record(DirEntry& e, const std::string& padded, const std::string& plain, int32_t pane_i) {
  const bool dir = entry_is_dir(e);
  const bool processed = !dir || opt(kChangeDirsToo);
  const std::string head = dir ? plain + text_str(3666) : padded;
  // With subtrees, a directory is handled at its end record, after its contents, and so uses the
  // closing form of the report line.
  const bool closing = dir && opt(kChangeSubtrees);
  auto line = [&](const std::string& t) { closing ? report_closing_line(t) : report_entry_line(t); };
  auto update = [&](const std::string& t) { closing ? report_closing_update(t) : report_entry_update(t); };
  if (!processed) {
    line(head);
    return;
  }
  const std::string path = path_with(run().source_root, walk_path(), plain);
  const std::string shown = dir ? plain + text_str(3666) : plain;
  Outcome o;
  // Attributes, then rename, otherwise date: EntryQuestion::open picks its dialog in the same
  // order, and the two must agree.
  if (opt(kChangeAttributes)) {
    line(head + text_str(2217) + attribute_letters(current_flags(path, e.flags)));
    report_set_item(plain);
    o = change_attributes(path, shown, e, dir, pane_i);
  } else if (opt(kChangeRename)) {
    line(head + text_str(2218));
    report_set_item(plain);
    o = change_name(path, shown, e, pane_i);
  } else {
    line(head + text_str(2219));
    report_set_item(plain);
    o = change_date(path, plain, e, pane_i);
  }
  update(head + o.suffix);
  if (o.result) g_step.error = true;
}

// Handles one record of the walk and then schedules itself again through next_step(), or ends the
// command. A question window that has been closed counts as a cancel.
void record_step() {
  if (take_cancel() || (individual() && !run().question.is_open())) {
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
    const int32_t pane_i = walk_pane_index();
    // Entering a directory only prints its line; the change waits for the end record, so the paths
    // of its contents stay valid until then.
    if ((e.flags & 0xD0) == kRecordEnter) {
      if (opt(kChangeSubtrees)) report_dir_line(plain + text_str(3666));
    } else {
      entry_record(e, padded, plain, pane_i);
    }
  }
  // Twelve blanks, the length of an 8.3 name with its dot, overwrite the last item.
  report_set_item(std::string(12, ' '));
  if (take_cancel()) end_cancelled();  // Esc on the report while a question waited
  else if (g_step.error) end_finished();  // the first failure or abandon ends the command
  else next_step();
}

void register_steps() {
  register_step(kStepChangeFirst, first_step);
  register_step(kStepChangeNext, record_step);
}

// Opens the individual question, or closes the report window when it cannot be had.
bool open_question() {
  if (!individual()) return true;
  if (!run().question.open(run().options)) {
    close_report_window();
    return false;
  }
  set_command_modeless(run().question.id());
  return true;
}

void start(int options) {
  // Set before open_question(), which reads them to learn whether a question is needed and which
  // one.
  run().options = options;
  // Taken once, so that all steps build their paths from the same directory.
  run().source_root = pane_dir_text(source_pane());
  if (!open_question()) return;
  schedule_step(kStepChangeFirst);
}

void busy(bool on) {
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(on);
}

// The cursor entry in the pane, repainted with its counts.
void show_cursor_entry(const CursorEntry& ce, const DirEntry& e) {
  pane_put_entry(source_pane(), ce.pane_index, e);
  pane_recount(source_pane());
  pane_detail::repaint(source_pane());
}

void single_attributes() {
  CursorEntry ce;
  if (prepare_cursor_entry(ce) != 0) return;
  uint8_t flags = ce.fresh.flags;
  if (!ask_attributes_single(ce.file_name, flags)) return;
  busy(true);
  const int r = set_flags(ce.full_path, flags, false);
  busy(false);
  if (r) {
    info_box(2013, true);
    return;
  }
  DirEntry e = ce.fresh;
  // The pane entry gets just the four attributes from the dialog; its other bits come from the
  // fresh entry.
  e.flags = uint8_t((e.flags & ~kAttrBits) | (flags & kAttrBits));
  show_cursor_entry(ce, e);
}

void single_rename() {
  CursorEntry ce;
  if (prepare_cursor_entry(ce) != 0) return;
  std::string name = ce.fresh.name, ext = ce.fresh.ext;
  if (!ask_name_single(ce.file_name, name, ext)) return;
  // An unchanged name ends here, without a rename or a repaint.
  if (name == ce.fresh.name && ext == ce.fresh.ext) return;
  const std::string plain = ext.empty() ? name : name + "." + ext;
  const std::string to = ce.full_path.substr(0, size_t(ce.dir_length) + 1) + plain;
  if (fs_rename(ce.full_path.c_str(), to.c_str()) != 0) {
    info_box(2021, true);
    return;
  }
  show_cursor_entry(ce, entry_named(ce.fresh, plain));
}

void single_date() {
  CursorEntry ce;
  if (prepare_cursor_entry(ce) != 0) return;
  DateFields d = fields_from_entry(ce.fresh.time, ce.fresh.date);
  if (!ask_date_single(text_with(2211, ce.file_name), d)) return;
  busy(true);
  const int r = set_date(ce.full_path, d);
  busy(false);
  if (r) {
    info_box(2024, true);
    return;
  }
  DirEntry e = ce.fresh;
  // The pane gets the date after its trip through the DOS format, as it does in change_date.
  e.time = entry_time_from_dos(dos_time_of(d));
  e.date = entry_date_from_dos(dos_date_of(d));
  show_cursor_entry(ce, e);
}

bool from_cursor() { return single_entry_mode(setting(file_command_settings().from_cursor)); }

}  // namespace

void attributes_command(int) {
  register_steps();
  if (from_cursor()) {
    single_attributes();
    return;
  }
  if (require_selection()) return;
  take_cancel();
  if (open_report_window(3686)) return;
  int o = ask_attribute_mode();
  // Only the global mode needs the second dialog. Cancelling it sets o to 0, so both dialogs leave
  // through the same exit below.
  if (o && !(o & kChangeIndividual)) {
    const int choice = ask_attribute_choice();
    o = choice ? o | choice : 0;
  }
  if (!o) {
    close_report_window();
    return;
  }
  start(o | kChangeAttributes);
}

void rename_command(int) {
  register_steps();
  if (from_cursor()) {
    single_rename();
    return;
  }
  if (require_selection()) return;
  take_cancel();
  if (open_report_window(3685)) return;
  int o = kChangeValid | kChangeRename;
  // The question about directories comes up only when some are selected; otherwise neither
  // subtrees nor directories are added to the options.
  if (source_pane().selected_dirs > 0) {
    const int d = ask_rename_dirs();
    if (!d) {
      close_report_window();
      return;
    }
    o |= d;
  }
  start(o);
}

void date_command(int) {
  register_steps();
  if (from_cursor()) {
    single_date();
    return;
  }
  if (require_selection()) return;
  take_cancel();
  if (open_report_window(3687)) return;
  const int m = ask_date_mode();
  if (!m) {
    close_report_window();
    return;
  }
  if (m & kChangeIndividual) {
    // Subtrees are always walked for dates, but kChangeDirsToo is not added, so entry_record lists
    // directories without dating them.
    start((m & ~kChangeValid) | kChangeDate | kChangeSubtrees);
    return;
  }
  DateFields d = system_date_fields();
  if (!ask_date_single(text_str(2212), d)) {
    close_report_window();
    return;
  }
  // Stored before start(), because change_date reads it for each file once the steps run.
  run().global_date = d;
  start(kChangeDate | kChangeSubtrees);
}

}  // namespace kv
