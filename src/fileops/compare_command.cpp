// Compare over the walk of the selection (steps 1031 and 1032): contents, attributes, date
// and time against the same names in the Target pane's tree, against names the user types,
// or against one reference file among the selected ones; and the single-entry compare.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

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
#include "services/messages.h"

namespace kv {

namespace {

// Checks the selected entries of the Source pane against their counterparts, one walk record per
// step. compare_command gathers the options and both root paths into the single CompareRun, and
// only then schedules first_step, which builds the walk, rewinds it and hands over to record_step.
// record_step reschedules itself until the walk ends, the user cancels or a result stops the run.
// compare_files does the checking of one file for both the stepped form and single_compare; it
// returns 0 or the number of the message that names the first mismatch, and the callers turn that
// number into report text or a box.
enum : int {
  kCmpValid = 0x0001,
  kCmpData = 0x0002,
  kCmpAttributes = 0x0004,
  kCmpDate = 0x0008,
  kCmpSameFiles = 0x0010,
  kCmpDirs = 0x0020,
  kCmpFilesAndDirs = 0x0040,
  kCmpReference = 0x0080,
  kCmpTyped = 0x0100,
  kCmpChecks = kCmpData | kCmpAttributes | kCmpDate,
};

// kModeFirst stands for five consecutive ids, 804 to 808, so radio i is addressed as kModeFirst +
// i and none of those ids may be given to another control.
enum : int {
  kBoxData = 801, kBoxAttr = 802, kBoxDate = 803, kModeFirst = 804,  // five radios
  kRefList = 811,
  kOneText = 821, kOneData = 822, kOneAttr = 823, kOneDate = 824,
  kDiffLine1 = 831, kDiffLine2 = 832, kDiffNextFile = 833, kDiffNextByte = 834,
};

// The position here is the radio's position in the dialog: OptionsProc pairs kModes[i] with
// control kModeFirst + i when presetting and when reading, so a reordering changes what each radio
// means.
constexpr int kModes[5] = {kCmpSameFiles, kCmpDirs, kCmpFilesAndDirs, kCmpReference, kCmpTyped};
// Walk records also keep their record kind in the flags byte, and pane entries their selection
// mark; unmasked, those bits would make equal files look different.
constexpr uint8_t kAttrBits = kFlagArchive | kFlagHidden | kFlagReadOnly | kFlagSystem;

// Ends with 0 on cancel, otherwise with kCmpValid plus the chosen bits, so accepting with nothing
// checked still differs from cancelling. Contents and date with files and directories gives 0x01 +
// 0x02 + 0x08 + 0x40 = 0x4B.
class OptionsProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    for (int id : {kBoxData, kBoxAttr, kBoxDate}) h.set_check(id, true);
    for (int i = 0; i < 5; ++i) h.set_check(kModeFirst + i, kModes[i] == kCmpFilesAndDirs);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) h.end(0);
    if (id != 1) return;
    int r = kCmpValid;
    if (h.checked(kBoxData)) r |= kCmpData;
    if (h.checked(kBoxAttr)) r |= kCmpAttributes;
    if (h.checked(kBoxDate)) r |= kCmpDate;
    for (int i = 0; i < 5; ++i)
      if (h.checked(kModeFirst + i)) r |= kModes[i];
    h.end(r);
  }
};

// The selected row number indexes names_ directly, so the list has to keep the names in the order
// they were added.
class ReferenceProc : public ui::DialogProc {
 public:
  explicit ReferenceProc(std::vector<std::string> names) : names_(std::move(names)) {}
  void init(ui::DialogHost& h) override {
    h.list_clear(kRefList);
    for (const std::string& n : names_) h.list_add(kRefList, n);
    // A list that did not take each name would leave names missing from the choice, so the dialog
    // ends at once with -2, which prepare turns into message 2039.
    if (h.list_count(kRefList) != int(names_.size())) {
      h.end(-2);
      return;
    }
    h.list_select(kRefList, 0);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) h.end(0);
    if (id != 1) return;
    const int i = h.list_selection(kRefList);
    // No valid selection gives an empty name, which prepare refuses with 2038 instead of starting
    // a run without a reference.
    chosen = i >= 0 && i < int(names_.size()) ? names_[size_t(i)] : std::string();
    h.end(1);
  }
  std::string chosen;

 private:
  std::vector<std::string> names_;
};

