// The file view and the analysis: the selected files with their subtrees, or the cursor
// file, one file per step, their lines into the view store. Both only read their files.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fileops/driver.h"
#include "fileops/step_codes.h"
#include "fileops/view_store.h"
#include "fileops/view_window.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/dos/drive.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "viewing/dos_source.h"
#include "viewing/file_analysis.h"
#include "viewing/print_command.h"
#include "viewing/view_dialogs.h"
#include "viewing/view_format.h"
#include "viewing/view_slice.h"
#include "viewing/viewing_commands.h"

namespace kv {
namespace {

constexpr int kMsgCancel = 3670;
// The view holds as much text as its 32-bit line offsets reach (a file of several GiB).
constexpr int kMsgViewFull = 4003;


bool (*g_single_entry)() = nullptr;

void keep(uint16_t code) {
  schedule_step(code);
  g_step.keep_stepping = true;
}
void close_now() {
  progress_close();
  keep(kStepClose);
}

std::string plain_name(const DirEntry& e) {
  std::string n = e.name;
  if (e.ext[0]) n += std::string(".") + e.ext;
  return n;
}

// "C:\WORK" + "SUB" + "A.TXT" -> "C:\WORK\SUB\A.TXT" (no doubled backslash at the root).
std::string walk_file_path(const std::string& name) {
  const Pane& p = source_pane();
  std::string dir = std::string(1, p.drive) + ":" + p.path;
  for (const std::string& part : {walk_path(), name}) {
    if (part.empty()) continue;
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    dir += part;
  }
  return dir;
}

class StoreSink : public LineSink {
 public:
  int line(const std::string& ansi) override {
    if (add_view_text(ansi) != 0) return view_store_full() ? kMsgViewFull : 2071;
    return poll_cancel() == 1 ? kMsgCancel : 0;
  }
};

int open_file(const std::string& path) { return fs_open_read_with(path.c_str(), dos::kReadKeepAccessTime); }

struct ViewFile {
  ViewFile(int h, uint64_t promised, uint16_t options, int tab_width) : handle(h), src(h, promised) {
    if (options & kViewDump) dump = std::make_unique<DumpLines>(options);
    else text = std::make_unique<TextLines>(options, tab_width);
  }
  ~ViewFile() { fs_close(handle); }
  int more(size_t n) { return dump ? dump->run(src, sink, n) : text->run(src, sink, n); }
  bool done() const { return dump ? dump->done() : text->done(); }
  int handle;
  DosSource src;
  StoreSink sink;
  std::unique_ptr<TextLines> text;
  std::unique_ptr<DumpLines> dump;
};

// The file being analysed: read a piece at a time, its measures growing as it goes.
struct AnalyseFile {
  AnalyseFile(int h, uint64_t promised, int tab_width) : handle(h), src(h, promised), buf(kViewBuffer) {
    a.tab_width = tab_width;
  }
  ~AnalyseFile() { fs_close(handle); }
  int handle;
  DosSource src;
  FileAnalysis a;
  std::vector<uint8_t> buf;
  bool done = false;
};

struct ViewRun {
  bool analysis = false;
  bool single = false;
  uint16_t options = kViewText;
  int tab_width = 8;
  CursorEntry cursor;
  bool cursor_done = false;
  // The file being formatted: its lines are made a step at a time after the first screen.
  std::unique_ptr<ViewFile> file;
  // The file being analysed: its pieces are read a slice at a time, so the lines of the
  // files before it show while it is measured.
  std::unique_ptr<AnalyseFile> analysed;
};

std::unique_ptr<ViewRun>& run() {
  static std::unique_ptr<ViewRun> r;
  return r;
}
void release_run() { run().reset(); }

// Lines made before the window shows them: more than a screen of the tallest window.
constexpr size_t kFirstScreenLines = 200;

// Starts one file: its header and its first screen of lines; 0 or the message that ended it.
int view_begin(ViewRun& r, const std::string& path, uint64_t promised) {
  add_view_text(path);
  add_view_line("", 0, 0);
  const int h = open_file(path);
  if (h < 0) return 2017;
  r.file = std::make_unique<ViewFile>(h, promised, r.options, r.tab_width);
  return r.file->more(kFirstScreenLines);
}

// Makes lines for one short slice; 0 or the message that ended the file.
int view_continue(ViewRun& r) {
  ViewFile& f = *r.file;
  return format_slice([&](size_t n) { return f.more(n); }, [&] { return f.done(); });
}

// Starts one file of the analysis: its path and an empty line, then the file opened; 0 or
// the message that ended it.
int analyse_begin(ViewRun& r, const std::string& path, uint64_t promised) {
  add_view_text(path);
  add_view_line("", 0, 0);
  const int h = open_file(path);
  if (h < 0) return 2017;
  r.analysed = std::make_unique<AnalyseFile>(h, promised, r.tab_width);
  return 0;
}

// Reads pieces of the file for one short slice; at its end the report lines follow. 0 or
// the message that ended the file.
int analyse_continue(ViewRun& r) {
  AnalyseFile& f = *r.analysed;
  const auto until = std::chrono::steady_clock::now() + kFormatSlice;
  while (!f.done) {
    const long long got = f.src.read(f.buf.data(), f.buf.size());
    if (got < 0) return 2018;
    if (got == 0) {
      f.done = true;
      break;
    }
    f.a.add(f.buf.data(), size_t(got));
    if (poll_cancel() == 1) return kMsgCancel;
    if (std::chrono::steady_clock::now() >= until) return 0;
  }
  f.a.finish();
  for (const std::string& l : f.a.report())
    if (add_view_text(l) != 0) return 2071;
  return 0;
}

// The next file record of the walk, or false at its end; skipped records and directories
// are passed over.
bool next_file(DirEntry& e) {
  for (;;) {
    if (!next_walk_record(e)) return false;
    if (e.flags & kFlagSkip) continue;
    if (entry_is_dir(e)) continue;
    return true;
  }
}

void enable_view_items(bool next_file_item, bool keep_top = false) {
  if (keep_top) view_grow_scroll();
  else view_reset_scroll(true);
  view_enable_commands(true);
  for (int id : {9030, 9031, 9050, 9052, 9051}) view_enable_item(id, false);
  view_enable_item(9046, next_file_item);
}

void view_lines_step_result(ViewRun& r, int rc);

void view_walk_start() {
  if (build_walk(true, kWalkSelectedFilter, false) != 0) {
    show_error(2071);
    return close_now();
  }
  if (walk_aborted()) return close_now();
  rewind_walk();
  keep(kStepViewFile);
}

void view_cursor_start() { keep(kStepViewFile); }

void view_file_step() {
  ViewRun* r = run().get();
  if (!r) return end_abort();
  std::string path;
  uint64_t promised = kPlaceholderSize;
  if (r->single) {
    if (r->cursor_done) return close_now();
    r->cursor_done = true;
    path = r->cursor.full_path;
    promised = entry_size(r->cursor.fresh);
  } else {
    DirEntry e;
    if (!next_file(e)) return close_now();
    path = walk_file_path(plain_name(e));
    promised = entry_size(e);
  }
  progress_open(3745);
  const int rc = view_begin(*r, path, promised);
  // The first screen shows now; the rest of the file follows step by step.
  view_reset_scroll(true);
  view_lines_step_result(*r, rc);
}

// The lines are all made: the store closes and the view's commands come on.
void view_lines_step_result(ViewRun& r, int rc) {
  // A full view ends there with what it holds, and says so on its last line.
  const bool full = rc == kMsgViewFull;
  if (full) {
    rc = add_view_closing_note(text_str(kMsgViewFull)) == 0 ? 0 : 2071;
    if (rc == 0) show_note(kMsgViewFull);
  }
  if (rc == 0 && !full && !r.file->done()) {
    view_grow_scroll();
    keep(kStepViewMore);
    return;
  }
  r.file.reset();
  progress_close();
  if (rc == 0 && view_store_finish() != 0) rc = 2071;
  if (rc) {
    if (rc != kMsgCancel) show_error(rc);
    return close_now();
  }
  enable_view_items(!r.single, true);
  schedule_step(kStepWaitClose);
  g_step.keep_stepping = true;
}

void view_more_step() {
  ViewRun* r = run().get();
  if (!r || !r->file) return end_abort();
  view_lines_step_result(*r, view_continue(*r));
}

void analyse_walk_start() {
  if (build_walk(true, kWalkSelectedFilter, false) != 0) {
    show_error(2071);
    return close_now();
  }
  if (walk_aborted()) return close_now();
  rewind_walk();
  progress_open(3746);
  if (ui::Backend* b = ui::backend()) b->enable_menu_item(9027, true);
  keep(kStepAnalyseFile);
}

void analyse_cursor_start() {
  progress_open(3746);
  keep(kStepAnalyseFile);
}

void analyse_finish() {
  progress_close();
  if (view_store_finish() != 0) {
    show_error(2071);
    return close_now();
  }
  enable_view_items(false);
  schedule_step(kStepWaitClose);
  g_step.keep_stepping = true;
}

// One file's outcome: the next file follows, or the window closes (a cancel request, the
// single file, lack of memory); in a list, a file that failed leaves its message.
void analyse_step_result(ViewRun& r, int rc) {
  if (rc == 0 && r.analysed && !r.analysed->done) {
    view_grow_scroll();
    keep(kStepAnalyseMore);
    return;
  }
  r.analysed.reset();
  view_grow_scroll();
  if (rc == 0) {
    keep(kStepAnalyseFile);
    return;
  }
  if (rc != kMsgCancel) show_error(rc);
  if (r.single || rc == kMsgCancel || rc == 2071 || cancel_pending()) return close_now();
  add_view_line("", 0, 0);
  keep(kStepAnalyseFile);
}

void analyse_file_step() {
  ViewRun* r = run().get();
  if (!r) return end_abort();
  int rc = 0;
  if (r->single) {
    if (r->cursor_done) return analyse_finish();
    r->cursor_done = true;
    rc = analyse_begin(*r, r->cursor.full_path, entry_size(r->cursor.fresh));
  } else {
    DirEntry e;
    if (!next_file(e)) return analyse_finish();
    rc = analyse_begin(*r, walk_file_path(plain_name(e)), entry_size(e));
  }
  // The file's path shows at once; its measures follow, a slice of reading a step, when it
  // has been read.
  analyse_step_result(*r, rc);
}

void analyse_more_step() {
  ViewRun* r = run().get();
  if (!r || !r->analysed) return end_abort();
  analyse_step_result(*r, analyse_continue(*r));
}

void start(bool analysis, bool for_cursor) {
  auto r = std::make_unique<ViewRun>();
  r->analysis = analysis;
  r->single = single_entry_mode(for_cursor);
  if (!take_cursor_or_selection(r->single, r->cursor)) return;
  if (int rc = view_store_open()) {
    show_error(rc);
    return;
  }
  take_cancel();
  const int title = (analysis ? 3690 : 3688) + (r->single ? 1 : 0);
  if (open_report_window(title) != 0) {
    view_store_free();
    return;
  }
  const std::string& name = r->cursor.file_name;
  int res;
  if (analysis) {
    res = analysis_dialog(r->single ? msg_fmt_s(2288, name) : text_str(2289), r->tab_width);
  } else {
    res = show_dialog(r->single ? msg_fmt_s(2272, name) : text_str(2273), r->options, r->tab_width);
  }
  if (res != 1) {
    close_report_window();
    view_store_free();
    return;
  }
  const bool single = r->single;
  run() = std::move(r);
  if (analysis) schedule_step(single ? kStepAnalyseCursor : kStepAnalyseFirst);
  else schedule_step(single ? kStepViewCursor : kStepViewFirst);
}

// "Fichier suivant": the store starts again and the next file of the list follows.
void next_file_command() {
  ViewRun* r = run().get();
  if (!r || r->analysis || r->single) {
    beep();
    return;
  }
  if (view_store_restart() != 0) {
    show_error(2071);
    schedule_step(kStepClose);
    return;
  }
  view_enable_commands(false);
  view_reset_scroll(true);
  schedule_step(kStepViewFile);
}

bool for_cursor() { return g_single_entry && g_single_entry(); }

}  // namespace

void view_file_command(bool cursor) { start(false, cursor); }
void analyse_command(bool cursor) { start(true, cursor); }
void view_menu_command(int) { view_file_command(for_cursor()); }
void analyse_menu_command(int) { analyse_command(for_cursor()); }

void wire_viewing_commands(bool (*single_entry)(), int (*tab_default)()) {
  g_single_entry = single_entry;
  set_view_tab_default(tab_default);
  driver_init();
  static bool done = false;
  if (done) return;
  done = true;
  register_step(kStepViewFirst, view_walk_start);
  register_step(kStepViewCursor, view_cursor_start);
  register_step(kStepViewFile, view_file_step);
  register_step(kStepViewMore, view_more_step);
  register_step(kStepAnalyseFirst, analyse_walk_start);
  register_step(kStepAnalyseCursor, analyse_cursor_start);
  register_step(kStepAnalyseFile, analyse_file_step);
  register_step(kStepAnalyseMore, analyse_more_step);
  add_close_hook(release_run);
  set_view_next_file(next_file_command);
  wire_print_commands(single_entry);
}

}  // namespace kv
