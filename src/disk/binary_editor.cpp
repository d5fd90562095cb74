// The binary file editor: the working copy, its window of 1024 bytes, the commands of its
// menu and the walk over the selection.
#include "disk/binary_editor.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "disk/hex_window.h"
#include "fileops/driver.h"
#include "fileops/step_codes.h"
#include "fileops/step_engine.h"
#include "fileops/walk.h"
#include "fileops/walk_file.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/dialog.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/fs_save.h"
#include "services/fs_whole.h"
#include "services/messages.h"

namespace kv {
namespace {

constexpr int kTitle = 3693;
constexpr int kFileItems[] = {9013, 9007, 9019, 9018};

class BinaryEditor : public HexEditor {
 public:
  bool open = false;      // the window is ours
  bool editing = false;   // a file is being edited
  bool walk = false;      // the files come from the selection walk
  bool in_subdir = false; // the file lies below the Source pane's directory
  bool modified = false;
  std::string edited, name, copy;
  uint32_t size = 0;
  uint64_t opens = 0;
  // The window: current bytes (the copy) and saved bytes (the edited file).
  uint8_t cur[kBinaryWindowBytes];
  uint8_t saved[kBinaryWindowBytes];
  int64_t start = -1;
  uint32_t length = 0;
  bool dirty = false;

  bool hex_line(uint32_t line, uint8_t* current, uint8_t* old, int count) override {
    const uint32_t at = line * 16u;
    if (!hold(at, static_cast<uint32_t>(count))) return false;
    std::memcpy(current, cur + (at - start), size_t(count));
    std::memcpy(old, saved + (at - start), size_t(count));
    return true;
  }
  bool hex_write(uint32_t offset, uint8_t value) override {
    if (!editing || offset >= size) return false;
    // The window is loaded from the line's start, as a paint would load it.
    if (!hold(offset - offset % 16u, 1 + offset % 16u)) return false;
    cur[offset - start] = value;
    dirty = true;
    modified = true;
    return true;
  }
  bool editor_command(int id) override;

  // The window holds bytes at .. at + n: 0 after a reload where needed; false after a
  // message (the access is abandoned).
  bool hold(uint32_t at, uint32_t n) {
    if (!editing) return false;
    if (start >= 0 && at >= start && uint64_t(at) + n <= uint64_t(start) + length) return true;
    if (!write_back()) return false;
    return load(at);
  }
  bool write_back();
  bool load(uint32_t at);
};

BinaryEditor* g_be = nullptr;
bool (*g_single_entry)() = nullptr;

BinaryEditor& be() {
  if (!g_be) g_be = new BinaryEditor();
  return *g_be;
}

void wait_cursor(bool on) {
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(on);
}

int open_counted(const char* path, bool write) {
  ++be().opens;
  return write ? fs_open_rw(path) : fs_open_read(path);
}

// Reads exactly n bytes from the handle's position: a file that gives fewer has changed
// under the editor, which is an error, not its end.
bool read_exact(int h, uint8_t* into, uint32_t n) {
  uint32_t got = 0;
  while (got < n) {
    const long r = fs_read(h, into + got, n - got);
    if (r <= 0) return false;
    got += static_cast<uint32_t>(r);
  }
  return true;
}

bool BinaryEditor::write_back() {
  if (start < 0 || !dirty) return true;
  const int h = open_counted(copy.c_str(), true);
  if (h < 0) {
    show_error(2017);
    return false;
  }
  int err = 0;
  if (fs_seek(h, static_cast<uint32_t>(start)) != 0) err = 2018;
  else if (fs_write(h, cur, length) != static_cast<long>(length)) err = 2023;
  if (fs_close(h) != 0 && !err) err = 2020;
  if (err) {
    show_error(err);
    return false;
  }
  dirty = false;
  return true;
}

bool BinaryEditor::load(uint32_t at) {
  if (at >= size) return false;
  const uint32_t n = std::min<uint32_t>(kBinaryWindowBytes, size - at);
  start = -1;
  for (int k = 0; k < 2; ++k) {
    const std::string& path = k == 0 ? copy : edited;
    const int h = open_counted(path.c_str(), false);
    if (h < 0) {
      show_error(2017);
      return false;
    }
    const bool ok = fs_seek(h, at) == 0 && read_exact(h, k == 0 ? cur : saved, n);
    fs_close(h);
    if (!ok) {
      show_error(2018);
      return false;
    }
  }
  start = at;
  length = n;
  dirty = false;
  return true;
}

void enable_items(bool on) {
  if (ui::Backend* b = ui::backend())
    for (int id : kFileItems) b->enable_menu_item(id, on);
}

void drop_copy() {
  BinaryEditor& e = be();
  if (!e.copy.empty()) fs_delete_forced(e.copy.c_str(), true);
  e.copy.clear();
  e.start = -1;
  e.dirty = false;
}

// Copies what `in` has left into `out` through `block` (kBinaryCopyBlock bytes) and closes
// both: 0, or 2018 / 2023 / 2020 for the read, the write or the close that failed.
int copy_whole(WholeFile& in, int out, char* block) {
  int err = 0;
  while (!err && !in.at_end()) {
    const long long got = fs_read_whole(&in, block, kBinaryCopyBlock);
    if (got <= 0) err = 2018;  // nothing more before the promised end is no end
    else if (fs_write(out, block, static_cast<unsigned>(got)) != got) err = 2023;
  }
  if (fs_close(out) != 0 && !err) err = 2020;
  fs_close_whole(&in);
  return err;
}

// The copy of the edited file: 0, or the message to show (the copy is gone then).
int make_copy() {
  BinaryEditor& e = be();
  drop_copy();
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBinaryCopyBlock]);
  if (!block) return 2071;
  WholeFile in;
  ++e.opens;
  if (fs_open_whole(e.edited.c_str(), &in) != 0) return fs_failure_text(2017);
  if (in.size > 0xFFFFFFFFull) {
    fs_close_whole(&in);
    return kMsgFileTooLarge;
  }
  char temp[300];
  int out = -1;
  if (make_temp_name(temp) == 0) {
    e.copy = temp;
    out = fs_create(temp);
  }
  if (out < 0) {
    fs_close_whole(&in);
    drop_copy();
    return 2022;
  }
  int err = copy_whole(in, out, block.get());
  if (err) {
    drop_copy();
    return err;
  }
  e.size = static_cast<uint32_t>(in.size);
  e.modified = false;
  return 0;
}

