/*
 * Turns keys, mouse events and scroll actions into cursor moves, scrolling, selection and commands
 * for the two panes. A cursor is a row relative to the pane's top entry, with -1 for none, so
 * cursor_entry adds the two to find the entry. When a mouse is present, cursor_to_row moves the
 * pointer and both cursors are read back from its position, so keys and mouse share one path.
 * panes_mouse sorts events among buttons, scroll bar and list, and keeps a thumb drag in g_drag
 * between calls. Scrolling goes through set_top, which keeps the top entry in range.
 */
#include "panes/pane_input.h"

#include <algorithm>
#include <cstring>

#include "panes/choosers.h"
#include "panes/pane_select.h"
#include "platform/codepage.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {
namespace {

// A callback that is not set counts as yes, here and in mouse_present.
bool main_view() { return !pane_env().main_view_shown || pane_env().main_view_shown(); }
bool mouse_present() { return !pane_env().mouse_present || pane_env().mouse_present(); }

// The key and command functions check this first, so the code after it can rely on at least one
// entry and an existing window.
bool usable(const Pane& p) { return p.state == kPaneValid && p.count > 0 && pane_window(p).exists; }

// Rows of the pane that hold entries from the top.
int rows_with_entries(const Pane& p) { return std::max(0, std::min(p.visible_rows, p.count - p.top)); }

// Callers may pass any position, since it is clamped here. With 30 entries and 10 rows max_top is
// 20, so 25 becomes 20 and -1 becomes 0; a list shorter than the pane always starts at 0.
void set_top(Pane& p, int top) {
  p.max_top = std::max(0, p.count - p.visible_rows);
  p.top = std::clamp(top, 0, p.max_top);
}

// Scroll-bar drag in progress.
struct Drag {
  // -1 while no thumb is being dragged.
  int pane = -1;
  int offset = 0;   // pointer to thumb top
};
Drag g_drag;

}  // namespace

int cursor_entry(const Pane& p) {
  if (p.cursor_row < 0 || p.state != kPaneValid) return -1;
  int i = p.top + p.cursor_row;
  // A row below the last entry gives -1 too: top 5 and row 4 mean entry 9, which a list of 8 does
  // not have.
  return i < p.count ? i : -1;
}

void cursor_from_mouse(Pane& p) {
  PaneWindow& w = pane_window(p);
  // Before the first painting the cursor row is left unchanged, not removed.
  if (!w.painted) return;
  if (pane_point_in_rows(p, w.mouse_x, w.mouse_y)) {
    // mouse_y counts from the frame, so the list's offset inside the frame comes off first. With
    // an offset of 20 and rows of 16, a mouse_y of 55 gives row 2. The lower limit of 1 prevents a
    // division by zero.
    int ly = w.place.list.y - w.place.frame.y;
    p.cursor_row = (w.mouse_y - ly) / std::max(1, w.place.row_height);
  } else {
    p.cursor_row = -1;
  }
}

void cursor_remove(Pane& p) { p.cursor_row = -1; }

void cursor_to_row(Pane& p, int row) {
  PaneWindow& w = pane_window(p);
  if (mouse_present()) {
    // The pointer goes to the middle of the row, 12.5 characters into the list, and the
    // cursors of both panes follow it.
    int x = w.place.list.x + (25 * w.place.char_width) / 2;
    int y = w.place.list.y + row * w.place.row_height + w.place.row_height / 2;
    // The pointer must move before the two rows are read back from it, otherwise they would
    // reflect the old position.
    set_main_mouse(x, y);
    cursor_from_mouse(g_panes[0]);
    cursor_from_mouse(g_panes[1]);
  } else {
    p.cursor_row = row;
  }
}

void cursor_follow(Pane& p) {
  if (p.cursor_row >= 0) cursor_to_row(p, p.cursor_row);
}

void cursor_to_entry(Pane& p, int index, bool from_below) {
  if (index < 0 || index >= p.count) return;
  if (index < p.top || index >= p.top + p.visible_rows) {
    // With 10 rows, entry 25 reached from below gives top 16 and lands on row 9; entry 4 gives top
    // 0.
    if (from_below) set_top(p, index < p.visible_rows ? 0 : index - p.visible_rows + 1);
    else set_top(p, index);
  }
  // The row is worked out after scrolling because set_top may have clamped. In a list of 30 with
  // 10 rows, entry 28 asked for as the top one gets top 20 and row 8.
  cursor_to_row(p, index - p.top);
  pane_paint(p, kPaintScroll);
}

