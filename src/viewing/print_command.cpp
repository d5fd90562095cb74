// The print command (the selected files with their subtrees, or the cursor file) and
// printing the lines of a view. Printing runs inside the command: the modeless PRINTING
// window takes the only input while a file prints, and its "Annuler" aborts the job.
#include <memory>
#include <string>
#include <vector>

#include "fileops/view_store.h"
#include "fileops/view_window.h"
#include "fileops/walk.h"
#include "panes/pane_model.h"
#include "platform/dos/drive.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/modeless_wait.h"
#include "viewing/dos_source.h"
#include "viewing/print_command.h"
#include "viewing/print_dialogs.h"
#include "viewing/print_engine.h"
#include "viewing/view_dialogs.h"

namespace kv {
namespace {

// Set only while a Printing object has its window open. printing_cancelled takes no argument, so
// it finds the window through this pointer.
ModelessWait* g_printing = nullptr;

// Polling first handles waiting input, which may close the window; a closed window then means
// cancelled. With no window the answer is false.
bool printing_cancelled() {
  if (!g_printing) return false;
  g_printing->poll();
  return !g_printing->is_open();
}

// The PRINTING window for as long as a command prints.
class Printing {
 public:
  // Reports its own failure with message 2012, so callers just return on false.
  bool open() {
    if (!w_.open("PRINTING", std::make_shared<ModelessProc>())) {
      show_error(2012);
      return false;
    }
    w_.pump_this_window_only(true);
    g_printing = &w_;
    return true;
  }
  void show(const std::string& label) {
    if (ui::DialogHost* h = w_.host()) h->set_text(175, label);
  }
  ~Printing() {
    // Cleared before the window closes, so printing_cancelled cannot reach a window that is going
    // away.
    g_printing = nullptr;
    w_.close();
  }

 private:
  ModelessWait w_;
};

// The lines of the view, each ended by a line feed.
class ViewSource : public ByteSource {
 public:
  long long read(uint8_t* buf, size_t n) override {
    // Fetches up to 256 lines at a time until n bytes are waiting or the view has no more. The
    // lines "ab" and "c" come out as five bytes. A count below n means that the lines ran out, 0
    // marks the end and -1 a failed read.
    while (pending_.size() - at_ < n && next_ < view_line_count()) {
      std::vector<std::string> lines;
      if (view_read_lines(next_, 256, lines) != 0) return -1;
      next_ += uint32_t(lines.size());
      // The bytes already handed out are dropped and at_ goes back to 0 with them; one without the
      // other would repeat or skip text.
      pending_.erase(0, at_);
      at_ = 0;
      for (const auto& l : lines) pending_ += l + "\n";
    }
    const size_t k = std::min(n, pending_.size() - at_);
    std::copy_n(pending_.data() + at_, k, buf);
    at_ += k;
    return static_cast<long long>(k);
  }