// Answers with the same check bits as OptionsProc, but no mode bit, so the result can go straight
// to compare_files as its checks.
class OneFileProc : public ui::DialogProc {
 public:
  explicit OneFileProc(std::string name) : name_(std::move(name)) {}
  void init(ui::DialogHost& h) override {
    h.set_text(kOneText, text_with(2190, name_));
    for (int id : {kOneData, kOneAttr, kOneDate}) h.set_check(id, true);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) h.end(0);
    if (id != 1) return;
    int r = kCmpValid;
    if (h.checked(kOneData)) r |= kCmpData;
    if (h.checked(kOneAttr)) r |= kCmpAttributes;
    if (h.checked(kOneDate)) r |= kCmpDate;
    h.end(r);
  }

 private:
  std::string name_;
};

// COMPARE4: "&Fichier suivant" 0, "&Recherche suivante" 1 (when offered), "Annuler" 2.
class DifferenceProc : public ui::DialogProc {
 public:
  DifferenceProc(std::string l1, std::string l2, bool next_byte)
      : l1_(std::move(l1)), l2_(std::move(l2)), next_byte_(next_byte) {}
  void init(ui::DialogHost& h) override {
    h.set_text(kDiffLine1, l1_);
    h.set_text(kDiffLine2, l2_);
    h.enable(kDiffNextByte, next_byte_);
  }
  // The next-byte command is honoured only while its button is enabled; where it was not offered,
  // ask_difference therefore cannot return 1.
  void command(ui::DialogHost& h, int id, int) override {
    if (id == kDiffNextFile) h.end(10);
    else if (id == kDiffNextByte && h.enabled(kDiffNextByte)) h.end(11);
    else if (id == 2) h.end(12);
  }

 private:
  std::string l1_, l2_;
  bool next_byte_;
};

// Whatever is not one of the two known answers, a dialog that failed to run included, counts as
// cancel (2).
int ask_difference(const std::string& l1, const std::string& l2, bool next_byte) {
  DifferenceProc p(l1, l2, next_byte);
  const int r = run_dialog("COMPARE4", p);
  return r == 10 ? 0 : r == 11 ? 1 : 2;
}

// Lives across the steps of a run. The reference is written only in reference mode and otherwise
// keeps its earlier value, so it may be read only when kCmpReference is set.
struct CompareRun {
  int options = 0;
  std::string source_root, target_root;
  std::string reference;  // mode "Fichiers sélectionnés": the reference file's name
};
CompareRun& run() {
  static CompareRun r;
  return r;
}
bool opt(int bit) { return (run().options & bit) != 0; }
// False in directories-only mode, and also when no check is chosen: options 0x41 list the files
// without comparing them while the directories are still tested.
bool files_compared() { return !opt(kCmpDirs) && (run().options & kCmpChecks) != 0; }
bool dirs_tested() { return opt(kCmpDirs) || opt(kCmpFilesAndDirs); }

// The entry of a path as its directory lists it; false when there is none.
bool find_entry(const std::string& path, DirEntry& e) {
  FindRecord fr{};
  return fs_find_first(path.c_str(), 0x37, &fr) == 0 && entry_from_find(fr, e) == 0;
}

// Contents (through `hooks` unless quiet), then date and time, then attributes.
int compare_files(const std::string& src, const DirEntry& se, const std::string& other, int checks,
                  bool quiet, bool size_first) {
  // Presence and kind come first because the later checks rely on oe. The first mismatch ends the
  // function, so a result never says whether further differences exist.
  DirEntry oe{};
  if (!find_entry(other, oe)) return 2032;
  if (entry_is_dir(oe)) return 2034;
  // The walk asks for this test, and it then applies whatever checks are chosen: files of 100 and
  // 120 bytes give 2195 even when only the date is compared. The single form skips it.
  if (size_first && entry_size(oe) != entry_size(se)) return 2195;
  if (checks & kCmpData) {
    CompareHooks hooks;
    hooks.difference = [](uint64_t off, uint8_t a, uint8_t b, void*) {
      return ask_difference(text_str(2196), difference_text(off, a, b), true);
    };
    hooks.poll_cancel = [](void*) { return poll_cancel(); };
    // In quiet mode no hooks are passed, so no difference dialog can come up. A nonzero result
    // leaves here, before dates and attributes are looked at.
    if (int r = byte_compare(src.c_str(), other.c_str(), quiet, nullptr, quiet ? nullptr : &hooks)) return r;
  }
  // Date and attributes share the result 2198, so a caller cannot tell which of the two differed.
  if ((checks & kCmpDate) && (oe.time != se.time || oe.date != se.date)) return 2198;
  if ((checks & kCmpAttributes) && (oe.flags & kAttrBits) != (se.flags & kAttrBits)) return 2198;
  return 0;
}