void pane_key(Pane& p, int key) {
  if (!usable(p)) return;
  const int rows = p.visible_rows;
  if (rows <= 0) return;
  const int cur = p.cursor_row;
  // Counted before any scrolling, so only branches that leave top alone may use it; the others
  // call rows_with_entries again.
  const int filled = rows_with_entries(p);
  switch (key) {
    case kPaneUp:
      if (cur < 0) cursor_to_row(p, 0);
      else if (cur == 0) {
        // On the top row the list scrolls by one and the cursor stays on row 0, which then shows
        // the previous entry.
        if (p.top > 0) set_top(p, p.top - 1);
        cursor_to_row(p, 0);
      } else cursor_to_row(p, cur - 1);
      break;
    case kPaneDown:
      // Without a cursor, Down starts on the last row when entries fill the pane, otherwise on the
      // first.
      if (cur < 0) cursor_to_row(p, p.count - p.top >= rows ? rows - 1 : 0);
      else if (cur >= rows - 1) {
        if (p.top < p.max_top) set_top(p, p.top + 1);
        cursor_to_row(p, rows - 1);
      } else if (p.top + cur + 1 < p.count) cursor_to_row(p, cur + 1);
      break;
    case kPaneFirst:
      set_top(p, 0);
      cursor_to_row(p, 0);
      break;
    case kPaneLast:
      set_top(p, p.max_top);
      // A list of 3 entries in 10 rows puts the cursor on row 2, not on an empty row.
      cursor_to_row(p, rows_with_entries(p) - 1);
      break;
    case kPanePageUp:
      // The first press only brings the cursor to the top row; a press from there scrolls a page.
      if (cur == 0) set_top(p, p.top - rows);
      cursor_to_row(p, 0);
      break;
    case kPanePageDown:
      // Scrolls a page only from the last two rows. From higher up, or without a cursor, the
      // cursor just goes to the last filled row.
      if (cur >= 0 && cur >= rows - 2) {
        set_top(p, p.top + rows);
        cursor_to_row(p, std::min(cur, rows_with_entries(p) - 1));
      } else {
        cursor_to_row(p, filled - 1);
      }
      break;
    default:
      // An unknown key leaves without repainting.
      return;
  }
  pane_paint(p, kPaintScroll);
}

void toggle_cursor_entry(bool advance) {
  Pane& s = source_pane();
  if (!main_view() || !usable(s)) return;
  int i = cursor_entry(s);
  if (i < 0) return;
  pane_set_selected(s, i, !(s.entries[i].flags & kFlagSelected));
  if (advance) {
    // On the last row the list scrolls instead and the cursor stays there, now on the next entry.
    // At the end of the list nothing moves.
    if (s.cursor_row >= s.visible_rows - 1) {
      if (s.top < s.max_top) {
        set_top(s, s.top + 1);
        cursor_to_row(s, s.visible_rows - 1);
      }
    } else if (i + 1 < s.count) {
      cursor_to_row(s, s.cursor_row + 1);
    }
  }
  pane_paint(s, kPaintCursor);
}

int pane_enter_directory(Pane& p, const DirEntry& e) {
  char path[140];
  std::memcpy(path, p.path, sizeof p.path);
  path[sizeof p.path] = '\0';
  // The new path is built in a local buffer, so when the name cannot be appended the pane keeps
  // its path and is not reloaded.
  if (append_name_limited(path, e.name, e.ext)) return 1;
  pane_reload(p, p.drive, path, false);
  return 0;
}

namespace {

// The quick command box: the entry's line in 607, a button per command.
class QuickCommandProc : public ui::DialogProc {
 public:
  explicit QuickCommandProc(std::string line) : line_(std::move(line)) {}
  void init(ui::DialogHost& host) override { host.set_text(607, line_); }
  void command(ui::DialogHost& host, int id, int notify) override {
    if (notify != ui::kNotifyClicked) return;
    // The button's id is itself the command number. Button 2 ends the box with 0, which
    // quick_command takes as no command.
    if (id >= 9001 && id <= 9208) host.end(id);
    else if (id == 2) host.end(0);
  }

 private:
  std::string line_;
};

}  // namespace

void quick_command(Pane& p, bool from_mouse) {
  (void)from_mouse;  // the mouse already placed the cursor; keys and boxes alike use it
  if (!main_view() || !usable(p)) return;
  int i = cursor_entry(p);
  if (i < 0) return;
  // A copy, so the entry stays usable whatever happens to the pane's list while the box is open.
  const DirEntry e = p.entries[i];
  if (entry_is_dir(e)) {
    pane_enter_directory(p, e);
    return;
  }
  // Directories have already been entered in either pane; the command box for files opens only for
  // pane 0.
  if (pane_index(p) != 0) return;
  // Without a user_level callback the level counts as 2, which selects FASTMENU1.
  int level = pane_env().user_level ? pane_env().user_level() : 2;
  const char* box = level >= 2 ? "FASTMENU1" : level == 1 ? "FASTMENU2" : "FASTMENU3";
  char buf[kEntryLineMax];
  QuickCommandProc proc(entry_line_text(kColAttributes | kColDateTime, e, buf));
  int cmd = run_dialog(box, proc);
  if (cmd > 0 && pane_env().dispatch) pane_env().dispatch(cmd, true);
}