 private:
  std::string pending_;
  size_t at_ = 0;
  uint32_t next_ = 0;
};

// Without a print service the job is null and still goes to print_file, whose code becomes the
// result.
int print_one(const PrintRequest& req, ByteSource& src) {
  ui::PrintService* ps = ui::print_service();
  std::unique_ptr<ui::PrintJob> job = ps ? ps->open(req.printer, req.font) : nullptr;
  return print_file(req, src, job.get(), printing_cancelled);
}

// Returns 2017 when the file cannot be opened, otherwise the code from printing. DosSource does
// not close the handle, so it is closed here whatever the result.
int print_path(const PrintRequest& req, const std::string& path, uint64_t promised) {
  const int h = fs_open_read_with(path.c_str(), dos::kReadKeepAccessTime);
  if (h < 0) return 2017;
  DosSource src(h, promised);
  const int rc = print_one(req, src);
  fs_close(h);
  return rc;
}

std::string plain_name(const DirEntry& e) {
  std::string n = e.name;
  if (e.ext[0]) n += std::string(".") + e.ext;
  return n;
}

// Joins the pane's folder, the walk's current subfolder and the name, skipping empty parts and
// doubling no backslash. Drive C, path \TEMP, subfolder SUB and name A.TXT give C:\TEMP\SUB\A.TXT.
// It depends on walk_path(), so call it while the walk stands on that record.
std::string source_path(const std::string& name) {
  const Pane& p = source_pane();
  std::string dir = std::string(1, p.drive) + ":" + p.path;
  for (const std::string& part : {walk_path(), name}) {
    if (part.empty()) continue;
    if (dir.back() != '\\') dir += '\\';
    dir += part;
  }
  return dir;
}

std::string label_for(uint32_t options, const std::string& name, const std::string& path) {
  // The path wins when both bits are set.
  if (options & kPrintNamePath) return path;
  if (options & kPrintNameOnly) return name;
  return {};
}

bool (*g_single_entry)() = nullptr;

void show_result(int rc) {
  // Code 3670 ends the printing without an error box.
  if (rc && rc != 3670) show_error(rc);
}

}  // namespace

void print_files_command(bool for_cursor) {
  PrintRequest req;
  const bool single = single_entry_mode(for_cursor);
  CursorEntry cursor;
  if (!take_cursor_or_selection(single, cursor)) return;
  if (print_options_dialog(single ? msg_fmt_s(2480, cursor.file_name) : text_str(2482), req.options,
                           req.tab_width) != 1)
    return;
  if (print_layout_dialog(req, false, !single) != 1) return;
  std::string common;
  if (req.options & (kPrintTitleEach | kPrintTitleCommon)) {
    // A single file is asked for its title here even when only "each" is set; with several files,
    // "each" alone leaves the question to the loop below.
    const bool shared = single || (req.options & kPrintTitleCommon);
    if (shared && headline_dialog(text_str(single ? 2481 : 2483), common) != 1) return;
  }
  if (single) {
    req.title = common;
    req.label = label_for(req.options, cursor.file_name, cursor.full_path);
    Printing printing;
    if (!printing.open()) return;
    printing.show(cursor.full_path);
    show_result(print_path(req, cursor.full_path, entry_size(cursor.fresh)));
    return;
  }
  // From here on each way out has to free the walk, including a failed or aborted build.
  if (build_walk(true, kWalkSelectedFilter, false) != 0) {
    show_error(2071);
    free_walk();
    return;
  }
  if (walk_aborted()) {
    free_walk();
    return;
  }
  rewind_walk();
  Printing printing;
  if (!printing.open()) {
    free_walk();
    return;
  }
  int printed = 0, rc = 0;
  DirEntry e;
  while (rc == 0 && next_walk_record(e)) {
    if ((e.flags & kFlagSkip) || entry_is_dir(e)) continue;
    const std::string name = plain_name(e), path = source_path(name);
    req.title = common;
    if (req.options & kPrintTitleEach) {
      std::string t;
      // Declining one title ends the whole run, not just this file.
      if (headline_dialog(msg_fmt_s(2484, name), t) != 1) break;
      req.title = t;
    }
    req.label = label_for(req.options, name, path);
    printing.show(req.label.empty() ? path : req.label);
    // A nonzero code stops the loop, so the files after a failed or cancelled one are not tried.
    rc = print_path(req, path, entry_size(e));
    show_result(rc);
    ++printed;
  }
  // printed counts the files tried, a failed one included, so this message means that none was
  // reached.
  if (printed == 0 && rc == 0) show_error(2077);
  free_walk();
}

void print_view_command() {
  PrintRequest req;
  if (print_layout_dialog(req, true, false) != 1) return;
  // The view is one document, so either title option leads to a single question.
  if (req.options & (kPrintTitleEach | kPrintTitleCommon)) {
    if (headline_dialog(text_str(3778), req.title) != 1) return;
  }
  Printing printing;
  if (!printing.open()) return;
  ViewSource src;
  show_result(print_one(req, src));
}

// Until wire_print_commands has set the pointer, the command works as if no single entry were
// asked for.
void print_menu_command(int) { print_files_command(g_single_entry && g_single_entry()); }

void wire_print_commands(bool (*single_entry)()) {
  g_single_entry = single_entry;
  set_view_print(print_view_command);
}

}  // namespace kv