// A path through record_step must finish either here or in one of the end functions; otherwise the
// run would neither go on nor close.
void next_step() {
  schedule_step(kStepCompareNext);
  g_step.keep_stepping = true;
}

// Reference mode has no target tree: the header names the reference file instead, and the walk is
// built with its first argument false.
void first_step() {
  const bool reference = opt(kCmpReference);
  report_source_header();
  if (reference) report_set_target(text_with(2187, run().reference));
  else report_target_header();
  // A failed build is only noted in the report; it is walk_aborted that decides whether the run
  // stops here.
  if (build_walk(!reference, kWalkSelected, false) != 0) {
    report_text(2071);
    report_rule(6);
  }
  if (walk_aborted()) {
    end_abort();
    return;
  }
  report_walk_counts(true);
  if (reference) report_directories_note(2183);
  report_rule(5);
  rewind_walk();
  next_step();
}

// Returns nothing: a mismatch travels to record_step in g_step.arg2, which record_step clears
// before each dispatch.
void directory_record(const std::string& plain) {
  const std::string line = plain + text_str(3666);
  if (!dirs_tested()) {
    report_dir_line(line);
    return;
  }
  report_dir_line(line + text_str(opt(kCmpAttributes) ? 2176 : 2177));
  report_set_item(plain);
  const std::string other = path_with(run().target_root, walk_path());
  DirEntry oe{}, se{};
  // The order matters: the attributes are compared only once the other path is known to exist and
  // to be a directory, and both sides are then read from disk.
  int r = 0;
  if (!find_entry(other, oe)) r = 2035;
  else if (!entry_is_dir(oe)) r = 2034;
  else if (opt(kCmpAttributes) && find_entry(path_with(run().source_root, walk_path()), se) &&
           (oe.flags & kAttrBits) != (se.flags & kAttrBits))
    r = 2197;
  report_dir_update(line + "..." + text_str(r ? r : 2178));
  if (r) {
    g_step.error = true;
    g_step.arg2 = uint32_t(r);
  }
}

// The result of one file; 0 when it was not compared or was found the same.
int file_record(const DirEntry& e, const std::string& padded, const std::string& plain) {
  const std::string src = path_with(run().source_root, walk_path(), plain);
  report_set_item(plain);
  std::string other, typed, head = padded;
  // A value set before compare_files is called means that the name dialog gave no usable name; the
  // comparison is then skipped and this value is reported.
  int r = 0;
  if (opt(kCmpReference)) {
    // The reference is itself among the selected files, so it is listed as such and returns 0
    // instead of being compared with itself.
    if (plain == run().reference) {
      report_entry_line(padded + text_str(2188));
      return 0;
    }
    other = path_with(run().source_root, walk_path(), run().reference);
  } else if (opt(kCmpTyped)) {
    report_entry_line(padded + text_str(2191));
    // Room for an 8.3 name with terminators. The dot is added back only when there is an
    // extension: "NOTES" and "TXT" give "NOTES.TXT", "NOTES" alone stays "NOTES".
    char name[9] = {0}, ext[4] = {0};
    snprintf(name, sizeof name, "%s", e.name);
    snprintf(ext, sizeof ext, "%s", e.ext);
    const int a = ask_name(text_with(2189, plain).c_str(), name, ext);
    if (a == 1) {
      typed = ext[0] ? std::string(name) + "." + ext : std::string(name);
      other = path_with(run().target_root, walk_path(), typed);
      report_entry_update(padded + text_with(2192, typed));
    } else {
      r = a == 0 ? 3670 : 2002;
    }
  } else {
    other = path_with(run().target_root, walk_path(), plain);
  }
  if (!opt(kCmpTyped)) report_entry_line(padded + text_str(files_compared() ? 2179 : 2180));
  if (!files_compared()) return 0;
  // The option word doubles as the checks argument, since compare_files tests only the check bits
  // in it.
  if (!r) r = compare_files(src, e, other, run().options, false, true);
  if (r) report_entry_update(padded + "..." + text_str(r == 3670 ? 2181 : r));
  else if (opt(kCmpTyped)) report_entry_update(padded + text_with(2193, typed) + text_str(2182));
  else report_entry_update(padded + text_str(2182));
  return r;
}