void enter_cursor_directory(Pane& p) {
  if (!main_view() || !usable(p)) return;
  int i = cursor_entry(p);
  if (i < 0 || !entry_is_dir(p.entries[i])) return;
  pane_enter_directory(p, p.entries[i]);
}

namespace {
void (*g_launcher)(const char*) = nullptr;
}  // namespace

void set_file_launcher(void (*launch)(const char* full_name)) { g_launcher = launch; }

void open_cursor_file(Pane& p) {
  if (!main_view() || !usable(p)) return;
  int i = cursor_entry(p);
  if (i < 0 || entry_is_dir(p.entries[i])) return;
  std::string full;
  if (!pane_entry_full_name(p, i, full)) {
    show_error(2003);
    return;
  }
  // A registered launcher takes precedence over the one in the pane environment. With neither, the
  // call does nothing.
  if (g_launcher) g_launcher(full.c_str());
  else if (pane_env().launch) pane_env().launch(full.c_str());
}

void type_ahead(unsigned char c) {
  if (!main_view()) return;
  Pane& p = g_panes[pane_under_mouse()];
  if (!usable(p)) return;
  const unsigned char want = cp::ansi_upper(c);
  int start = cursor_entry(p);
  // Starting after the cursor makes a repeated letter step through its matches. Without a cursor
  // the search starts at the top visible entry.
  start = start < 0 ? p.top : start + 1;
  bool wrapped = false;
  // Visits each entry once, the cursor entry last. With 10 entries and the cursor on 7, the order
  // is 8, 9, then 0 to 7.
  for (int n = 0; n < p.count; ++n) {
    int i = start + n;
    if (i >= p.count) {
      i -= p.count;
      wrapped = true;
    }
    const DirEntry& e = p.entries[i];
    if (!entry_is_blank(e) && cp::ansi_upper(static_cast<unsigned char>(e.name[0])) == want) {
      // A match further down that is out of view appears on the bottom row, one found after
      // wrapping at the top.
      cursor_to_entry(p, i, !wrapped);
      return;
    }
  }
}

void pane_tab() {
  Pane& s = source_pane();
  Pane& t = target_pane();
  // The mouse position decides the direction: over the source list Tab goes to the target pane,
  // from anywhere else to the source pane.
  const bool over_source = g_pane_windows[0].place.list.contains(main_mouse_x(), main_mouse_y());
  cursor_remove(s);
  cursor_remove(t);
  Pane& to = over_source ? t : s;
  if (usable(to) && to.visible_rows > 0) cursor_to_row(to, 0);
  panes_paint_all();
}

int header_char_at(const std::string& text, int x) {
  const PaneEnv& env = pane_env();
  if (x < 0) return -1;
  for (size_t i = 0; i < text.size(); ++i) {
    // Measures the whole text up to each character instead of adding single widths. With the
    // fallback of 8 pixels a character, x 20 gives index 2; a click past the end gives -1.
    int w = env.text_width ? env.text_width(text.substr(0, i + 1)) : int(i + 1) * 8;
    if (x < w) return int(i);
  }
  return -1;
}

void header_click(int k, int x_in_text) {
  Pane& p = g_panes[k];
  if (!main_view() || !p.drive || p.state == kPaneNoPath) return;
  const std::string header = pane_header_text(k);
  int idx = header_char_at(header, x_in_text);
  // The clickable part starts after the drive letter, colon, label and blank.
  int start = 2 + ((p.state == kPaneValid && p.label[0]) ? int(std::strlen(p.label)) : 0) + 1;
  int in_path = idx - start;
  const int len = int(std::strlen(p.path));
  if (idx < 0 || in_path < 0 || in_path >= len) return;
  if (len == 1) return;  // a root path
  char path[140];
  if (in_path == 0) {
    // A click on the leading backslash leads to the root.
    std::strcpy(path, "\\");
  } else {
    // The path is cut at the next backslash after the click, so a separator belongs to the
    // component that follows it. In \ONE\TWO\SIX, a click on W or on the backslash before TWO
    // leads to \ONE\TWO.
    const char* next = std::strchr(p.path + in_path + 1, '\\');
    if (!next) return;  // the last component
    size_t n = size_t(next - p.path);
    std::memcpy(path, p.path, n);
    path[n] = '\0';
  }
  pane_reload(p, p.drive, path, false);
}

