// Packing the selected entries of the Source pane, with their subtrees, into an archive
// series: one file or a series of parts in the target directory, or parts on floppies.
#include "packer/pack_command.h"

#include <cstring>
#include <memory>
#include <string>

#include "fileops/driver.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "packer/file_io.h"
#include "packer/series_prompts.h"
#include "packer/tree_files.h"
#include "panes/pane_model.h"
#include "platform/dialog.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv::packer {

namespace {
// Packs the chosen entries in scheduled steps, so that one step handles one entry. pack_command
// asks for the options, stores them in the PackRun behind run() and schedules the begin step. That
// step builds the walk and opens the session; the record step then packs an entry and schedules
// itself again until no entry is left or fail ends the run. The steps must have been registered,
// and the context set, before a command starts. The run is freed by the close hook.
constexpr uint16_t kStepBegin = kStepPackBegin, kStepRecord = kStepPackRecord;
constexpr int kMsgCancel = 3670, kMsgDialog = 2002;
// A file of 4 GiB or more, which no archive record can describe.
constexpr int kMsgTooLargeToPack = 4002;
// In the order of the PACK2 buttons: button 467 + i selects entry i, so 469 gives 350000 bytes.
constexpr uint32_t kPartLimits[6] = {60000, 150000, 350000, 720000, 1200000, 1400000};
const char* const kBlankItem = "            ";

enum Kind { kSingleFile = 0, kSeriesDir = 1, kSeriesFloppy = 2 };

CommandContext g_ctx;


// The parts of the run: the name box, the floppy prompts and the pane listings around the
// directory writer.
class CommandParts : public PartTarget {
 public:
  // On floppies dir is ignored and the inner writer gets the bare drive, such as "A:".
  CommandParts(int kind, std::string dir, std::string prefix, char floppy, uint32_t limit,
               bool target_is_source)
      : kind_(kind), prefix_(prefix), floppy_(floppy), limit_(limit), target_is_source_(target_is_source),
        inner_(kind == kSeriesFloppy ? std::string(1, floppy) + ":" : dir, prefix) {}
  int open_part(uint32_t n) override;
  int write_part(const uint8_t* d, std::size_t n) override { return inner_.write_part(d, n); }
  int close_part() override { return inner_.close_part(); }
  const DirPartTarget& inner() const { return inner_; }