class NameProc : public ui::DialogProc {
 public:
  explicit NameProc(std::string n) : n_(std::move(n)) {}
  void init(ui::DialogHost& h) override { h.set_text(192, n_); }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1 || id == 2) h.end(id == 1 ? 1 : 0);
  }

 private:
  std::string n_;
};

// Starts editing e.edited; false when nothing is edited (a message or BINEDITNULL shown).
bool start_file() {
  BinaryEditor& e = be();
  wait_cursor(true);
  const int r = make_copy();
  wait_cursor(false);
  if (r) {
    show_error(r);
    return false;
  }
  if (e.size == 0) {
    drop_copy();
    NameProc p(e.name);
    run_dialog("BINEDITNULL", p);
    return false;
  }
  e.editing = true;
  report_set_item(e.name);
  hex_window_reset(e.size);
  enable_items(true);
  return true;
}

// The end of one file's editing: the copy goes, the view is emptied.
void end_file() {
  BinaryEditor& e = be();
  drop_copy();
  e.editing = false;
  e.modified = false;
  e.size = 0;
  enable_items(false);
  hex_window_reset(0);
}

void close_editor() {
  BinaryEditor& e = be();
  end_file();
  const bool walk = e.walk;
  hex_window_detach();
  e.open = false;
  e.walk = false;
  if (work_window_open() && work_window_title() == kTitle) close_report_window();
  if (walk) free_walk();
}

bool editor_shown() { return be().open && work_window_open() && work_window_title() == kTitle; }

bool open_window() {
  if (open_report_window(kTitle)) return false;
  BinaryEditor& e = be();
  e.open = true;
  e.editing = false;
  e.walk = false;
  e.opens = 0;
  hex_window_attach(&e, 7, 2);
  enable_items(false);
  return true;
}

// Puts the working copy in the edited file's place: the bytes go to a new file beside it,
// which replaces it only when complete, so a read-only file, a full disk or a directory
// that takes no new file leave it as it was. 0, or the message.
int replace_with_copy() {
  BinaryEditor& e = be();
  uint8_t attr = 0;
  if (fs_get_attributes(e.edited.c_str(), &attr) != 0) return 2017;
  if (attr & 0x01) return 2022;  // DOS would not open it for writing either
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBinaryCopyBlock]);
  if (!block) return 2071;
  WholeFile in;
  ++e.opens;
  if (fs_open_whole(e.copy.c_str(), &in) != 0) return 2017;
  std::string temp;
  const int out = fs_create_temp_beside(e.edited.c_str(), &temp);
  if (out < 0) {
    fs_close_whole(&in);
    return 2022;
  }
  int err = copy_whole(in, out, block.get());
  if (!err && fs_set_attributes(temp.c_str(), static_cast<uint8_t>((attr & 0x06) | 0x20)) != 0) err = 2013;
  if (!err && fs_replace(temp.c_str(), e.edited.c_str()) != 0) err = 2022;
  if (err) fs_delete_forced(temp.c_str(), true);
  return err;
}

