// The text editor.
#include "viewing/text_editor.h"

#include <cstdio>
#include <cstring>

#include "fileops/driver.h"
#include "fileops/step_codes.h"
#include "fileops/walk.h"
#include "fileops/walk_file.h"
#include "fileops/work_input.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "panes/pane_select_cursor.h"
#include "platform/dialog.h"
#include "platform/edit_text.h"
#include "platform/keys.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/fs_save.h"
#include "services/fs_whole.h"
#include "services/messages.h"

namespace kv {
namespace {

constexpr int kEditorTitle = 3692;
constexpr int kEditorItems[] = {9043, 9044, 9035, 9045, 9034, 9033, 9042, 9039, 9040, 9036, 9037, 9038, 9032, 9041};

struct Editor {
  bool open = false;
  bool editing = false;
  std::string dir;        // "X:\PATH"
  std::string name, ext;  // empty name: a new text
  bool save_as_only = false;  // a cut or binary file: never written over the original
  std::string original;       // its path
  std::string search;
  bool ignore_case = false;
  bool oem = false;
  // The file's entry in the Source pane: an index, -1 (looked up by name), -2 (a file of
  // a subdirectory: the pane is never told).
  int pane_index = -1;
  bool walk = false;         // the file comes from the selection walk
  bool walk_menu = false;    // the walk has shown its first file: the editing menu stays
};
Editor g_ed;
void (*g_menu_hook)(bool) = nullptr;
bool (*g_single_entry)() = nullptr;
constexpr int kIndexSubdir = -2;
void type_char(unsigned char c);
bool edit_key(int vk, int mods);

ui::EditControl* edit_box() {
  ui::Backend* b = ui::backend();
  return b ? b->edit_control() : nullptr;
}

std::string file_name() { return g_ed.ext.empty() ? g_ed.name : g_ed.name + "." + g_ed.ext; }
std::string file_path() {
  std::string d = g_ed.dir;
  if (d.empty() || d.back() != '\\') d += '\\';
  return d + file_name();
}

void enable_items(bool on) {
  ui::Backend* b = ui::backend();
  if (!b) return;
  for (int id : kEditorItems) b->enable_menu_item(id, on);
  b->check_menu_item(9038, g_ed.ignore_case);
  b->check_menu_item(9032, !g_ed.oem);
  b->check_menu_item(9041, g_ed.oem);
}

// The edit control below the header line.
ui::Rect edit_rect() {
  const WorkState& s = work_state();
  ui::Rect r = s.rect;
  const int top = s.header_end1 + 2;
  r.y += top;
  r.h = std::max(0, r.h - top);
  return r;
}

void show_editor(bool on) {
  g_ed.editing = on;
  if (on && g_ed.walk) g_ed.walk_menu = true;
  if (g_menu_hook) g_menu_hook(on || g_ed.walk_menu);
  if (ui::EditControl* e = edit_box()) {
    e->set_font(g_ed.oem ? ui::FontKind::Oem : ui::FontKind::Fixed);
    e->show(on, edit_rect());
  }
  enable_items(on);
}

void close_editor() {
  if (ui::EditControl* e = edit_box()) {
    e->show(false, {});
    e->set_text("");
  }
  const bool walk = g_ed.walk;
  g_ed = Editor{};
  set_work_input_for_title(kEditorTitle, WorkInput{});
  if (work_window_open()) close_report_window();
  if (walk) free_walk();
}

// Loads the current file into the control; false after a message.
bool load_current() {
  EditorLoad l;
  const int r = editor_read_file(file_path().c_str(), &l);
  if (r) {
    show_error(r);
    return false;
  }
  ui::EditControl* e = edit_box();
  if (!e) {
    show_error(2044);
    return false;
  }
  e->set_text(l.bytes);
  g_ed.save_as_only = l.too_long || l.has_nul;
  g_ed.original = file_path();
  e->set_read_only(g_ed.save_as_only);
  show_editor(true);
  if (l.too_long) show_error(2043);
  else if (l.has_nul) show_error(3801);
  return true;
}

bool open_window() {
  if (open_report_window(kEditorTitle)) return false;
  g_ed = Editor{};
  g_ed.open = true;
  // Typed characters reach the control (the real backend's control takes its own keys).
  WorkInput in;
  in.character = type_char;
  in.key = edit_key;
  in.resized = [] {
    if (g_ed.editing)
      if (ui::EditControl* e = edit_box()) e->show(true, edit_rect());
  };
  set_work_input_for_title(kEditorTitle, in);
  // A new editor starts with the ANSI font.
  if (ui::EditControl* e = edit_box()) e->set_font(ui::FontKind::Fixed);
  report_source_header();
  const Pane& p = source_pane();
  g_ed.dir = std::string(1, p.drive) + ":" + p.path;
  return true;
}

// Writes the text under the current name; 0, or 1 after a message (nothing written).
int save_current();

int save_as() {
  char name[9] = "", ext[4] = "";
  if (g_ed.name.empty()) {
    std::snprintf(ext, sizeof ext, "%s", text(2469));
  } else {
    std::snprintf(name, sizeof name, "%s", g_ed.name.c_str());
    std::snprintf(ext, sizeof ext, "%s", g_ed.ext.c_str());
  }
  if (!ask_name(text(2468), name, ext)) return 1;
  g_ed.name = name;
  g_ed.ext = ext;
  if (g_ed.pane_index != kIndexSubdir) g_ed.pane_index = -1;
  report_set_item(file_name());
  return save_current();
}

int save_current() {
  ui::EditControl* e = edit_box();
  if (!e) return 1;
  for (;;) {
    if (fs_exists(g_ed.dir.c_str()) != 0 && g_ed.dir.size() > 3) {
      show_error(2005);
      return 1;
    }
    const std::string path = file_path();
    if (g_ed.save_as_only && fs_same_file(path.c_str(), g_ed.original.c_str()) == 1) {
      // Only part of this file, or not its NUL bytes, is in the control: writing it over the
      // original would lose the rest.
      show_error(3801);
      return 1;
    }
    if (fs_exists(path.c_str()) == 0) {
      uint8_t attr = 0;
      if (fs_get_attributes(path.c_str(), &attr) == 0 && (attr & 0x10)) {
        show_error(2040);
        return 1;
      }
      char q[200];
      std::snprintf(q, sizeof q, text(2466), file_name().c_str());
      const int a = ask_replace_or_rename(q);
      if (a == 0) return 1;
      if (a == 3) {
        char name[9], ext[4];
        std::snprintf(name, sizeof name, "%s", g_ed.name.c_str());
        std::snprintf(ext, sizeof ext, "%s", g_ed.ext.c_str());
        if (!ask_name(text(2467), name, ext)) return 1;
        g_ed.name = name;
        g_ed.ext = ext;
        if (g_ed.pane_index != kIndexSubdir) g_ed.pane_index = -1;
        report_set_item(file_name());
        continue;
      }
    }
    ui::Backend* b = ui::backend();
    if (b) b->set_wait_cursor(true);
    const std::string bytes = e->text();
    const int r = fs_save_replacing(path.c_str(), bytes.data(), bytes.size());
    if (b) b->set_wait_cursor(false);
    if (r) {
      show_error(r);
      return 1;
    }
    // The pane shows the saved file as a placeholder (no size, date or time) until it is
    // read again; the new file is complete before the old one goes, so a failed save leaves
    // the pane's entry as it was.
    if (g_ed.pane_index != kIndexSubdir) note_path(source_pane(), path.c_str(), false, true);
    e->set_modified(false);
    return 0;
  }
}

void quit() {
  ui::EditControl* e = edit_box();
  if (e && e->modified()) {
    const int a = ask_yes_no_cancel(text_str(3802).c_str(), text_str(3803).c_str());
    if (a == 2) return;
    if (a == 539 && (g_ed.name.empty() || g_ed.save_as_only ? save_as() : save_current()) != 0) return;
  }
  if (!g_ed.walk) return close_editor();
  // The walk goes on with the next file.
  if (e) {
    e->set_text("");
    e->show(false, {});
  }
  report_set_item(std::string(12, ' '));
  show_editor(false);
  schedule_step(kStepEditFile);
}

// The walk over the selection.

void keep(uint16_t code) {
  schedule_step(code);
  g_step.keep_stepping = true;
}

void close_walk() { close_editor(); }

void edit_walk_start() {
  if (!editor_open()) return end_abort();
  report_source_header();
  if (build_walk(true, kWalkSelectedFilter, false) != 0) {
    show_error(2071);
    return close_walk();
  }
  if (walk_aborted()) return close_walk();
  rewind_walk();
  keep(kStepEditFile);
}

void edit_file_step() {
  if (!editor_open()) return end_abort();
  DirEntry e;
  if (!next_walk_file(e)) return close_walk();
  const std::string dir = walk_source_dir();
  report_set_source(dir);
  g_ed.dir = dir;
  g_ed.name = e.name;
  g_ed.ext = e.ext;
  g_ed.pane_index = walk_depth() == 0 ? -1 : kIndexSubdir;
  if (!walk_single_file()) {
    const WalkFileChoice c = ask_walk_file("EDFILE", dir, file_name());
    if (c == WalkFileChoice::Next) return keep(kStepEditFile);
    if (c != WalkFileChoice::Edit) return close_walk();
  }
  g_ed.walk = true;
  report_set_item(file_name());
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  const bool ok = load_current();
  if (b) b->set_wait_cursor(false);
  if (!ok) return close_walk();
  // No step follows: the walk waits until the user leaves the file.
}

class SearchDialog : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    h.set_text(171, g_ed.search);
    h.set_check(172, true);
    h.set_check(173, g_ed.ignore_case);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 173) {
      g_ed.ignore_case = h.checked(173);
      enable_items(true);
    } else if (id == 1) {
      g_ed.search = h.get_text(171).substr(0, 30);
      h.end(h.checked(172) ? 2 : 1);
    } else if (id == 2) {
      h.end(0);
    }
  }
};