 private:
  int floppy_ready(const std::string& name);
  int kind_;
  std::string prefix_;
  char floppy_;
  uint32_t limit_;
  bool target_is_source_;
  DirPartTarget inner_;
};

// Repeats the prompt until the disk has limit_ bytes free, and returns 0 or a message number. The
// full limit is required for each part, even one that turns out shorter.
int CommandParts::floppy_ready(const std::string& name) {
  const std::string root = std::string(1, floppy_) + ":\\";
  const std::string path = root + name;
  for (;;) {
    if (insert_disk(floppy_, text_str(2416), text_s(2417, name), text_c(2418, floppy_))) return kMsgCancel;
    FindRecord fr{};
    // 2005 needs both tests to fail: a root that fs_exists does not find still passes if the
    // search gives anything but -1.
    if (fs_exists(root.c_str()) != 0 && fs_find_first((root + "*.*").c_str(), 0x37, &fr) == -1) return 2005;
    // An old part of the same name goes before the free space is measured, so that its room counts
    // for the new one.
    if (fs_exists(path.c_str()) == 0 && fs_delete_forced(path.c_str(), true) != 0) return 2050;
    uint32_t free_bytes = 0;
    if (fs_free_bytes(floppy_, &free_bytes) != 0) return 2007;
    // With a limit of 720000, a disk with 700000 bytes free leads to the question for another
    // disk, and 720000 is just enough.
    if (free_bytes >= limit_) return 0;
    // Too little room: another disk for the same part.
    if (ask_other_disk() != 1) return kMsgCancel;
  }
}

// The order matters: the floppy is made ready before the inner writer creates the part, and the
// panes get their entry only once the creation succeeded.
int CommandParts::open_part(uint32_t n) {
  const std::string name = part_file_name(prefix_, n);
  report_set_item(name);
  if (kind_ == kSeriesFloppy)
    if (int rc = floppy_ready(name)) return rc;
  if (int rc = inner_.open_part(n)) return rc;
  DirEntry e;
  make_placeholder(e, name.substr(0, 8).c_str(), "KVC", false);
  // When both panes show the same directory, each of them gets the entry.
  if (target_is_source_) note_source_entry(e, true);
  if (kind_ != kSeriesFloppy) note_target_entry(e, true);
  return 0;
}

struct PackRun {
  int kind = kSingleFile;
  bool strong = true;
  bool with_password = false;
  std::string password;
  std::string prefix;
  uint32_t limit = kNoLimit;
  char floppy = 0;
  bool single = false;
  bool target_is_source = false;
  CursorEntry cursor;
  bool cursor_done = false;
  std::string source_dir;  // drive, colon, path without the closing backslash
  std::unique_ptr<CommandParts> parts;
  // Declared after parts and so destroyed before it: begin was given a reference to *parts.
  std::unique_ptr<PackSession> session;
};

std::unique_ptr<PackRun>& run() {
  static std::unique_ptr<PackRun> r;
  return r;
}

void release_run() { run().reset(); }

void keep(uint16_t code, uint16_t arg = 0) {
  schedule_step(code, arg);
  g_step.keep_stepping = true;
}

// The comparison is exact, so paths that differ only in case count as different directories.
bool same_dir_text(const Pane& a, const Pane& b) {
  if (a.drive != b.drive) return false;
  std::string x = dir_base(a.drive, a.path), y = dir_base(b.drive, b.path);
  return x == y;
}

// PACK: kind, password, coding and prefix.
class PackProc : public ui::DialogProc {
 public:
  explicit PackProc(PackRun& r) : r_(r) {}
  void init(ui::DialogHost& h) override {
    h.set_check(476, true);
    h.set_check(512, true);
    h.set_check(474, false);
    h.set_text(475, "");
    h.focus(475);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1) return;
    // Zeroed and longer than the four characters copied, so the name is terminated whatever was
    // typed: "abcdef" becomes "ABCD".
    char name[16] = {};
    std::string t = h.get_text(475);
    std::strncpy(name, t.c_str(), 4);
    upper_ascii(name);
    // An invalid name empties the box and keeps the dialog open. An empty one passes here and is
    // refused by ask_options with 2048.
    if (name[0] && name_is_invalid(name)) {
      h.set_text(475, "");
      return;
    }
    r_.prefix = name;
    // The floppy button is tested first, then the directory one; with neither checked the run
    // makes a single file.
    r_.kind = h.checked(478) ? kSeriesFloppy : h.checked(477) ? kSeriesDir : kSingleFile;
    r_.strong = !h.checked(511);
    r_.with_password = h.checked(474);
    h.end(1);
  }

 private:
  PackRun& r_;
};

class PartSizeProc : public ui::DialogProc {
 public:
  explicit PartSizeProc(uint32_t* limit) : limit_(limit) {}
  void init(ui::DialogHost& h) override { h.set_check(467, true); }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1) return;
    *limit_ = kPartLimits[0];
    for (int i = 0; i < 6; ++i)
      if (h.checked(467 + i)) *limit_ = kPartLimits[i];
    h.end(1);
  }

 private:
  uint32_t* limit_;
};

class FreeSpaceProc : public ui::DialogProc {
 public:
  explicit FreeSpaceProc(char drive) : drive_(drive) {}
  // A failed query shows its error and ends the dialog with 0, which ask_options takes like a
  // cancel.
  void init(ui::DialogHost& h) override {
    uint32_t free_bytes = 0;
    if (fs_free_bytes(drive_, &free_bytes) != 0) {
      show_error(2007);
      h.end(0);
      return;
    }
    char b[64];
    std::snprintf(b, sizeof b, "%lu Octets", static_cast<unsigned long>(free_bytes));
    h.set_text(479, b);
  }

 private:
  char drive_;
};