// Handles one record per call. The cancel request is taken before the next record is fetched, so a
// cancelled run does not start on another entry.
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
  int r = 0;
  if (!report_skipped(e, padded, plain, false)) {
    // Cleared so that a result left by an earlier directory is not read again, above all in
    // reference mode, where directory_record is not called.
    g_step.arg2 = 0;
    switch (e.flags & 0xD0) {
      case kRecordEnter:
        if (!opt(kCmpReference)) directory_record(plain);
        r = int(g_step.arg2);
        break;
      case kRecordLeave:
        if (!opt(kCmpReference)) report_closing_line(plain + text_str(3666));
        break;
      default: r = file_record(e, padded, plain); break;
    }
  }
  report_set_item(std::string(12, ' '));
  g_step.error = false;
  if (!r || r == 2196) {
    next_step();  // differences passed over in the difference dialog: go on
    return;
  }
  // These mismatches let the user go on with the next file. Results outside the list, such as 2034
  // or the cancelled name dialog's 3670, end the run without a question.
  if (r == 2195 || r == 2032 || r == 2197 || r == 2198) {
    if (ask_difference(text_str(r), "", false) == 0) {
      next_step();
      return;
    }
  }
  end_cancelled();
}

// The names of the selected files (not directories) of the Source pane.
std::vector<std::string> selected_files() {
  // Collects the plain form from record_names, the same form file_record compares with the stored
  // reference; padded names would not match there.
  std::vector<std::string> v;
  const Pane& p = source_pane();
  for (int i = 0; i < p.count; ++i) {
    const DirEntry& e = p.entries[size_t(i)];
    if (entry_is_blank(e) || entry_is_dir(e) || !(e.flags & kFlagSelected)) continue;
    std::string padded, plain;
    record_names(e, padded, plain);
    v.push_back(plain);
  }
  return v;
}

// Returns 0 to go on, a positive message number for the caller to show, or -1 when the user
// cancelled or a requirement was not met. It takes the options as a parameter because they are not
// yet stored in the run.
int prepare(int o) {
  // Without checks a run makes sense only if directories are tested: 0x41 passes, 0x11 (same
  // files, no check) is refused with 2036.
  if (!(o & kCmpChecks) && !(o & (kCmpDirs | kCmpFilesAndDirs))) return 2036;
  if (o & kCmpReference) {
    const std::vector<std::string> names = selected_files();
    if (names.size() < 2) return 2037;
    ReferenceProc p(names);
    const int r = run_dialog("COMPARE2", p);
    if (r == -2) return 2039;
    if (r != 1) return -1;
    if (p.chosen.empty()) return 2038;
    run().reference = p.chosen;
    return 0;
  }
  // Reached only outside reference mode, which returns above and so needs no Target path.
  if (require_target_path() || require_distinct_paths()) return -1;
  return 0;
}

void single_compare() {
  if (require_target_path() || require_distinct_paths()) return;
  CursorEntry ce;
  if (prepare_cursor_entry(ce) != 0) return;
  OneFileProc p(ce.file_name);
  const int o = run_dialog("COMPARE3", p);
  if (o <= 0) return;
  if (!(o & kCmpChecks)) {
    show_error(2036);
    return;
  }
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  const std::string other = path_with(pane_dir_text(target_pane()), ce.file_name);
  // Quiet and without the early size test: the user gets one final message instead of a dialog at
  // each difference.
  const int r = compare_files(ce.full_path, ce.fresh, other, o, true, false);
  if (b) b->set_wait_cursor(false);
  info_box(r ? r : 2194, true);
}

}  // namespace

void compare_command(int) {
  register_step(kStepCompareFirst, first_step);
  register_step(kStepCompareNext, record_step);
  if (single_entry_mode(setting(file_command_settings().from_cursor))) {
    single_compare();
    return;
  }
  if (require_selection()) return;
  // Drops a cancel request left from before; record_step would otherwise take it as a cancel of
  // the new run.
  take_cancel();
  // From here on, each early return has to close the report window again.
  if (open_report_window(3683)) return;
  OptionsProc p;
  const int o = run_dialog("COMPARE", p);
  if (o <= 0) {
    close_report_window();
    return;
  }
  run().source_root = pane_dir_text(source_pane());
  run().target_root = pane_dir_text(target_pane());
  if (int r = prepare(o)) {
    if (r > 0) show_error(r);
    close_report_window();
    return;
  }
  // Stored only after prepare has agreed, and before the first step is scheduled, because the
  // steps read the options through opt.
  run().options = o;
  schedule_step(kStepCompareFirst);
}

}  // namespace kv