void find(bool from_start) {
  ui::EditControl* e = edit_box();
  if (!e) return;
  if (g_ed.search.empty()) {
    show_error(2041);
    return;
  }
  size_t from = 0, to = 0;
  e->selection(&from, &to);
  const std::string t = e->text();
  // The search text was typed as characters: under the OEM font they are looked for as the
  // bytes that show them; a character the font has no byte for is nowhere in the text.
  bool all = true;
  const std::string what = edit::typed_bytes(g_ed.search, g_ed.oem, &all);
  const size_t at = all ? editor_find(t, what, from_start ? 0 : to, g_ed.ignore_case, g_ed.oem) : std::string::npos;
  if (at == std::string::npos) {
    show_error(2042);
    return;
  }
  e->set_selection(at, at + what.size());
}

void type_char(unsigned char c) {
  if (!g_ed.editing) return;
  if (ui::EditControl* e = edit_box()) {
    size_t f, t;
    if (c == '\r') {
      // A new line ends as the line it cuts does.
      e->selection(&f, &t);
      e->replace_selection(edit::typed_break(e->text(), f));
    } else if (c == 8) {
      e->selection(&f, &t);
      // A CR LF pair goes as one line end.
      if (f == t && f > 0) e->set_selection(f - (f > 1 && e->text().compare(f - 2, 2, "\r\n") == 0 ? 2 : 1), f);
      e->replace_selection("");
    } else {
      e->replace_selection(edit::typed_bytes(std::string(1, static_cast<char>(c)), g_ed.oem));
    }
  }
}