// The dialogs of the start; 0 when the packing may begin, else the message (already shown
// when it is -1).
int ask_options(PackRun& r) {
  PackProc pack(r);
  int res = run_dialog("PACK", pack);
  if (res != 1) return -1;
  if (r.kind != kSeriesFloppy) {
    if (require_target_path()) return -1;
    r.target_is_source = same_dir_text(target_pane(), source_pane());
  } else {
    int rc = choose_floppy_drive(&r.floppy);
    if (rc == kMsgCancel) return -1;
    if (rc) return rc;
    // The source drive cannot also take the parts, as its disk would be exchanged during the run.
    if (r.floppy == source_pane().drive) return 2047;
  }
  if (r.prefix.empty()) return 2048;
  r.prefix = normalise_prefix(r.prefix);
  if (r.kind == kSingleFile) {
    // A single file has no part size to ask for.
    r.limit = kNoLimit;
  } else {
    PartSizeProc sizes(&r.limit);
    if (run_dialog("PACK2", sizes) != 1) return -1;
  }
  // Floppies are left out here because floppy_ready measures each disk as it is inserted.
  if (r.kind != kSeriesFloppy) {
    FreeSpaceProc free_space(target_pane().drive);
    if (run_dialog("PACKFZ", free_space) != 1) return -1;
  }
  if (r.with_password) {
    std::string first, second;
    int rc = ask_password_text(text_str(2445), &first);
    if (rc == kMsgCancel) return -1;
    if (rc) return rc;
    // Checked before the second prompt: five characters are refused at once, six go on to be
    // repeated.
    if (first.size() < 6) return 2051;
    rc = ask_password_text(text_str(2446), &second);
    if (rc == kMsgCancel) return -1;
    if (rc) return rc;
    if (first != second) return 2049;
    r.password = first;
  }
  return 0;
}

// A failure of the run: its line, the warning when parts exist, and the finish.
void fail(PackRun& r, int rc) {
  report_rule(6);
  report_text(rc);
  if (r.session && r.session->any_part_created()) {
    report_rule(6);
    // The series written after a failure is of no use: the five lines that say so.
    for (int n = 2440; n <= 2444; ++n) report_text(n);
  }
  if (r.session) r.session->abort();
  report_set_item(kBlankItem);
  // Scheduling the finish in place of the record step means no further entry is taken. The PackRun
  // stays allocated until release_run.
  keep(kStepFinish);
}

void step_begin() {
  PackRun* r = run().get();
  if (!r) {
    end_abort();
    return;
  }
  report_source_header();
  if (r->kind == kSeriesFloppy) report_set_target(text_str(2429));
  else report_target_header();
  if (!r->single) {
    report_filter_line();
    // Without a walk there is nothing to pack: the messages stay in the report window, and neither
    // parts nor session is made.
    if (build_walk(true, kWalkSelectedFilter, false) != 0) {
      report_text(2071);
      report_rule(5);
      report_text(3665);
      keep(kStepWaitClose);
      return;
    }
    if (walk_aborted()) {
      end_abort();
      return;
    }
    report_walk_counts(true);
    report_rule(5);
  } else {
    // A single entry comes from the cursor record in step_record, so no walk is kept.
    free_walk();
  }
  rewind_walk();
  const Pane& t = target_pane();
  std::string dir = r->kind == kSeriesFloppy ? std::string() : dir_base(t.drive, t.path);
  r->parts = std::make_unique<CommandParts>(r->kind, dir, r->prefix, r->floppy, r->limit, r->target_is_source);
  r->session = std::make_unique<PackSession>();
  WriterOptions o;
  o.limit = r->limit;
  o.strong = r->strong;
  // Points into the string held by the PackRun; a null pointer stands for no password.
  o.password = r->with_password ? r->password.c_str() : nullptr;
  o.stamp = archive_stamp_now();
  if (int rc = r->session->begin(*r->parts, g_ctx.tables, o)) {
    fail(*r, rc);
    return;
  }
  keep(kStepRecord);
}

void line_hook(void*, const char* text) { report_entry_update(text); }
bool cancel_hook(void*) { return poll_cancel() == 1; }

// The stamp holds the two time bytes, then the two date bytes, as they lie in memory. Of the
// flags, the low five bits and the walk marks are kept.
ArchiveRecord record_of(const DirEntry& e) {
  uint8_t stamp[4];
  std::memcpy(stamp, &e.time, 2);
  std::memcpy(stamp + 2, &e.date, 2);
  return make_record(e.name, e.ext, uint8_t((e.flags & 0x1F) | (e.flags & kFlagWalkMarks)), stamp, e.size);
}

