// Search (9101), replace (9100) and text zones (9103) in the selected files with their
// subtrees, or in the cursor file: one file per step, its finds or zones into the view store.
// A search opens its files for reading only; a replace writes nothing it has not read again.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileops/driver.h"
#include "fileops/step_codes.h"
#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "search/pattern_scan.h"
#include "search/search_commands.h"
#include "search/search_dialogs.h"
#include "search/search_text.h"
#include "search/text_zones.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

constexpr uint16_t kStepWalkStart = kStepSearchFirst, kStepOneFile = kStepSearchFile, kStepSingleStart = kStepSearchCursor;
constexpr int kMsgCancel = 3670, kMsgNextFile = 2064;

enum class Kind { Search, Replace, Zones };

struct SearchRun {
  Kind kind = Kind::Search;
  bool single = false;
  bool manual = false;
  SearchPattern pattern;
  ReplacePattern replace;
  PatternFinder finder;
  int zone = 25, threshold = 85;
  CursorEntry cursor;
  bool cursor_done = false;
  bool first_file = true;
};

std::unique_ptr<SearchRun>& run() {
  static std::unique_ptr<SearchRun> r;
  return r;
}
void release_run() { run().reset(); }

// Files from this size on are looked at for holes.
constexpr uint64_t kHoleCheckMin = 1u << 20;

void keep(uint16_t code) {
  schedule_step(code);
  g_step.keep_stepping = true;
}

// The file of one step, read through the DOS layer; it knows how far its reads reached.
class DosFile : public ScanFile {
 public:
  // `listed`: the size of the file's entry; a large file is looked at for holes.
  DosFile(int h, uint64_t listed) : h_(h) {
    if (listed >= kHoleCheckMin && listed != kPlaceholderSize) holes_.handle = h;
  }
  int seek(uint64_t off) override {
    at_ = off;
    return fs_seek64(h_, off);
  }
  // Fewer than n bytes only at the end of the file. The holes of a sparse file read as
  // zeros: they are made here, not read.
  long read(uint8_t* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      const uint64_t hole = holes_.handle != -1 ? holes_.hole_at(at_) : 0;
      if (hole > 0) {
        const size_t k = size_t(std::min<uint64_t>(hole, n - done));
        std::memset(buf + done, 0, k);
        done += k;
        at_ += k;
        if (fs_seek64(h_, at_) != 0) return -1;
        continue;
      }
      size_t want = n - done;
      if (holes_.handle != -1 && holes_.data_until > at_) want = size_t(std::min<uint64_t>(want, holes_.data_until - at_));
      const long long got = fs_read_huge(h_, buf + done, want);
      if (got < 0) return -1;
      done += size_t(got);
      at_ += uint64_t(got);
      if (size_t(got) < want) break;
    }
    if (at_ > reached_) reached_ = at_;
    return long(done);
  }
  uint64_t zeros_at(uint64_t offset) override { return holes_.handle != -1 ? holes_.hole_at(offset) : 0; }
  long write(const uint8_t* buf, size_t n) override {
    const long put = fs_write(h_, buf, unsigned(n));
    if (put > 0) at_ += uint64_t(put);
    return put;
  }
  uint64_t bytes_reached() const { return reached_; }

 private:
  int h_;
  uint64_t at_ = 0, reached_ = 0;
  HoleFinder holes_;
};

// What one file gave: the lines of its finds, and the result that ended it.
struct FileLines {
  bool added = false;   // lines of finds or zones were added for this file
  bool found = false;
};

void line(FileLines& fl, const std::string& ansi) {
  view_text(ansi);
  fl.added = true;
}

