// "&Partielle..." (9056): a damaged file copied block by block into a new file, every
// block that cannot be read replaced by zeros and listed in a protocol file ($P$).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "fileops/copy_support.h"
#include "fileops/driver.h"
#include "fileops/step_codes.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "recovery/partial_recovery.h"
#include "recovery/recovery_commands.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

namespace {

constexpr uint16_t kStepStart = kStepRepairFirst, kStepBlock = kStepRepairNext, kStepEnd = kStepRepairEnd;
enum : int {
  kFileLine = 379,
  kTargetName = 377,
  kTargetExt = 375,
  kProtoName = 378,
  kProtoExt = 376,
  kTargetInSource = 380,
  kTargetInTarget = 381,
  kProtoInSource = 382,
  kProtoInTarget = 383,
};
constexpr uint32_t kBlock = 512;

// State of the one run, shared by the step functions, which take no arguments. A handle of -1
// means not open, and position is the offset of the next block.
struct PartialRun {
  int source = -1, target = -1, protocol = -1;
  uint64_t size = 0, position = 0, unreadable = 0;  // host files may pass 4 GiB
  bool protocol_failed = false;
  std::string name;  // "NAME.EXT" of the damaged file
  std::string path;  // its full path
  uint8_t block[kBlock];
};
PartialRun& run() {
  static PartialRun r;
  return r;
}

// A message with its "%lu" places filled in order.
std::string with_numbers(int msg, uint64_t a, uint64_t b) {
  std::string t = text_str(msg);
  const uint64_t v[2] = {a, b};
  size_t at = 0;
  // The search resumes behind the number just inserted. A text with fewer places than values
  // simply leaves the remaining values out.
  for (uint64_t x : v) {
    size_t k = t.find("%lu", at);
    if (k == std::string::npos) break;
    std::string n = std::to_string(x);
    t.replace(k, 3, n);
    at = k + n.size();
  }
  return t;
}

}  // namespace

// Reckoned in 64 bits: 32 would overflow past 429 KB of unreadable data.
std::string unreadable_share_text(uint64_t unreadable, uint64_t size) {
  // The second figure is the share in hundredths of a percent, reduced to its last two digits. For
  // 512 of 3000 bytes, p = 51200 / 3000 = 17 and q = 1706 % 100 = 6, giving "17.06". The size must
  // not be 0; the command turns empty files away before a run starts.
  uint64_t p = unreadable * 100 / size;
  uint64_t q = (unreadable * 10000 / size) % 100;
  if (unreadable >= size) q = 0;
  else if (p == 0 && q == 0 && unreadable > 0) q = 1;
  char num[32];
  std::snprintf(num, sizeof num, "%u.%02u", static_cast<unsigned>(p), static_cast<unsigned>(q));
  std::string t = text_str(2628);
  size_t k = t.find("%u.%02u%%");
  // The searched pattern is 9 characters long, and its doubled percent sign becomes a single one
  // because the text does not pass through printf again.
  if (k != std::string::npos) t.replace(k, 9, std::string(num) + "%");
  return t;
}