// Saves the copy over the edited file; 0, or 1 after a message (the edits are kept).
int save() {
  BinaryEditor& e = be();
  if (!e.editing) return 1;
  wait_cursor(true);
  // A window that cannot be written back stays with its edits.
  if (!e.write_back()) {
    wait_cursor(false);
    return 1;
  }
  e.start = -1;  // its saved bytes are about to change
  const int r = replace_with_copy();
  wait_cursor(false);
  if (r) {
    show_error(r);
    return 1;
  }
  e.modified = false;
  if (!e.in_subdir) note_path(source_pane(), e.edited.c_str(), false, true);
  hex_window_repaint();
  return 0;
}

class InfoProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    const BinaryEditor& e = be();
    const HexView& v = hex_window_view();
    char b[kTextMax];
    h.set_text(607, e.name);
    std::snprintf(b, sizeof b, text(2672), static_cast<unsigned long>(e.size));
    h.set_text(608, b);
    const unsigned long at = static_cast<unsigned long>(v.cursor_line) * 16UL + static_cast<unsigned long>(v.column);
    std::snprintf(b, sizeof b, text(2673), at, at);
    h.set_text(609, b);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1 || id == 2) h.end(1);
  }
};

void keep(uint16_t code) {
  schedule_step(code);
  g_step.keep_stepping = true;
}

void quit() {
  BinaryEditor& e = be();
  if (e.editing && e.modified) {
    char line[kTextMax];
    std::snprintf(line, sizeof line, text(2674), e.name.c_str());
    const int a = ask_yes_no_cancel(line, text(2675));
    if (a != 539 && a != 540) return;
    if (a == 539 && save() != 0) return;
  }
  if (!e.walk) return close_editor();
  end_file();
  report_set_item(std::string(12, ' '));
  schedule_step(kStepBinEditFile);
}

void undo_file() {
  BinaryEditor& e = be();
  if (!e.editing || ask_ok_cancel("BINEDITUNDO") != 1) return;
  wait_cursor(true);
  const int r = make_copy();
  wait_cursor(false);
  if (r) {
    show_error(r);
    // Without a copy there is nothing left to edit.
    if (e.walk) {
      end_file();
      schedule_step(kStepBinEditFile);
    } else {
      close_editor();
    }
    return;
  }
  hex_window_reset(e.size);
}

bool BinaryEditor::editor_command(int id) {
  switch (id) {
    case 9013: save(); return true;
    case 9007:
      if (editing) {
        InfoProc p;
        run_dialog("BINEDITINFO", p);
      }
      return true;
    case 9019: undo_file(); return true;
    case 9006: quit(); return true;
    default: return false;
  }
}

// The walk.

void walk_start() {
  if (!editor_shown()) return end_abort();
  if (build_walk(true, kWalkSelectedFilter, false) != 0) {
    show_error(2071);
    return close_editor();
  }
  if (walk_aborted()) return close_editor();
  rewind_walk();
  be().walk = true;
  keep(kStepBinEditFile);
}

void file_step() {
  if (!editor_shown()) return end_abort();
  BinaryEditor& e = be();
  DirEntry rec;
  if (!next_walk_file(rec)) return close_editor();
  const std::string dir = walk_source_dir();
  std::string padded, plain;
  record_names(rec, padded, plain);
  report_set_source(dir);
  if (!walk_single_file()) {
    const WalkFileChoice c = ask_walk_file("BINEDFILE", dir, plain);
    if (c == WalkFileChoice::Next) return keep(kStepBinEditFile);
    if (c != WalkFileChoice::Edit) return close_editor();
  }
  e.name = plain;
  e.edited = dir + (dir.back() == '\\' ? "" : "\\") + plain;
  e.in_subdir = walk_depth() != 0;
  // A file that cannot be edited (unreadable, empty) passes to the next one.
  if (!start_file()) return keep(kStepBinEditFile);
  // No step follows: the walk waits until the user leaves the file.
}

}  // namespace

void wire_binary_editor(bool (*single_entry)()) {
  g_single_entry = single_entry;
  static bool done = false;
  if (done) return;
  done = true;
  register_step(kStepBinEditFirst, walk_start);
  register_step(kStepBinEditFile, file_step);
}

void binary_edit_command(int) {
  wire_binary_editor(g_single_entry);
  CursorEntry cursor;
  const bool single = single_entry_mode(g_single_entry && g_single_entry());
  if (!take_cursor_or_selection(single, cursor)) return;
  if (!open_window()) return;
  report_source_header();
  if (!single) {
    schedule_step(kStepBinEditFirst);
    return;
  }
  BinaryEditor& e = be();
  e.edited = cursor.full_path;
  e.name = cursor.file_name;
  e.in_subdir = false;
  if (!start_file()) close_editor();
}

BinaryEditorState binary_editor_state() {
  BinaryEditorState s;
  if (!g_be) return s;
  const BinaryEditor& e = *g_be;
  s.editing = e.editing;
  s.modified = e.modified;
  s.edited = e.edited;
  s.working_copy = e.copy;
  s.size = e.size;
  s.file_opens = e.opens;
  return s;
}

}  // namespace kv