class FindHandler : public ScanHandler {
 public:
  FindHandler(SearchRun& r, DosFile& f, FileLines& fl, std::string name, int pane_index)
      : r_(r), f_(f), fl_(fl), name_(std::move(name)), pane_index_(pane_index) {}
  int poll() override { return poll_cancel() == 1 ? kMsgCancel : 0; }
  int found(uint64_t off, const MatchContext& c, uint8_t* find) override {
    fl_.found = true;
    const unsigned long o = static_cast<unsigned long>(off);
    if (r_.kind == Kind::Search && !r_.manual) {
      line(fl_, text_fmt_u(2516, o));
      return poll();
    }
    const bool replace = r_.kind == Kind::Replace;
    // The progress window gives way to the question, which it would cover.
    progress_close();
    const int answer = found_dialog(replace, name_, off, c);
    progress_open(3747);
    if (answer < 0) return 2002;
    if (answer == 0) return kMsgCancel;
    if (answer == 394) return kMsgNextFile;
    if (answer == 408) {
      line(fl_, text_fmt_u(replace ? 2504 : 2505, o));
      return poll();
    }
    if (replace) {
      if (int rc = write_replacement(f_, off, r_.replace, find)) return rc;
      if (pane_index_ >= 0 && pane_index_ < source_pane().count)
        entry_set_size(source_pane().entries[size_t(pane_index_)], kPlaceholderSize);
      line(fl_, text_fmt_u(2506, o));
    } else {
      line(fl_, text_fmt_u(2507, o));
    }
    return poll();
  }

 private:
  SearchRun& r_;
  DosFile& f_;
  FileLines& fl_;
  std::string name_;
  int pane_index_;
};

class ZoneLines : public TextZoneSink {
 public:
  explicit ZoneLines(FileLines& fl) : fl_(fl), fmt_(text_str(2518)) {}
  int block(uint64_t off, const uint8_t* b, size_t n) override {
    fl_.found = true;
    line(fl_, text_zone_line(off, b, n, fmt_));
    return poll_cancel() == 1 ? kMsgCancel : 0;
  }

 private:
  FileLines& fl_;
  std::string fmt_;
};

// The holes of a large sparse file are zeros for the finder, never read.
int scan_zones(SearchRun& r, int h, uint64_t listed, FileLines& fl, uint64_t& bytes) {
  TextZoneFinder z(r.zone, r.threshold);
  ZoneLines sink(fl);
  std::vector<uint8_t> buf(kScanPiece);
  HoleFinder holes{listed >= kHoleCheckMin && listed != kPlaceholderSize ? h : -1};
  for (;;) {
    if (poll_cancel() == 1) return kMsgCancel;
    size_t want = buf.size();
    if (holes.handle != -1) {
      if (const uint64_t hole = holes.hole_at(bytes)) {
        if (fs_seek64(h, bytes + hole) != 0) return 2018;
        bytes += hole;
        if (int rc = z.add_zeros(hole, sink)) return rc;
        continue;
      }
      if (holes.data_until > bytes) want = size_t(std::min<uint64_t>(want, holes.data_until - bytes));
    }
    const long long got = fs_read_huge(h, buf.data(), want);
    if (got < 0) return 2018;
    bytes += uint64_t(got);
    if (int rc = z.add(buf.data(), size_t(got), sink)) return rc;
    if (size_t(got) < want) break;
  }
  return z.finish(sink);
}

// Scans one file; its lines go into the view store. The result: 0, 2064, or the failure
// that ends the command.
int scan_one(SearchRun& r, const std::string& full, const std::string& shown, const std::string& name,
             uint64_t listed_size, int pane_index) {
  if (!r.first_file) view_empty();
  r.first_file = false;
  view_text(shown);
  view_empty();
  FileLines fl;
  const int h = r.kind == Kind::Replace ? fs_open_rw(full.c_str())
                                         : fs_open_read_with(full.c_str(), dos::kReadKeepAccessTime);
  int rc = 0;
  if (h < 0) {
    rc = 2017;
  } else {
    uint64_t bytes = 0;
    if (r.kind == Kind::Zones) {
      rc = scan_zones(r, h, listed_size, fl, bytes);
    } else {
      DosFile f(h, listed_size);
      FindHandler fh(r, f, fl, name, pane_index);
      rc = scan_file(f, r.finder, fh);
      bytes = f.bytes_reached();
    }
    // A file that ends before the size its entry promised was not read whole.
    if (rc == 0 && listed_size != kPlaceholderSize && bytes < listed_size) rc = 2018;
    if (fs_close(h) != 0 && rc == 0 && r.kind == Kind::Replace) rc = 2023;
  }
  switch (rc) {
    case 0:
      if (!fl.found) view_text(text_str(r.kind == Kind::Zones ? 2508 : 2509));
      break;
    case 2017:
      view_text(text_str(fs_failure_text(2017)));   // a file of 4 GiB or more says so
      break;
    case kMsgNextFile:
    case kMsgCancel:
      if (fl.added) view_empty();
      view_text(text_str(kMsgNextFile));
      if (rc == kMsgNextFile) view_empty();
      break;
    case 2002:
      break;
    default:  // 2018, 2023, a file changed since it was searched
      if (fl.added) view_empty();
      view_text(text_str(rc == kMsgReplaceChanged ? rc : fs_failure_text(rc)));
      break;
  }
  return rc;
}