namespace {

// Can be called at any time, even twice, since closed handles are set to -1. A failed close of a
// written file is reported, as data may not have reached the disk; for the source, which is only
// read, the result is ignored.
void close_files() {
  PartialRun& r = run();
  int failed = 0;
  if (r.protocol >= 0 && fs_close(r.protocol) != 0) failed = 2020;
  if (r.target >= 0 && fs_close(r.target) != 0) failed = 2020;
  if (r.source >= 0) fs_close(r.source);
  r.source = r.target = r.protocol = -1;
  if (failed) show_error(failed);
}

// Overwrites the current report line, so progress stays on one line until a new one is added.
void line(const std::string& ansi) { report_replace_line(0, 0, ansi); }

void start_step() {
  report_set_source(run().path);
  report_set_item(run().name);
  // Adds the empty line that the first block_step then overwrites with its range.
  report_add_line(0, 0, "");
  schedule_step(kStepBlock);
  g_step.keep_stepping = true;
}

// Copies one block per call and schedules itself again, so a long file is handled in small steps
// with a cancel check between them. Source and target offsets stay equal because each block is
// written at full length, whether it was read or zeroed.
void block_step() {
  PartialRun& r = run();
  // The last block may be shorter: 1300 bytes give blocks of 512, 512 and 276, the last shown as
  // 1024 to 1299.
  const uint32_t n = r.size - r.position < kBlock ? uint32_t(r.size - r.position) : kBlock;
  line(with_numbers(2626, r.position, r.position + n - 1));
  // Stays -1 when the seek fails, so a failed seek is treated like an unreadable block.
  long got = -1;
  if (fs_seek64(r.source, r.position) == 0) got = fs_read(r.source, r.block, n);
  bool stop = false;
  // A short read counts as a loss of the whole block: the bytes that did arrive are zeroed as
  // well, and n is added to the unreadable total.
  if (got < static_cast<long>(n)) {
    const std::string err = with_numbers(2627, r.position, r.position + n - 1);
    line(err);
    if (!r.protocol_failed && fs_write_line(r.protocol, err.c_str()) != 0) {
      r.protocol_failed = true;
      show_error(2023);
      stop = true;
    }
    std::memset(r.block, 0, kBlock);
    // A fresh line keeps the error text in the report; otherwise the next progress line would
    // overwrite it.
    report_add_line(0, 0, "");
    r.unreadable += n;
  }
  if (fs_write(r.target, r.block, n) != static_cast<long>(n)) {
    show_error(2023);
    stop = true;
  }
  r.position += n;
  // The order matters: a write error ends the run first, a finished file goes to the closing step
  // without a cancel check, and only a run with blocks left asks for a cancel.
  if (stop) {
    close_files();
    end_finished();
  } else if (r.position >= r.size) {
    schedule_step(kStepEnd);
    g_step.keep_stepping = true;
  } else if (poll_cancel()) {
    close_files();
    end_cancelled();
  } else {
    schedule_step(kStepBlock);
    g_step.keep_stepping = true;
  }
}

// Writes the share to the protocol before close_files, which resets the handle.
void end_step() {
  PartialRun& r = run();
  const std::string t = unreadable_share_text(r.unreadable, r.size);
  const long n = static_cast<long>(t.size());
  if (!r.protocol_failed && fs_write(r.protocol, t.data(), static_cast<unsigned>(n)) != n) show_error(2023);
  line(t);
  close_files();
  end_finished();
}

class FilePartProc : public ui::DialogProc {
 public:
  FilePartProc(std::string path, std::string name, std::string ext)
      : path_(std::move(path)), name_(std::move(name)), ext_(std::move(ext)) {}
  std::string target_name, target_ext, proto_name, proto_ext;
  void init(ui::DialogHost& h) override {
    h.set_text(kFileLine, text_with(2624, path_));
    h.set_text(kTargetName, name_);
    h.set_text(kTargetExt, ext_);
    h.set_text(kProtoName, name_);
    h.set_text(kProtoExt, text_str(2625));
    h.set_check(kTargetInTarget, true);
    h.set_check(kTargetInSource, false);
    h.set_check(kProtoInTarget, true);
    h.set_check(kProtoInSource, false);
    h.focus(kTargetName);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1) return;
    // Names sit at the even indexes with their extensions right after them, which the check in
    // steps of two below relies on.
    std::string f[4];
    const int ids[4] = {kTargetName, kTargetExt, kProtoName, kProtoExt};
    bool bad = false;
    // All four fields are converted and checked before the beep, so every invalid one is emptied
    // in a single pass.
    for (int i = 0; i < 4; ++i) {
      f[i] = h.get_text(ids[i]);
      for (char& ch : f[i]) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      h.set_text(ids[i], f[i]);
      if (!f[i].empty() && name_is_invalid(f[i].c_str())) {
        h.set_text(ids[i], "");
        bad = true;
      }
    }
    if (bad) {
      h.beep();
      return;
    }
    for (int i = 0; i < 4; i += 2)
      if (f[i].empty()) {
        // 2010 when name and extension are both empty, 2011 when only the name is missing.
        show_error(f[i + 1].empty() ? 2010 : 2011);
        return;
      }
    show_note(0);
    target_name = f[0], target_ext = f[1], proto_name = f[2], proto_ext = f[3];
    // Bit 1 means accepted, bit 2 puts the new file and bit 4 the protocol into the Target pane. A
    // result of 5 is the file in Source and the protocol in Target.
    h.end(1 | (h.checked(kTargetInTarget) ? 2 : 0) | (h.checked(kProtoInTarget) ? 4 : 0));
  }

