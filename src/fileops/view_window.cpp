/*
 * Runs a scrollable view on lines held in the view store: it turns the line count into scroll
 * ranges, maps mouse input and command ids to moves, and describes the visible rows to the
 * painter. Scroll position, font mode and greyed items live in the shared WorkState; moves and
 * selection changes alter it and then call redraw(). The view opens with its commands off;
 * view_enable_commands turns them on, after which view_enable_item may grey single ones. Vertical
 * positions count groups of s.unit lines, so a position has to be multiplied by the unit to give a
 * line number.
 */
#include "fileops/view_window.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "fileops/driver.h"
#include "fileops/view_commands.h"
#include "fileops/view_store.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "services/messages.h"

namespace kv {
namespace {

// The commands of the view menu that wait for the list to be complete.
constexpr int kViewItems[] = {9049, 9048, 9046, 9030, 9031, 9027, 9050, 9052, 9051, 9029, 9028, 9047};

// Null until the setters below are called. view_item_usable tests both pointers, which is what
// lets view_command call them without a check of its own.
ViewCommandFn g_next_file = nullptr;
ViewCommandFn g_print = nullptr;

// Thickness in pixels used for both bars, the vertical one included; 17 is the fallback while
// there is no backend.
int hbar_height() {
  ui::Backend* b = ui::backend();
  return b ? b->metrics().scroll_width : 17;
}

void redraw() {
  if (work_state().painted) work_window_paint();
}

// Whether one item of the view menu may be chosen once the list is complete: its command
// is built, and "Fichier suivant" belongs to the file view only.
int view_item_bit(int id) {
  // The index in kViewItems doubles as the item's bit in view_greyed: 9049 is bit 0, 9046 is bit
  // 2. Other ids give -1 and have no greyed bit.
  for (size_t i = 0; i < std::size(kViewItems); ++i)
    if (kViewItems[i] == id) return int(i);
  return -1;
}

// Leaves commands_enabled out of the answer: view_command tests that separately, because 9027 may
// run without it.
bool view_item_usable(int id) {
  if (!work_command_built(id)) return false;
  const int bit = view_item_bit(id);
  if (bit >= 0 && (work_state().view_greyed >> bit & 1u)) return false;
  if (id == 9046) return work_state().title == 3688 && g_next_file;
  if (id == 9048) return g_print != nullptr;
  return true;
}

}  // namespace

void set_view_next_file(ViewCommandFn fn) { g_next_file = fn; }
void set_view_print(ViewCommandFn fn) { g_print = fn; }

int view_default_font(int title) { return title == 3704 || title == 3705 ? 2 : 0; }

// The check marks follow font_mode as it stands at this call; a later view_set_font sets them
// again.
void view_window_opened() {
  WorkState& s = work_state();
  s.commands_enabled = false;
  s.view_greyed = 0;
  if (ui::Backend* b = ui::backend()) {
    for (int id : kViewItems) b->enable_menu_item(id, false);
    // The SHA-256 list of a checksum run (9260): the run enables it when its list is complete.
    b->enable_menu_item(9260, false);
    for (int id : {9028, 9029, 9047}) b->check_menu_item(id, (id == 9028 && s.font_mode == 0) ||
                                                                  (id == 9029 && s.font_mode == 1) ||
                                                                  (id == 9047 && s.font_mode == 2));
  }
}

// Call this after view_enable_commands, which clears the greyed bits. An id outside kViewItems,
// such as 9260, has only its menu entry switched and no bit recorded.
void view_enable_item(int id, bool on) {
  WorkState& s = work_state();
  const int bit = view_item_bit(id);
  if (bit >= 0) {
    if (on) s.view_greyed &= ~(1u << bit);
    else s.view_greyed |= 1u << bit;
  }
  if (ui::Backend* b = ui::backend()) b->enable_menu_item(id, on && (bit < 0 || view_item_usable(id)));
}

void view_enable_commands(bool on) {
  WorkState& s = work_state();
  s.commands_enabled = on;
  // Greying of single items does not survive this call, whether the commands go on or off.
  s.view_greyed = 0;
  if (ui::Backend* b = ui::backend()) {
    for (int id : kViewItems) b->enable_menu_item(id, on && view_item_usable(id));
  }
}

bool view_commands_enabled() { return work_state().commands_enabled; }

// Rounds up so that a partly visible last line is painted too: 405 pixels above the horizontal bar
// at font height 16 give (405 + 15) / 16 = 26 rows. font_height is the divisor and must not be
// zero here.
uint32_t view_rows() {
  const WorkState& s = work_state();
  int h = std::max(0, s.rect.h - hbar_height());
  return static_cast<uint32_t>((h + s.font_height - 1) / s.font_height);
}
uint32_t view_scroll_unit() { return work_state().unit; }
uint32_t view_scroll_max() { return work_state().v_max; }
uint32_t view_top_line() { return work_state().top * work_state().unit; }

void view_reset_scroll(bool redraw_now) {
  WorkState& s = work_state();
  // Counting an empty store as one line keeps v_max at 0; with n = 0 the unsigned subtraction
  // below would wrap.
  uint32_t n = std::max<uint32_t>(1, view_line_count());
  s.unit = n / 30000 + 1;   // smallest u with n / u <= 29999
  // Last position, with the line count divided by the unit and rounded up: 65000 lines give unit
  // 3, 21667 positions and v_max 21666.
  s.v_max = (n + s.unit - 1) / s.unit - 1;
  s.h_max = view_line_count() == 0 ? 0 : 399;
  s.top = 0;
  s.h_pos = 0;
  s.scroll_init = true;
  if (redraw_now) redraw();
}

void view_grow_scroll() {
  WorkState& s = work_state();
  const uint32_t top_line = s.top * s.unit;
  const uint32_t n = std::max<uint32_t>(1, view_line_count());
  s.unit = n / 30000 + 1;
  s.v_max = (n + s.unit - 1) / s.unit - 1;
  s.h_max = view_line_count() == 0 ? 0 : 399;
  s.top = std::min(top_line / s.unit, s.v_max);
  s.scroll_init = true;
  redraw();
}

void view_window_first_paint() {
  WorkState& s = work_state();
  // A range already set by view_reset_scroll or view_grow_scroll is kept, so lines added before
  // the first paint do not lose their position.
  if (!s.scroll_init) view_reset_scroll(false);
}

void view_set_font(int mode, bool redraw_now) {
  WorkState& s = work_state();
  // Any mode outside 0..2, not just -1, selects the default of the current title.
  if (mode < 0 || mode > 2) mode = view_default_font(s.title);
  s.font_mode = mode;
  view_window_measure();
  if (ui::Backend* b = ui::backend()) {
    b->check_menu_item(9028, mode == 0);
    b->check_menu_item(9029, mode == 1);
    b->check_menu_item(9047, mode == 2);
  }
  if (redraw_now) redraw();
}

void view_window_describe(ui::WorkWindowDisplay& d) {
  const WorkState& s = work_state();
  d.font = s.font_mode == 1 ? ui::FontKind::Window : s.font_mode == 2 ? ui::FontKind::Oem : ui::FontKind::Fixed;
  const int sb = hbar_height();
  d.vscroll = d.hscroll = true;
  // The list starts 2 pixels below the window's top edge; view_click subtracts the same 2, so
  // change both together.
  d.list = ui::Rect{s.rect.x, s.rect.y + 2, std::max(0, s.rect.w - sb), std::max(0, s.rect.h - sb - 2)};
  d.vbar = ui::Rect{s.rect.x + s.rect.w - sb, s.rect.y, sb, std::max(0, s.rect.h - sb)};
  d.hbar = ui::Rect{s.rect.x, s.rect.y + s.rect.h - sb, std::max(0, s.rect.w - sb), sb};
  const uint32_t rows = view_rows();
  // With a page of 1 the bar covers positions 0 to v_max, so the last group of lines can be
  // scrolled up to the top of the window.
  d.v_total = static_cast<int>(s.v_max) + 1;
  d.v_pos = static_cast<int>(s.top);
  d.v_page = 1;
  d.h_total = s.h_max + 1;
  d.h_pos = s.h_pos;
  d.h_page = 1;
  d.x_offset = s.h_pos * s.char_width;
  std::vector<std::string> texts;
  uint32_t first = s.top * s.unit;
  // A failed read shows an empty list instead of a partly filled one.
  if (view_read_lines(first, rows, texts) != 0) texts.clear();
  for (uint32_t i = 0; i < texts.size(); ++i) {
    const ViewLineRecord* rec = view_line(first + i);
    ui::WorkRow r;
    r.text = std::move(texts[i]);
    r.selected = rec && (rec->flags & kLineSelected);
    r.struck = rec && (rec->flags & kLineStruck);
    d.rows.push_back(std::move(r));
  }
}

void view_vscroll(ui::ScrollAction a, int position) {
  WorkState& s = work_state();
  int64_t top = s.top;
  // A page is measured in positions, not lines: 400 pixels at font height 16 are 25 rows, which at
  // unit 3 make 8 positions. It is at least 1, so paging moves even with a large unit.
  const int64_t page = std::max<int64_t>(1, (s.rect.h / std::max(1, s.font_height)) / int64_t(s.unit));
  switch (a) {
    case ui::ScrollAction::LineUp: top -= 1; break;
    case ui::ScrollAction::LineDown: top += 1; break;
    case ui::ScrollAction::PageUp: top -= page; break;
    case ui::ScrollAction::PageDown: top += page; break;
    case ui::ScrollAction::Track: top = position; break;
    case ui::ScrollAction::Top: top = 0; break;
    case ui::ScrollAction::Bottom: top = s.v_max; break;
  }
  top = std::clamp<int64_t>(top, 0, s.v_max);
  if (top == s.top) return;
  s.top = static_cast<uint32_t>(top);
  redraw();
}

void view_hscroll(ui::ScrollAction a, int position) {
  WorkState& s = work_state();
  int pos = s.h_pos;
  // Half the window's width in characters: 640 pixels at 8 per character give 40 columns.
  int page = std::max(1, s.rect.w / 2 / std::max(1, s.char_width));
  switch (a) {
    case ui::ScrollAction::LineUp: pos -= 1; break;
    case ui::ScrollAction::LineDown: pos += 1; break;
    case ui::ScrollAction::PageUp: pos -= page; break;
    case ui::ScrollAction::PageDown: pos += page; break;
    case ui::ScrollAction::Track: pos = position; break;
    case ui::ScrollAction::Top: pos = 0; break;
    case ui::ScrollAction::Bottom: pos = s.h_max; break;
  }
  pos = std::clamp(pos, 0, s.h_max);
  if (pos == s.h_pos) return;
  s.h_pos = pos;
  redraw();
}

namespace {

// The dragged thumb: 0 none, 1 vertical, 2 horizontal.
int g_drag = 0;

struct Bar {
  ui::Rect r;
  bool vertical;
  int total, pos;
};

// These rectangles must equal vbar and hbar of view_window_describe, or clicks would miss what is
// painted. The square where the bars would meet belongs to neither.
Bar bar_of(bool vertical) {
  const WorkState& s = work_state();
  const int sb = hbar_height();
  if (vertical)
    return {ui::Rect{s.rect.x + s.rect.w - sb, s.rect.y, sb, std::max(0, s.rect.h - sb)}, true,
            static_cast<int>(s.v_max) + 1, static_cast<int>(s.top)};
  return {ui::Rect{s.rect.x, s.rect.y + s.rect.h - sb, std::max(0, s.rect.w - sb), sb}, false, s.h_max + 1, s.h_pos};
}

// The position a point of the track stands for (the thumb drawn as the painter draws it).
int track_position(const Bar& b, int x, int y) {
  const int a = b.vertical ? b.r.w : b.r.h;
  const int len = (b.vertical ? b.r.h : b.r.w) - 2 * a;
  const int range = b.total - 1;
  if (len <= a || range <= 0) return 0;
  // Measured to the middle of the thumb, which is as long as an arrow. On a bar 17 wide and 417
  // high with range 100, a point 208 down gives at = 183 and 183 * 100 / 366 = position 50.
  const int at = (b.vertical ? y - b.r.y : x - b.r.x) - a - a / 2;
  return std::clamp(static_cast<int>(int64_t(at) * range / (len - a)), 0, range);
}

void move(bool vertical, ui::ScrollAction a, int pos) {
  if (vertical) view_vscroll(a, pos);
  else view_hscroll(a, pos);
}

}  // namespace

bool view_scroll_mouse(int kind, int x, int y, int buttons) {
  const auto k = static_cast<ui::MouseKind>(kind);
  // A drag keeps all mouse input, even off the bar, until the button is up. Testing the button
  // state as well ends the drag when no Up event arrived.
  if (g_drag) {
    Bar b = bar_of(g_drag == 1);
    if (k == ui::MouseKind::Up || !(buttons & ui::kButtonLeft)) g_drag = 0;
    else move(b.vertical, ui::ScrollAction::Track, track_position(b, x, y));
    return true;
  }
  if (k != ui::MouseKind::Down && k != ui::MouseKind::DoubleClick) return false;
  if (!(buttons & ui::kButtonLeft)) return false;
  for (bool vertical : {true, false}) {
    Bar b = bar_of(vertical);
    if (!b.r.contains(x, y)) continue;
    const int a = vertical ? b.r.w : b.r.h;
    const int at = vertical ? y - b.r.y : x - b.r.x;
    const int len = vertical ? b.r.h : b.r.w;
    if (at < a) {
      move(vertical, ui::ScrollAction::LineUp, 0);
    } else if (at >= len - a) {
      move(vertical, ui::ScrollAction::LineDown, 0);
    } else {
      const int track = len - 2 * a, range = b.total - 1;
      // The inverse of track_position: in its example position 50 puts the thumb at 17 + 366 * 50
      // / 100 = 200. Offsets 200 to 216 start a drag, 199 pages up and 217 pages down.
      const int thumb = range > 0 && track > a ? a + (track - a) * b.pos / range : a;
      if (at < thumb) move(vertical, ui::ScrollAction::PageUp, 0);
      else if (at >= thumb + a) move(vertical, ui::ScrollAction::PageDown, 0);
      else g_drag = vertical ? 1 : 2;
    }
    return true;
  }
  return false;
}

// s.rect includes the scroll bars, so a press has to be offered to view_scroll_mouse first and
// come here only when that returns false.
void view_click(int x, int y) {
  WorkState& s = work_state();
  if (s.family != kFamilyView) return;
  if (!s.rect.contains(x, y)) return;
  int row = (y - s.rect.y - 2) / std::max(1, s.font_height);
  if (row < 0) return;
  ViewLineRecord* rec = view_line(s.top * s.unit + static_cast<uint32_t>(row));
  if (!rec || !(rec->flags & kLineFile)) return;
  rec->flags ^= kLineSelected;
  redraw();
}

// True means the id was consumed, even if all that happened was a beep. Scroll commands return
// from the first switch, so they work while the menu commands are still off.
bool view_command(int id) {
  WorkState& s = work_state();
  if (s.family != kFamilyView) return false;
  switch (id) {
    case 9049: case 9048: case 9046: case 9030: case 9031: case 9027: case 9050: case 9052:
    case 9051: case 9029: case 9028: case 9047:
      break;
    case 9197: view_vscroll(ui::ScrollAction::LineUp, 0); return true;
    case 9194: view_vscroll(ui::ScrollAction::LineDown, 0); return true;
    case 9195: view_hscroll(ui::ScrollAction::LineUp, 0); return true;
    case 9196: view_hscroll(ui::ScrollAction::LineDown, 0); return true;
    case 9199: view_hscroll(ui::ScrollAction::Top, 0); return true;
    case 9198: view_hscroll(ui::ScrollAction::Bottom, 0); return true;
    case 9201: view_vscroll(ui::ScrollAction::PageUp, 0); return true;
    case 9200: view_vscroll(ui::ScrollAction::PageDown, 0); return true;
    case 9193: view_vscroll(ui::ScrollAction::Top, 0); return true;
    case 9192: view_vscroll(ui::ScrollAction::Bottom, 0); return true;
    default: return false;
  }
  // Greyed items and a pending cancel request: only a beep. "Quitter" stays usable while
  // the list is still being filled, so that a long search can be stopped.
  const bool enabled = s.commands_enabled || id == 9027;
  if (!enabled || cancel_pending() || !view_item_usable(id)) {
    beep();
    return true;
  }
  const uint32_t n = view_line_count();
  switch (id) {
    case 9049: view_save_as(); break;
    case 9046: g_next_file(); break;
    case 9048: g_print(); break;
    case 9030: view_copy_files(); break;
    case 9031: view_delete_files(); break;
    case 9027:
      // Titles 3688 to 3691 close through a scheduled step; for the others a cancel request is
      // set, and until it is taken further menu commands only beep.
      if (s.title >= 3688 && s.title <= 3691) {
        schedule_step(kStepClose);
      } else {
        set_cancel();
      }
      break;
    case 9050:
      for (uint32_t i = 0; i < n; ++i)
        if (view_line(i)->flags & kLineFile) view_line(i)->flags |= kLineSelected;
      redraw();
      break;
    case 9052:
      // Clears the mark on every line, whereas 9050 sets it on file lines only.
      for (uint32_t i = 0; i < n; ++i) view_line(i)->flags &= uint16_t(~kLineSelected);
      redraw();
      break;
    case 9051: {
      // Acts on the line at the top of the window, the keyboard counterpart of view_click.
      ViewLineRecord* rec = view_line(s.top * s.unit);
      if (!rec || !(rec->flags & kLineFile)) {
        show_error(2118);
        break;
      }
      rec->flags ^= kLineSelected;
      redraw();
      break;
    }
    case 9029: view_set_font(1, true); break;
    case 9028: view_set_font(0, true); break;
    case 9047: view_set_font(2, true); break;
    default: break;
  }
  return true;
}

}  // namespace kv