void pane_scroll(Pane& p, ui::ScrollAction a, int position) {
  if (p.state != kPaneValid) return;
  switch (a) {
    case ui::ScrollAction::LineUp: set_top(p, p.top - 1); break;
    case ui::ScrollAction::LineDown: set_top(p, p.top + 1); break;
    case ui::ScrollAction::PageUp: set_top(p, p.top - p.visible_rows); break;
    case ui::ScrollAction::PageDown: set_top(p, p.top + p.visible_rows); break;
    case ui::ScrollAction::Top: set_top(p, 0); break;
    case ui::ScrollAction::Bottom: set_top(p, p.max_top); break;
    case ui::ScrollAction::Track: set_top(p, position); break;
  }
  // The pointer stays put while the entries move beneath it, so the cursor row is read again from
  // the mouse.
  cursor_from_mouse(p);
  pane_paint(p, kPaintScroll);
}

void pane_button(int k, int id, bool right) {
  Pane& p = g_panes[k];
  const PaneEnv& env = pane_env();
  if (id >= kPaneDriveButton0 && id < kPaneDriveButton0 + 26) {
    char letter = char('A' + id - kPaneDriveButton0);
    if (right) {
      // A floppy drive's button changes the disk in it.
      if (g_drives.floppy_kind[id - kPaneDriveButton0] != 0 &&
          g_drives.floppy_kind[id - kPaneDriveButton0] != 5) {
        // The pane is refreshed only if the changer returned 0 and the pane shows that same drive.
        if (open_disk_changer(letter, nullptr) == 0 && p.drive == letter) pane_disk_changed(p);
      }
      return;
    }
    pane_set_drive(p, letter);
    return;
  }
  if (right) return;
  static const int kCmds[6][2] = {{kPaneMoreDrives, 9139},   {kPaneTreeButton, 9143},
                                  {kPaneRereadButton, 9141}, {kPaneDiskButton, 9138},
                                  {kPaneRootButton, 9142},   {kPaneParentButton, 9140}};
  // Runs parallel to kCmds by position, so both tables must keep the same order. kPaneRootButton
  // at position 4 sends 9142 from pane 0 and 9188 from pane 1.
  static const int kTarget[6] = {9185, 9189, 9187, 9184, 9188, 9186};
  for (int j = 0; j < 6; ++j) {
    if (kCmds[j][0] != id) continue;
    int cmd = k == 0 ? kCmds[j][1] : kTarget[j];
    if (env.dispatch) env.dispatch(cmd, false);
    return;
  }
}

namespace {

const ui::ButtonFace* button_at(int k, int x, int y) {
  for (const auto& b : g_pane_windows[k].buttons)
    if (b.rect.contains(x, y)) return &b;
  return nullptr;
}

// Gives 1 to toggle the selection, 2 for the quick command, 3 to open the file and 0 for no
// action. For a press, the right button is tested before the middle and the left, and Ctrl before
// Shift.
int mouse_call(ui::MouseKind kind, int buttons, int mods) {
  int call = 0;
  const bool left = buttons & ui::kButtonLeft;
  if (kind == ui::MouseKind::DoubleClick && left) call = 2;
  else if (kind == ui::MouseKind::Down) {
    if (buttons & ui::kButtonRight) call = 2;
    else if (buttons & ui::kButtonMiddle) call = 3;
    else if (left && (mods & 2)) call = 2;       // Ctrl
    else if (left && (mods & 1)) call = 3;       // Shift
    else if (left) call = 1;
  }
  int mode = pane_env().mouse_mode ? pane_env().mouse_mode() : 0;
  // Mode 1 swaps calls 2 and 3, as 5 - 2 is 3 and 5 - 3 is 2; call 1 is unaffected.
  if (mode == 1 && (call == 2 || call == 3)) call = 5 - call;
  return call;
}

void scroll_click(Pane& p, int k, int x, int y) {
  const ui::Rect& sb = g_pane_windows[k].place.scroll;
  // The arrows are as high as the bar is wide. A bar at y 100, 200 high and 16 wide, has them at
  // 100 to 115 and 284 to 299.
  const int a = sb.w;
  if (y < sb.y + a) return pane_scroll(p, ui::ScrollAction::LineUp, 0);
  if (y >= sb.y + sb.h - a) return pane_scroll(p, ui::ScrollAction::LineDown, 0);
  ui::Rect thumb = pane_scroll_thumb(p);
  if (thumb.h == 0) return;
  if (thumb.contains(x, y)) {
    g_drag.pane = k;
    // Remembers where the thumb was gripped, so it does not jump to the pointer on the first move.
    g_drag.offset = y - thumb.y;
    return;
  }
  pane_scroll(p, y < thumb.y ? ui::ScrollAction::PageUp : ui::ScrollAction::PageDown, 0);
}

void scroll_drag(Pane& p, int k, int y) {
  const ui::Rect& sb = g_pane_windows[k].place.scroll;
  const int a = sb.w;
  const int track = sb.h - 2 * a;
  const int range = p.count - std::max(1, p.visible_rows);
  // Ensures a positive divisor below, and leaves when there is nothing to scroll.
  if (track <= a || range <= 0) return;
  int ty = y - g_drag.offset - sb.y - a;
  // The thumb counts as a high, so it travels track - a pixels; adding half of that rounds to the
  // nearest entry. With a travel of 184 and a range of 92, ty 51 gives 26.
  int pos = (ty * range + (track - a) / 2) / (track - a);
  pos = std::clamp(pos, 0, range);
  if (pos != p.top) pane_scroll(p, ui::ScrollAction::Track, pos);
}

}  // namespace