 private:
  std::string path_, name_, ext_;
};

std::string dotted(const std::string& name, const std::string& ext) {
  return ext.empty() ? name : name + "." + ext;
}

}  // namespace

// Determines the damaged file, asks for the two new names, opens all three files and schedules the
// first step; the copying itself happens in the steps after this function has returned.
void partial_recovery_command(int) {
  register_step(kStepStart, start_step);
  register_step(kStepBlock, block_step);
  register_step(kStepEnd, end_step);
  PartialRun& r = run();
  // Must come before the run is reset below, or the handles of an earlier run would be lost while
  // still open.
  close_files();
  DirEntry e;
  std::string full;
  if (single_entry_mode(setting(file_command_settings().from_cursor))) {
    CursorEntry ce;
    if (prepare_cursor_entry(ce) != 0) return;
    if (entry_is_dir(ce.fresh)) {
      show_error(2113);
      return;
    }
    e = ce.fresh;
    full = ce.full_path;
  } else {
    if (single_selected_file(&e)) return;
    full = path_with(pane_dir_text(source_pane()), dotted(e.name, e.ext));
  }
  if (entry_size(e) == 0) {
    show_note(2103);
    return;
  }
  FilePartProc proc(full, e.name, e.ext);
  int o = run_dialog("FILEPART", proc);
  if (o <= 0) return;
  Pane& tp = (o & 2) ? target_pane() : source_pane();
  Pane& pp = (o & 4) ? target_pane() : source_pane();
  // Both panes are checked before their directories are used to build the new paths.
  if (pane_check_state(tp) || pane_check_state(pp)) return;
  const std::string target = path_with(pane_dir_text(tp), dotted(proc.target_name, proc.target_ext));
  const std::string protocol = path_with(pane_dir_text(pp), dotted(proc.proto_name, proc.proto_ext));
  r = PartialRun{};
  r.name = dotted(e.name, e.ext);
  r.path = full;
  r.size = entry_size(e);
  if ((r.source = fs_open_read(full.c_str())) < 0) {
    show_error(2017);
    return;
  }
  // Neither file may exist: both are checked before either is made.
  if (fs_exists(target.c_str()) == 0 || fs_exists(protocol.c_str()) == 0) {
    close_files();
    show_error(2029);
    return;
  }
  if ((r.target = fs_create_new(target.c_str())) < 0) {
    close_files();
    show_error(2022);
    return;
  }
  note_path(tp, target.c_str(), false, true);
  // If the protocol cannot be made, the target just created is closed, deleted and taken out of
  // the pane again, so no empty file stays behind.
  if ((r.protocol = fs_create_new(protocol.c_str())) < 0) {
    close_files();
    fs_delete(target.c_str());
    note_path(tp, target.c_str(), false, false);
    show_error(fs_exists(protocol.c_str()) == 0 ? 2029 : 2022);
    return;
  }
  note_path(pp, protocol.c_str(), false, true);
  if (open_report_window(3710)) {
    close_files();
    return;
  }
  static bool hooked = false;
  // The flag is static, so the hook is added once per program run however often the command is
  // used.
  if (!hooked) add_close_hook(close_files);
  hooked = true;
  schedule_step(kStepStart);
}

}  // namespace kv