void finish_run() {
  progress_close();
  show_finished_view(false);
}

void step_start() {
  SearchRun* r = run().get();
  if (!r) {
    end_abort();
    return;
  }
  if (!r->single) {
    if (build_walk(true, kWalkSelectedFilter, false) != 0) {
      show_error(2071);
      end_abort();
      return;
    }
    if (walk_aborted()) {
      end_abort();
      return;
    }
    rewind_walk();
  }
  if (ui::Backend* b = ui::backend()) b->enable_menu_item(9027, true);
  progress_open(3747);
  keep(kStepOneFile);
}

void step_one_file() {
  SearchRun* r = run().get();
  if (!r) {
    end_abort();
    return;
  }
  int rc = 0;
  if (r->single) {
    if (r->cursor_done) return finish_run();
    r->cursor_done = true;
    const CursorEntry& c = r->cursor;
    rc = scan_one(*r, c.full_path, c.file_name, c.file_name, entry_size(c.fresh), c.pane_index);
  } else {
    DirEntry e;
    for (;;) {
      if (!next_walk_record(e)) return finish_run();
      if (e.flags & kFlagSkip) continue;
      if (entry_is_dir(e)) continue;
      break;
    }
    const std::string name = entry_plain_name(e);
    const std::string shown = walk_path().empty() ? name : walk_path() + "\\" + name;
    rc = scan_one(*r, join_dir(walk_dir_text(), name), shown, name, entry_size(e), walk_pane_index());
  }
  if ((rc == 0 || rc == kMsgNextFile) && !r->single) {
    keep(kStepOneFile);
    return;
  }
  finish_run();
}

void start(Kind kind, bool for_cursor) {
  auto r = std::make_unique<SearchRun>();
  r->kind = kind;
  r->single = single_entry_mode(for_cursor);
  if (!take_cursor_or_selection(r->single, r->cursor)) return;
  if (int rc = view_store_open()) {
    show_error(rc);
    return;
  }
  take_cancel();
  const int base = kind == Kind::Search ? 3694 : kind == Kind::Replace ? 3696 : 3698;
  if (open_report_window(base + (r->single ? 1 : 0)) != 0) {
    view_store_free();
    return;
  }
  const std::string& file = r->cursor.file_name;
  int res = 0;
  bool valid = false;
  if (kind == Kind::Search) {
    res = search_dialog(r->single ? text_fmt_s(2496, file) : text_str(2497), r->pattern, r->manual);
    valid = !r->pattern.empty();
    r->finder = PatternFinder(r->pattern);
  } else if (kind == Kind::Replace) {
    res = replace_dialog(r->single ? text_fmt_s(2498, file) : text_str(2499), r->replace);
    valid = !r->replace.empty();
    r->finder = PatternFinder(r->replace.search);
  } else {
    res = text_zone_dialog(r->single ? text_fmt_s(2500, file) : text_str(2501), r->zone, r->threshold);
    valid = true;
  }
  if (res == 1 && !valid) show_error(kind == Kind::Search ? 2063 : 2065);
  if (res != 1 || !valid) {
    close_report_window();
    view_store_free();
    return;
  }
  const bool single = r->single;
  run() = std::move(r);
  schedule_step(single ? kStepSingleStart : kStepWalkStart);
}

}  // namespace

void search_command(bool for_cursor) { start(Kind::Search, for_cursor); }
void replace_command(bool for_cursor) { start(Kind::Replace, for_cursor); }
void text_zone_command(bool for_cursor) { start(Kind::Zones, for_cursor); }

void register_search_steps() {
  static bool done = false;
  if (done) return;
  done = true;
  register_step(kStepWalkStart, step_start);
  register_step(kStepSingleStart, step_start);
  register_step(kStepOneFile, step_one_file);
  add_close_hook(release_run);
}

}  // namespace kv