// The editing keys that arrive as keys rather than characters when the main window holds
// the focus (the real backend's control takes its own keys while it has the focus).
bool edit_key(int vk, int mods) {
  if (!g_ed.editing || (mods & (ui::kModCtrl | ui::kModAlt))) return false;
  ui::EditControl* e = edit_box();
  if (!e) return false;
  switch (vk) {
    case vk::kReturn: type_char('\r'); return true;
    case vk::kBack: type_char(8); return true;
    case vk::kTab: type_char('\t'); return true;
    case vk::kDelete: {
      size_t f, t;
      e->selection(&f, &t);
      if (f == t) e->set_selection(f, f + (e->text().compare(f, 2, "\r\n") == 0 ? 2 : 1));
      e->replace_selection("");
      return true;
    }
    default: return false;
  }
}

}  // namespace

int editor_read_file(const char* path, EditorLoad* out) {
  *out = EditorLoad{};
  WholeFile f;
  if (fs_open_whole(path, &f) != 0) return 2017;
  std::string buf(kEditorMaxBytes + 1, '\0');
  size_t got = 0;
  while (got < buf.size()) {
    const long long n = fs_read_whole(&f, &buf[got], buf.size() - got);
    if (n < 0) {
      fs_close_whole(&f);
      return 2018;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  fs_close_whole(&f);
  buf.resize(got);
  if (got > kEditorMaxBytes) {
    out->too_long = true;
    buf.resize(kEditorMaxBytes);
  }
  out->has_nul = buf.find('\0') != std::string::npos;
  out->bytes = std::move(buf);
  return 0;
}

size_t editor_find(const std::string& text, const std::string& what, size_t from, bool ignore_case, bool oem) {
  if (what.empty() || what.size() > text.size()) return std::string::npos;
  for (size_t i = from; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    for (; k < what.size(); ++k) {
      unsigned char a = static_cast<unsigned char>(text[i + k]);
      unsigned char b = static_cast<unsigned char>(what[k]);
      if (ignore_case) {
        a = edit::search_upper(a, oem);
        b = edit::search_upper(b, oem);
      }
      if (a != b) break;
    }
    if (k == what.size()) return i;
  }
  return std::string::npos;
}

void set_editor_menu_hook(void (*install)(bool editing)) { g_menu_hook = install; }

void wire_text_editor(bool (*single_entry)()) {
  g_single_entry = single_entry;
  driver_init();
  static bool done = false;
  if (done) return;
  done = true;
  register_step(kStepEditFirst, edit_walk_start);
  register_step(kStepEditFile, edit_file_step);
}

bool editor_open() { return g_ed.open && work_window_open() && work_window_title() == kEditorTitle; }

void edit_file_command(int) {
  if (!single_entry_mode(g_single_entry && g_single_entry())) {
    if (require_selection()) return;
    if (!open_window()) return;
    if (g_menu_hook) g_menu_hook(false);
    schedule_step(kStepEditFirst);
    return;
  }
  if (prepare_cursor_entry()) return;
  if (!open_window()) return;
  const CurrentFile& c = g_current_file;
  g_ed.pane_index = c.index;
  std::string full = c.name;
  const size_t dot = full.rfind('.');
  g_ed.name = dot == std::string::npos ? full : full.substr(0, dot);
  g_ed.ext = dot == std::string::npos ? std::string() : full.substr(dot + 1);
  report_set_item(file_name());
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  const bool ok = load_current();
  if (b) b->set_wait_cursor(false);
  if (!ok) close_editor();
}

void new_text_command(int) {
  if (pane_check_state(source_pane())) return;
  if (!open_window()) return;
  if (ui::EditControl* e = edit_box()) e->set_text("");
  g_ed.save_as_only = false;
  show_editor(true);
}

void editor_command(int id) {
  if (!editor_open() || !g_ed.editing) return;
  ui::EditControl* e = edit_box();
  if (!e) return;
  switch (id) {
    case 9043:
      if (g_ed.name.empty() || g_ed.save_as_only) save_as();
      else save_current();
      break;
    case 9044: save_as(); break;
    case 9035: quit(); return;
    case 9045: e->undo(); break;
    case 9034: e->cut(); break;
    case 9033: e->copy(); break;
    case 9042: e->paste(); break;
    case 9039: e->set_selection(0, e->text().size()); break;
    case 9040: e->set_selection(0, 0); break;
    case 9036: {
      SearchDialog d;
      const int r = run_dialog("EDSEARCH", d);
      if (r > 0) find(r == 2);
      break;
    }
    case 9037: find(false); break;
    case 9038:
      g_ed.ignore_case = !g_ed.ignore_case;
      enable_items(true);
      break;
    case 9032:
    case 9041:
      g_ed.oem = id == 9041;
      e->set_font(g_ed.oem ? ui::FontKind::Oem : ui::FontKind::Fixed);
      enable_items(true);
      break;
    default: break;
  }
  e->focus();
}

}  // namespace kv