bool panes_mouse(ui::MouseKind kind, int x, int y, int buttons, int mods) {
  if (!panes_exist()) return false;
  const int cursors_before[2] = {g_panes[0].cursor_row, g_panes[1].cursor_row};
  set_main_mouse(x, y);

  if (kind == ui::MouseKind::Move) {
    // While the left button is held the drag goes on even when the pointer leaves the bar, as only
    // y is used.
    if (g_drag.pane >= 0 && (buttons & ui::kButtonLeft)) {
      scroll_drag(g_panes[g_drag.pane], g_drag.pane, y);
      return true;
    }
    // A move without the left button also ends a drag, in case no button release was seen.
    g_drag.pane = -1;
    if (!main_view()) return false;
    cursor_from_mouse(g_panes[0]);
    cursor_from_mouse(g_panes[1]);
    if (g_panes[0].cursor_row != cursors_before[0] || g_panes[1].cursor_row != cursors_before[1])
      pane_redraw();
    return g_pane_windows[0].place.frame.contains(x, y) || g_pane_windows[1].place.frame.contains(x, y);
  }

  if (kind == ui::MouseKind::Up) {
    g_drag.pane = -1;
    for (int k = 0; k < 2; ++k) {
      PaneWindow& w = g_pane_windows[k];
      if (!w.pressed) continue;
      int id = w.pressed;
      // Cleared before the redraw, so that the button no longer counts as pressed when the panes
      // are redrawn.
      w.pressed = 0;
      const ui::ButtonFace* b = button_at(k, x, y);
      pane_redraw();
      // The button acts only if the release falls on the one that was pressed; releasing elsewhere
      // cancels it.
      if (b && b->id == id && main_view()) pane_button(k, id, false);
      return true;
    }
    return false;
  }

  if (!main_view()) return false;
  for (int k = 0; k < 2; ++k) {
    PaneWindow& w = g_pane_windows[k];
    Pane& p = g_panes[k];
    if (!w.place.frame.contains(x, y)) continue;
    if (const ui::ButtonFace* b = button_at(k, x, y)) {
      // The right button acts on the press. The left one only records the button here, and the Up
      // event carries it out.
      if (kind == ui::MouseKind::Down && (buttons & ui::kButtonRight)) {
        pane_button(k, b->id, true);
      } else if (buttons & ui::kButtonLeft) {
        w.pressed = b->id;
        pane_redraw();
      }
      return true;
    }
    if (w.place.scroll.contains(x, y)) {
      if (buttons & ui::kButtonLeft) scroll_click(p, k, x, y);
      return true;
    }
    // Both cursors are set before the call is chosen, since the actions below work on the cursor
    // entry.
    cursor_from_mouse(g_panes[0]);
    cursor_from_mouse(g_panes[1]);
    if (!w.place.list.contains(x, y)) {
      pane_redraw();
      return true;
    }
    switch (mouse_call(kind, buttons, mods)) {
      case 1:
        // Only pane 0 has its selection toggled by a click; the other pane just repaints its
        // cursor.
        if (k == 0) toggle_cursor_entry(false);
        else pane_paint(p, kPaintCursor);
        break;
      case 2: quick_command(p, true); break;
      case 3: open_cursor_file(p); break;
      default: pane_redraw(); break;
    }
    return true;
  }
  return false;
}

}  // namespace kv
