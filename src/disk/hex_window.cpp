/*
 * Connects the hex view to the shared work window: input from keys, menu, mouse and scroll bar
 * moves one static HexView, and the grid is painted from the attached editor's bytes. An editor
 * calls hex_window_attach first and then hex_window_reset with its size, as attaching leaves an
 * empty view. Each move keeps a copy of the old view; after_move compares the two and repaints
 * either the cursor cells or the page. Larger changes only set page_dirty, and describe does the
 * painting when the window asks for its contents. The handlers stay registered after
 * hex_window_detach and do nothing while no editor is shown.
 */
#include "disk/hex_window.h"

#include <algorithm>

#include "fileops/work_input.h"
#include "fileops/work_window.h"
#include "platform/ui.h"
#include "services/messages.h"

namespace kv {
namespace {

struct HexHost {
  // Not owned: the editor has to live until hex_window_detach or the next attach.
  HexEditor* editor = nullptr;
  HexView view;
  ui::CellGrid grid;
  bool page_dirty = true;
  int drag = 0;  // 1 while the scroll bar's thumb is dragged
};
HexHost& host() {
  static HexHost h;
  return h;
}
bool (*g_colour)() = nullptr;

// An empty source for an empty view.
class NoData : public HexSource {
 public:
  bool hex_line(uint32_t, uint8_t*, uint8_t*, int) override { return false; }
  bool hex_write(uint32_t, uint8_t) override { return false; }
};
HexSource& source() {
  // With no editor attached, callers still get a valid object whose reads and writes fail.
  static NoData none;
  HexHost& h = host();
  return h.editor ? static_cast<HexSource&>(*h.editor) : none;
}

// An attached editor is not enough: the work window must also be open under one of these two
// titles, or input could move a view that another window covers.
bool shown() {
  const int t = work_window_title();
  return host().editor && work_window_open() && (t == 3693 || t == 3709);
}

ui::Metrics metrics() {
  ui::Backend* b = ui::backend();
  return b ? b->metrics() : ui::Metrics{};
}

void set_checks() {
  ui::Backend* b = ui::backend();
  if (!b) return;
  const HexView& v = host().view;
  // The two character sets and the three groupings each form a group in which exactly one item is
  // checked.
  b->check_menu_item(9005, !v.oem);
  b->check_menu_item(9009, v.oem);
  b->check_menu_item(9012, v.grouping == HexGrouping::Bytes);
  b->check_menu_item(9010, v.grouping == HexGrouping::Words);
  b->check_menu_item(9011, v.grouping == HexGrouping::Longs);
}

ui::Rect grid_rect(const WorkState& s) {
  const int sb = metrics().scroll_width;
  // The bar takes its width from the right edge; in a window narrower than the bar the grid gets
  // width 0, not a negative one.
  return ui::Rect{s.rect.x, s.rect.y, std::max(0, s.rect.w - sb), s.rect.h};
}
ui::Rect bar_rect(const WorkState& s) {
  const int sb = metrics().scroll_width;
  return ui::Rect{s.rect.x + std::max(0, s.rect.w - sb), s.rect.y, sb, s.rect.h};
}

// Lays the grid out for the window as it stands; a new layout paints the page again.
void layout() {
  HexHost& h = host();
  const WorkState& s = work_state();
  const ui::Rect r = grid_rect(s);
  const ui::Metrics m = metrics();
  // The cell size comes from the font of the chosen character set, so switching the set can change
  // the number of lines on a page.
  const ui::FontMetrics& f = h.view.oem ? m.oem : m.fixed;
  const int before = h.grid.count();
  const uint32_t top = h.view.top;
  const int lines = h.view.lines_per_page;
  h.grid.set_size(r.w, r.h);
  hex_grid_layout(h.view, h.grid, f.max_width, f.height, r.h);
  // The old values were taken before hex_grid_layout, which may change both the page size and the
  // top line.
  if (before != h.grid.count() || top != h.view.top || lines != h.view.lines_per_page) h.page_dirty = true;
}

void paint_if_dirty() {
  HexHost& h = host();
  if (!h.page_dirty) return;
  h.page_dirty = false;
  hex_paint_page(h.view, source(), h.grid, hex_colour_design());
}

// The header lines as texts over the grid, white behind them.
void decorate() {
  HexHost& h = host();
  std::string lines[2];
  const int n = h.editor ? h.editor->header_lines(lines) : 0;
  std::vector<ui::GridText> texts;
  const int lh = std::max(1, metrics().window.height);
  for (int i = 0; i < n; ++i) texts.push_back(ui::GridText{4, 2 + i * (lh + 2), lines[i], ui::Colour::Black, 0});
  // Decorations are set only when a text differs, so an unchanged header causes no new drawing.
  if (texts != h.grid.texts()) h.grid.set_decorations({}, std::move(texts));
}

void describe(ui::WorkWindowDisplay& d) {
  HexHost& h = host();
  if (!shown()) return;
  const WorkState& s = work_state();
  // The order counts: the layout may set page_dirty and fixes the cells that painting fills, and
  // the rows further down are read back from the painted grid.
  layout();
  paint_if_dirty();
  decorate();
  d.grid = &h.grid;
  d.grid_rect = grid_rect(s);
  d.vscroll = true;
  d.vbar = bar_rect(s);
  // Positions run from 0 to the maximum, so the total is one more.
  d.v_total = static_cast<int>(hex_scroll_max(h.view)) + 1;
  d.v_pos = static_cast<int>(hex_scroll_pos(h.view));
  d.v_page = 1;
  // The rows say in words what the grid shows (the transcript); the grid covers them.
  d.rows.clear();
  std::string header[2];
  const int n = h.editor ? h.editor->header_lines(header) : 0;
  for (int i = 0; i < n; ++i) {
    ui::WorkRow r;
    r.text = header[i];
    d.rows.push_back(r);
  }
  const int cols = hex_line_cells(h.view);
  for (int r = 0; r < h.view.lines_per_page && h.view.top + uint32_t(r) < h.view.line_count; ++r) {
    ui::WorkRow row;
    // The text comes from the cells and not from the source, so it matches the grid even where a
    // line could not be read.
    for (int c = 0; c < cols && r * cols + c < h.grid.count(); ++c) row.text += static_cast<char>(h.grid.cell(r * cols + c).ch);
    while (!row.text.empty() && row.text.back() == ' ') row.text.pop_back();
    row.selected = h.view.top + uint32_t(r) == h.view.cursor_line;
    d.rows.push_back(std::move(row));
  }
}

// After a move: the whole page when the top line changed, else the cells of the two
// cursor bytes; the scroll bar when its position moved.
void after_move(const HexView& old) {
  HexHost& h = host();
  const HexView& v = h.view;
  if (v.top != old.top) {
    h.page_dirty = true;
    work_window_paint();
    return;
  }
  // The old cursor must go first. When both are on the same line, painting without a cursor second
  // would wipe out the new one. Both calls read the bytes again, so a byte just typed appears here
  // too.
  hex_paint_cursor(old, source(), h.grid, false, hex_colour_design());
  hex_paint_cursor(v, source(), h.grid, true, hex_colour_design());
  if (hex_scroll_pos(v) != hex_scroll_pos(old)) work_window_paint();
}

void scroll(HexScroll k, uint32_t thumb = 0) {
  // Taken as a copy, since the move changes the host's view in place and after_move needs both
  // states.
  const HexView old = host().view;
  hex_view_scroll(host().view, k, thumb);
  after_move(old);
}

void move(HexMove m) {
  const HexView old = host().view;
  hex_view_move(host().view, m);
  after_move(old);
}

void type(unsigned char c) {
  if (!shown()) return;
  const HexView old = host().view;
  // False means the character is no hexadecimal digit in HEX mode, or there is no data. A failed
  // write returns true and so gives no second signal.
  if (!hex_view_key(host().view, source(), c)) {
    beep();
    return;
  }
  after_move(old);
}

// The cursor and page keys of the shared rows.
bool shared_command(int id) {
  if (!shown()) return false;
  switch (id) {
    case 9195: move(HexMove::Left); return true;
    case 9196: move(HexMove::Right); return true;
    case 9199: move(HexMove::LineStart); return true;
    case 9198: move(HexMove::LineEnd); return true;
    // The vertical keys use the same path as the scroll bar, because scrolling moves the cursor
    // line and the page follows it.
    case 9197: scroll(HexScroll::LineUp); return true;
    case 9194: scroll(HexScroll::LineDown); return true;
    case 9201: scroll(HexScroll::PageUp); return true;
    case 9200: scroll(HexScroll::PageDown); return true;
    case 9193: scroll(HexScroll::Top); return true;
    case 9192: scroll(HexScroll::Bottom); return true;
    default: return false;
  }
}

bool bar_scroll(int bar, int action, int position) {
  if (!shown()) return false;
  // Another bar than the vertical one is reported as handled but moves nothing.
  if (bar != 0) return true;
  switch (static_cast<ui::ScrollAction>(action)) {
    case ui::ScrollAction::LineUp: scroll(HexScroll::LineUp); break;
    case ui::ScrollAction::LineDown: scroll(HexScroll::LineDown); break;
    case ui::ScrollAction::PageUp: scroll(HexScroll::PageUp); break;
    case ui::ScrollAction::PageDown: scroll(HexScroll::PageDown); break;
    case ui::ScrollAction::Top: scroll(HexScroll::Top); break;
    case ui::ScrollAction::Bottom: scroll(HexScroll::Bottom); break;
    case ui::ScrollAction::Track: scroll(HexScroll::Thumb, static_cast<uint32_t>(std::max(0, position))); break;
  }
  return true;
}

// The thumb position a point of the bar's track stands for.
uint32_t track_position(const ui::Rect& b, int y) {
  // The bar's width serves as the length of each arrow and of the thumb. The thumb's top can
  // therefore travel len - a pixels, and a / 2 puts its middle under the pointer.
  const int a = b.w, len = b.h - 2 * a;
  const int range = static_cast<int>(hex_scroll_max(host().view));
  if (len <= a || range <= 0) return 0;
  const int at = y - b.y - a - a / 2;
  // For a bar 16 wide and 232 high with a range of 100, a point 116 below its top gives 116 - 16 -
  // 8 = 92, and 92 * 100 / 184 = position 50.
  return static_cast<uint32_t>(std::clamp(static_cast<int>(int64_t(at) * range / (len - a)), 0, range));
}

void mouse(int kind, int x, int y, int buttons, int) {
  HexHost& h = host();
  if (!shown()) return;
  const auto k = static_cast<ui::MouseKind>(kind);
  const WorkState& s = work_state();
  const ui::Rect bar = bar_rect(s);
  // Comes before the test of the bar's area, so a drag goes on when the pointer leaves the bar. It
  // also ends when the left button is no longer held, in case the release was not delivered here.
  if (h.drag) {
    if (k == ui::MouseKind::Up || !(buttons & ui::kButtonLeft)) h.drag = 0;
    else scroll(HexScroll::Thumb, track_position(bar, y));
    return;
  }
  if ((k != ui::MouseKind::Down && k != ui::MouseKind::DoubleClick) || !(buttons & ui::kButtonLeft)) return;
  if (bar.contains(x, y)) {
    const int a = bar.w, at = y - bar.y, len = bar.h;
    const int range = static_cast<int>(hex_scroll_max(h.view)), track = len - 2 * a;
    // The reverse of track_position: in a bar of 16 by 232 with range 100, position 50 puts the
    // thumb at 16 + 184 * 50 / 100 = 108, covering 108 to 123. Presses above or below it move a
    // page; a press on it starts a drag.
    const int thumb = range > 0 && track > a ? a + (track - a) * static_cast<int>(hex_scroll_pos(h.view)) / range : a;
    if (at < a) scroll(HexScroll::LineUp);
    else if (at >= len - a) scroll(HexScroll::LineDown);
    else if (at < thumb) scroll(HexScroll::PageUp);
    else if (at >= thumb + a) scroll(HexScroll::PageDown);
    else h.drag = 1;
    return;
  }
  const ui::Rect g = grid_rect(s);
  if (!g.contains(x, y)) return;
  const int cell = h.grid.hit(x - g.x, y - g.y);
  const int cols = hex_line_cells(h.view);
  if (cell < 0 || cols <= 0) return;
  const uint32_t line = h.view.top + static_cast<uint32_t>(cell / cols);
  int byte = 0, nibble = 0;
  // Clicks on the offset, on blanks and past the data leave the cursor where it is.
  if (hex_cell_byte(h.view, line, cell % cols, &byte, &nibble) < 0) return;
  const HexView old = h.view;
  hex_view_goto(h.view, byte, line, nibble);
  after_move(old);
}

void wire() {
  // The handlers belong to the window family and find the current editor through host(), so one
  // registration serves every later attach.
  static bool done = false;
  if (done) return;
  done = true;
  set_work_describer(kFamilyHex, describe);
  WorkInput in;
  in.character = type;
  in.mouse = mouse;
  in.command = shared_command;
  in.scroll = bar_scroll;
  set_work_input_for_family(kFamilyHex, in);
}

}  // namespace

void set_hex_colour_source(bool (*colour)()) { g_colour = colour; }
bool hex_colour_design() { return g_colour ? g_colour() : true; }

void hex_window_attach(HexEditor* ed, int offset_digits, int header_height) {
  wire();
  HexHost& h = host();
  h.editor = ed;
  // Grouping, character set and mode return to their defaults with each attach, which is why the
  // menu checks are set again at the end.
  h.view = HexView{};
  h.view.offset_digits = offset_digits;
  h.view.header_height = header_height;
  h.grid.set_uniform(0, 1, {}, 1, 1);
  h.grid.set_decorations({}, {});
  h.page_dirty = true;
  h.drag = 0;
  set_checks();
}

void hex_window_detach() {
  HexHost& h = host();
  h.editor = nullptr;
  h.grid.set_uniform(0, 1, {}, 1, 1);
  h.grid.set_decorations({}, {});
  h.view = HexView{};
}

bool hex_window_attached() { return host().editor != nullptr; }

void hex_window_reset(uint32_t size) {
  hex_view_reset(host().view, size);
  hex_window_repaint();
}

void hex_window_repaint() {
  // The mark stays when the window is not shown, and the page is then painted the next time
  // describe runs with it shown.
  host().page_dirty = true;
  if (shown()) work_window_paint();
}

HexView& hex_window_view() { return host().view; }
ui::CellGrid& hex_window_grid() { return host().grid; }

void hex_command(int id) {
  HexHost& h = host();
  if (!shown()) return;
  HexView& v = h.view;
  switch (id) {
    case 9005:
    case 9009:
      v.oem = id == 9009;
      set_checks();
      hex_window_repaint();
      return;
    case 9010:
    case 9011:
    case 9012:
      v.grouping = id == 9012 ? HexGrouping::Bytes : id == 9010 ? HexGrouping::Words : HexGrouping::Longs;
      set_checks();
      // Another grouping changes the cells per line and shifts nearly everything, so the whole
      // page is painted and not only the cursor cells.
      hex_window_repaint();
      return;
    case 9008: move(HexMove::ToggleMode); return;
    case 9018: {
      const HexView old = v;
      // Nothing is repainted when the undo fails, as neither the byte nor the cursor changed.
      if (hex_view_undo_char(v, source())) after_move(old);
      return;
    }
    default:
      // Ids the view does not know are passed to the attached editor.
      if (h.editor) h.editor->editor_command(id);
      return;
  }
}

}  // namespace kv