// One record: 0 or the message of the failure.
int pack_record(PackRun& r, DirEntry e) {
  std::string padded, plain;
  // A skipped entry counts as success, so the run goes on with the next one.
  if (report_skipped(e, padded, plain, false)) return 0;
  if (take_cancel() == 1) return kMsgCancel;
  const bool dir = entry_is_dir(e);
  const bool leaving = dir && (e.flags & kFlagEndOfDir);
  std::string full = r.source_dir;
  // For a directory the walk path already ends in its own name, so only files add theirs:
  // "C:\DOCS" with walk path "OLD" and file "A.TXT" gives "C:\DOCS\OLD\A.TXT".
  if (!walk_path().empty()) full += "\\" + walk_path();
  if (!dir) full += "\\" + plain;
  // Entries taken from the pane are read again: the listing may be old.
  if ((!dir && walk_depth() == 0) || (dir && !leaving && walk_depth() == 1)) {
    FindRecord fr{};
    DirEntry fresh;
    if (fs_find_first(full.c_str(), 0x37, &fr) != 0 || entry_from_find(fr, fresh) != 0) return 2046;
    // The name may now belong to the other kind of entry, which the walk did not plan for.
    if (entry_is_dir(fresh) != dir) return 2034;
    e.time = fresh.time;
    e.date = fresh.date;
    entry_set_size(e, entry_size(fresh));
    // The attributes come from the disk, but the walk marks exist only in the old entry and must
    // be carried over.
    e.flags = uint8_t((fresh.flags & 0x1F) | (e.flags & kFlagWalkMarks));
  }
  // The size of an archive record is a 32-bit field: nothing of such a file is written.
  if (!dir && entry_size(e) > kv::dos::kMaxDosFileSize) return kMsgTooLargeToPack;
  // Built only now, so that it carries the refreshed time, size and attributes.
  ArchiveRecord rec = record_of(e);
  if (!dir) {
    report_entry_line(plain);
    ProgressHooks hooks{&line_hook, &cancel_hook, nullptr};
    std::string line;
    int rc = pack_file_entry(*r.session, &r.parts->inner(), full.c_str(), rec, hooks, &line);
    if (rc) return rc;
    if (!line.empty()) report_entry_update(line);
    else if (r.strong) report_entry_update(plain);
    return 0;
  }
  if (!leaving) {
    report_dir_line(plain + " (Dir)");
    return r.session->begin_directory(rec);
  }
  report_closing_line(plain + " (Dir)");
  return r.session->end_directory(e.name, e.ext);
}

// Takes one entry per call; returning between entries is what the rescheduling at the end relies
// on.
void step_record() {
  PackRun* r = run().get();
  if (!r || !r->session) {
    end_abort();
    return;
  }
  DirEntry e;
  bool have;
  // The first call delivers the cursor entry and sets cursor_done; the second finds nothing left
  // and finishes the archive.
  if (r->single) {
    have = !r->cursor_done;
    if (have) e = r->cursor.fresh;
    r->cursor_done = true;
  } else {
    have = next_walk_record(e);
  }
  if (!have) {
    // Closing the series can fail as well, and then ends like a failed entry.
    if (int rc = r->session->finish()) {
      fail(*r, rc);
      return;
    }
    report_set_item(kBlankItem);
    end_finished();
    return;
  }
  if (int rc = pack_record(*r, e)) {
    fail(*r, rc);
    return;
  }
  keep(kStepRecord);
}

}  // namespace

const CommandContext& command_context() { return g_ctx; }

void pack_command(bool for_cursor) {
  auto r = std::make_unique<PackRun>();
  r->single = single_entry_mode(for_cursor);
  if (!take_cursor_or_selection(r->single, r->cursor)) return;
  take_cancel();
  if (open_report_window(3706) != 0) return;
  int rc = ask_options(*r);
  if (rc) {
    // Negative results were already shown or come from a cancelled dialog, so they close the
    // window without a message.
    if (rc > 0) show_error(rc);
    close_report_window();
    return;
  }
  const Pane& s = source_pane();
  // Taken once at the start: the later steps build their paths from this copy and not from the
  // pane.
  r->source_dir = dir_base(s.drive, s.path);
  run() = std::move(r);
  // r is empty after the move, so the flag is read through run().
  schedule_step(kStepBegin, run()->single ? 1 : 0);
}

// The static flag makes repeated calls harmless: steps and close hook are registered once.
void register_pack_steps() {
  static bool done = false;
  if (done) return;
  done = true;
  register_step(kStepBegin, step_begin);
  register_step(kStepRecord, step_record);
  add_close_hook(release_run);
}

void set_command_context(const CommandContext& ctx) { g_ctx = ctx; }

}  // namespace kv::packer
