/*
 * Keeps the cursor, scroll position and cell layout of a hex dump, and turns the bytes of a
 * HexSource into grid cells. Key, scroll and goto functions change only the HexView, then let the
 * top line follow the cursor; painting is a separate step that reads the bytes again.
 * hex_view_reset must give the size first, because line counts and scroll scale come from it, and
 * hex_grid_layout must run before painting, because it sets the lines per page and the number of
 * cells. One set of cell functions serves text, painting and mouse hits, so a layout change
 * belongs there.
 */
#include "disk/hex_view.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/codepage.h"

namespace kv {
namespace {

constexpr uint32_t kMaxScrollSteps = 30000;

// Blanks among the digits of 16 bytes, counting the one after the last group: one per byte, per 2
// bytes or per 4 bytes.
int separators(HexGrouping g) { return g == HexGrouping::Bytes ? 16 : g == HexGrouping::Words ? 8 : 4; }

uint32_t last_line(const HexView& v) { return v.line_count ? v.line_count - 1 : 0; }

// The offset digits of every line: the editor's, more where the last line's offset needs
// them (a file of 256 MiB and more has eight), so that no offset loses a digit; a 32-bit
// offset has eight at most.
int offset_width(const HexView& v) {
  int digits = 1;
  // Counts the hexadecimal digits of the last line's offset. For 0x12340 the loop runs four times
  // and gives 5, which the editor's minimum of 7 would then override.
  for (uint32_t o = last_line(v) * 16u; o >= 16u; o >>= 4) ++digits;
  return std::clamp(std::max(v.offset_digits, digits), 1, 8);
}

// The top line follows the cursor line: above the page it becomes the top, below the page
// the last line of the page.
void follow(HexView& v) {
  const uint32_t page = static_cast<uint32_t>(std::max(1, v.lines_per_page));
  if (v.cursor_line < v.top) v.top = v.cursor_line;
  else if (v.cursor_line >= v.top + page) v.top = v.cursor_line - page + 1;
}

// A column beyond the last line's bytes goes to its last byte, low digit.
void clamp_column(HexView& v) {
  if (v.size == 0) {
    v.cursor_line = 0;
    v.column = 0;
    v.nibble = 0;
    return;
  }
  // The line is put right before the column, since the number of bytes allowed depends on the
  // line. With a 3-byte last line, column 10 becomes column 2.
  if (v.cursor_line > last_line(v)) v.cursor_line = last_line(v);
  const int n = hex_line_bytes(v, v.cursor_line);
  if (v.column >= n) {
    v.column = n - 1;
    v.nibble = 1;
  }
}

void to_last_byte(HexView& v) {
  v.cursor_line = last_line(v);
  v.column = std::max(0, hex_line_bytes(v, v.cursor_line) - 1);
  v.nibble = 1;
}

ui::Cell plain(unsigned char ch) {
  ui::Cell c;
  c.ch = ch;
  return c;
}

// The cells of one line into `out` (hex_line_cells of them).
void line_cells(const HexView& v, HexSource& src, uint32_t line, bool colour, ui::Cell* out) {
  const int width = hex_line_cells(v);
  const int n = hex_line_bytes(v, line);
  uint8_t cur[kHexBytesPerLine] = {}, saved[kHexBytesPerLine] = {};
  // A line past the data has n = 0 and goes on to be filled with blanks; only a failed read
  // returns here.
  if (n > 0 && !src.hex_line(line, cur, saved, n)) return;  // the cells keep what they showed
  const std::string t = n > 0 ? hex_line_text(v, line, cur, n) : std::string();
  for (int c = 0; c < width; ++c) out[c] = plain(c < static_cast<int>(t.size()) ? static_cast<unsigned char>(t[size_t(c)]) : ' ');
  for (int b = 0; b < n; ++b) {
    const bool changed = colour && cur[b] != saved[b];
    const int d = hex_digit_cell(v, b), ch = hex_char_cell(v, b);
    const bool here = line == v.cursor_line && b == v.column;
    int cells[3] = {d, d + 1, ch};
    for (int k = 0; k < 3; ++k) {
      ui::Cell& cell = out[cells[k]];
      // ASCII mode lights both digits and the character; HEX mode lights the character and only
      // the digit that typing would replace.
      const bool cursor = here && (v.text_mode || k == 2 || k == v.nibble);
      if (cursor) {
        cell.fg = ui::Colour::White;
        cell.bg = changed ? ui::Colour::Red : ui::Colour::Black;
      } else if (changed) {
        cell.fg = ui::Colour::Red;
      }
    }
  }
}

}  // namespace

void hex_view_reset(HexView& v, uint32_t size) {
  v.size = size;
  // 35 bytes make 3 lines with 3 bytes on the last. Dividing first avoids the overflow that
  // rounding up with size + 15 would risk near 4 GiB.
  v.line_count = size / kHexBytesPerLine + (size % kHexBytesPerLine ? 1 : 0);
  v.last_line_bytes = size % kHexBytesPerLine ? static_cast<int>(size % kHexBytesPerLine) : kHexBytesPerLine;
  uint32_t k = 1;
  while (v.line_count / k > kMaxScrollSteps) ++k;
  // The smallest number of lines per scroll step that keeps the steps within the limit: 100000
  // lines need 4, since 100000 / 3 = 33333 is still too many. Grouping, character set and page
  // size are left as they were.
  v.scroll_scale = k;
  v.top = 0;
  v.cursor_line = 0;
  v.column = 0;
  v.nibble = 0;
  v.text_mode = false;
}

int hex_line_bytes(const HexView& v, uint32_t line) {
  if (line >= v.line_count) return 0;
  return line + 1 == v.line_count ? v.last_line_bytes : kHexBytesPerLine;
}

uint32_t hex_scroll_max(const HexView& v) {
  const uint32_t steps = v.line_count / std::max<uint32_t>(1, v.scroll_scale);
  return steps > 1 ? steps - 1 : 1;
}

uint32_t hex_scroll_pos(const HexView& v) {
  // The limit matters when the scale does not divide the line count: 100003 lines at scale 4 give
  // a maximum of 24999, but the last line alone would give 25000.
  return std::min(v.cursor_line / std::max<uint32_t>(1, v.scroll_scale), hex_scroll_max(v));
}

int hex_digit_cell(const HexView& v, int b) {
  // Each byte takes two cells plus the blanks of the groups before it. Byte 5 starts at 15 for
  // bytes, 12 for words and 11 for longs; the colon and a blank after the offset add 2 more.
  int g = 3 * b;
  if (v.grouping == HexGrouping::Words) g = 2 * b + b / 2;
  else if (v.grouping == HexGrouping::Longs) g = 2 * b + b / 4;
  return offset_width(v) + 2 + g;
}

// After the offset come the colon, a blank, 32 digits, their separators and one more blank. With 7
// offset digits and byte grouping the characters start at cell 58.
int hex_char_cell(const HexView& v, int b) { return offset_width(v) + 3 + 32 + separators(v.grouping) + b; }

// The cell of a byte 16, which no line has, is one past the last character and so the width: 74 in
// the case of 7 digits and byte grouping.
int hex_line_cells(const HexView& v) { return hex_char_cell(v, kHexBytesPerLine); }

int hex_cell_byte(const HexView& v, uint32_t line, int cell, int* byte, int* nibble) {
  // Lines past the data have no bytes, so every cell of them gives -1, and *byte and *nibble are
  // then left unset.
  const int n = hex_line_bytes(v, line);
  for (int b = 0; b < n; ++b) {
    const int d = hex_digit_cell(v, b);
    if (cell == d || cell == d + 1) {
      *byte = b;
      *nibble = cell - d;
      return 0;
    }
    if (cell == hex_char_cell(v, b)) {
      *byte = b;
      *nibble = 0;
      return 1;
    }
  }
  return -1;
}

std::string hex_line_text(const HexView& v, uint32_t line, const uint8_t* bytes, int count) {
  // Starting from blanks leaves the places of missing bytes empty on a short last line, with the
  // characters still in their columns.
  std::string t(static_cast<size_t>(hex_line_cells(v)), ' ');
  const int digits = offset_width(v);
  char off[16];
  std::snprintf(off, sizeof off, "%0*lX", digits, static_cast<unsigned long>(line) * 16UL);
  t.replace(0, static_cast<size_t>(digits), off, static_cast<size_t>(digits));
  t[size_t(digits)] = ':';
  static const char kDigits[] = "0123456789ABCDEF";
  for (int b = 0; b < count && b < kHexBytesPerLine; ++b) {
    const int d = hex_digit_cell(v, b);
    t[size_t(d)] = kDigits[bytes[b] >> 4];
    t[size_t(d + 1)] = kDigits[bytes[b] & 15];
    unsigned char ch = bytes[b];
    // ANSI control codes have no picture in the window's font; the OEM set draws them all.
    if (!v.oem && ch < 0x20) ch = '.';
    t[size_t(hex_char_cell(v, b))] = static_cast<char>(ch);
  }
  return t;
}

void hex_view_goto(HexView& v, int column, uint32_t line, int nibble) {
  v.cursor_line = line;
  v.column = std::clamp(column, 0, kHexBytesPerLine - 1);
  v.nibble = nibble ? 1 : 0;
  clamp_column(v);
  follow(v);
}

void hex_view_move(HexView& v, HexMove m) {
  if (v.size == 0) return;
  switch (m) {
    case HexMove::Left:
      // In ASCII mode the nibble does not count, so each move goes a whole byte. In HEX mode Left
      // from a high digit reaches the low digit of the byte before, also across lines.
      if (!v.text_mode && v.nibble == 1) {
        v.nibble = 0;
      } else if (v.column > 0) {
        --v.column;
        v.nibble = 1;
      } else if (v.cursor_line > 0) {
        --v.cursor_line;
        v.column = hex_line_bytes(v, v.cursor_line) - 1;
        v.nibble = 1;
      }
      break;
    case HexMove::Right:
      if (!v.text_mode && v.nibble == 0) {
        v.nibble = 1;
      } else if (v.column + 1 < hex_line_bytes(v, v.cursor_line)) {
        ++v.column;
        v.nibble = 0;
      } else if (v.cursor_line < last_line(v)) {
        ++v.cursor_line;
        v.column = 0;
        v.nibble = 0;
      }
      break;
    case HexMove::LineStart:
      v.column = 0;
      v.nibble = 0;
      break;
    case HexMove::LineEnd:
      v.column = hex_line_bytes(v, v.cursor_line) - 1;
      v.nibble = 1;
      break;
    case HexMove::ToggleMode:
      v.text_mode = !v.text_mode;
      // The nibble may be left over from moves in ASCII mode, so HEX mode starts again on the high
      // digit.
      if (!v.text_mode) v.nibble = 0;
      break;
  }
  follow(v);
}

void hex_view_scroll(HexView& v, HexScroll kind, uint32_t thumb) {
  if (v.size == 0) return;
  const uint32_t page = static_cast<uint32_t>(std::max(1, v.lines_per_page));
  switch (kind) {
    case HexScroll::LineUp:
      if (v.cursor_line > 0) --v.cursor_line;
      break;
    case HexScroll::LineDown:
      if (v.cursor_line < last_line(v)) ++v.cursor_line;
      break;
    case HexScroll::PageUp:
      // On the first line already, a page up goes to the first byte instead; page down on the last
      // line likewise goes to the last byte.
      if (v.cursor_line == 0) {
        v.column = 0;
        v.nibble = 0;
      } else {
        v.cursor_line = v.cursor_line > page ? v.cursor_line - page : 0;
      }
      break;
    case HexScroll::PageDown:
      if (v.cursor_line == last_line(v)) to_last_byte(v);
      else v.cursor_line = std::min(last_line(v), v.cursor_line + page);
      break;
    case HexScroll::Top:
      v.cursor_line = 0;
      v.column = 0;
      v.nibble = 0;
      break;
    case HexScroll::Bottom:
      to_last_byte(v);
      break;
    case HexScroll::Thumb: {
      const uint64_t line = uint64_t(std::min(thumb, hex_scroll_max(v))) * v.scroll_scale;
      v.cursor_line = static_cast<uint32_t>(std::min<uint64_t>(line, last_line(v)));
      break;
    }
  }
  // The vertical moves keep the column, which a short last line may not have.
  clamp_column(v);
  follow(v);
}

bool hex_view_key(HexView& v, HexSource& src, unsigned char ansi) {
  if (v.size == 0) return false;
  const uint32_t offset = v.cursor_line * 16u + static_cast<uint32_t>(v.column);
  uint8_t cur[kHexBytesPerLine], saved[kHexBytesPerLine];
  const int n = hex_line_bytes(v, v.cursor_line);
  if (v.text_mode) {
    if (ansi < 32) return true;  // ignored, no beep
    unsigned char b = ansi;
    if (v.oem) {
      const std::string o = cp::ansi_to_oem(std::string(1, static_cast<char>(ansi)));
      if (!o.empty()) b = static_cast<unsigned char>(o[0]);
    }
    // The source has already shown its message, so a failed write counts as handled: the cursor
    // stays and the caller does not beep.
    if (!src.hex_write(offset, b)) return true;
    hex_view_move(v, HexMove::Right);
    return true;
  }
  int value;
  if (ansi >= '0' && ansi <= '9') value = ansi - '0';
  else if (ansi >= 'A' && ansi <= 'F') value = ansi - 'A' + 10;
  else if (ansi >= 'a' && ansi <= 'f') value = ansi - 'a' + 10;
  else return false;
  // Only one digit is typed, so the other has to come from the current byte. Typing 7 on the high
  // digit of 3A writes 7A at once; a 5 on the low digit then writes 75.
  if (!src.hex_line(v.cursor_line, cur, saved, n)) return true;
  uint8_t b = cur[v.column];
  b = v.nibble == 0 ? static_cast<uint8_t>((b & 0x0F) | (value << 4)) : static_cast<uint8_t>((b & 0xF0) | value);
  if (!src.hex_write(offset, b)) return true;
  hex_view_move(v, HexMove::Right);
  return true;
}

bool hex_view_undo_char(HexView& v, HexSource& src) {
  if (v.size == 0) return false;
  uint8_t cur[kHexBytesPerLine], saved[kHexBytesPerLine];
  const int n = hex_line_bytes(v, v.cursor_line);
  if (!src.hex_line(v.cursor_line, cur, saved, n)) return false;
  if (!src.hex_write(v.cursor_line * 16u + static_cast<uint32_t>(v.column), saved[v.column])) return false;
  // From the low digit Right goes to the next byte; from the high digit HEX mode would stop at the
  // low digit of the same byte.
  v.nibble = 1;
  hex_view_move(v, HexMove::Right);
  return true;
}

void hex_grid_layout(HexView& v, ui::CellGrid& g, int char_w, int line_h, int height) {
  char_w = std::max(1, char_w);
  line_h = std::max(1, line_h);
  // A partly visible line does not count: 320 pixels with a header of 2 and lines of 16 hold 19.
  // At least one line remains however small the window is.
  v.lines_per_page = std::max(1, (height - v.header_height) / line_h);
  const int cols = hex_line_cells(v);
  const int count = cols * v.lines_per_page;
  if (g.count() != count || g.count() == 0 || g.rect(0).w != char_w || g.rect(0).h != line_h ||
      g.rect(0).y != v.header_height)
    g.set_uniform(count, cols, ui::Rect{2, v.header_height, char_w, line_h}, char_w, line_h);
  g.set_font(v.oem ? ui::FontKind::Oem : ui::FontKind::Fixed);
  // A smaller page may have left the cursor line below it.
  follow(v);
}

void hex_paint_page(const HexView& v, HexSource& src, ui::CellGrid& g, bool colour) {
  const int cols = hex_line_cells(v);
  std::vector<ui::Cell> cells(static_cast<size_t>(g.count()));
  for (int i = 0; i < g.count(); ++i) cells[size_t(i)] = g.cell(i);  // kept where a line fails
  for (int r = 0; r < v.lines_per_page && (r + 1) * cols <= g.count(); ++r)
    line_cells(v, src, v.top + static_cast<uint32_t>(r), colour, &cells[size_t(r * cols)]);
  // The page is handed over in one call so that it repaints once, with rows past the data as
  // blanks.
  g.set_cells(0, cells);
}

void hex_paint_line(const HexView& v, HexSource& src, ui::CellGrid& g, uint32_t line, bool colour) {
  if (line < v.top || line >= v.top + static_cast<uint32_t>(v.lines_per_page)) return;
  const int cols = hex_line_cells(v);
  const int first = static_cast<int>(line - v.top) * cols;
  if (first + cols > g.count()) return;
  std::vector<ui::Cell> cells(static_cast<size_t>(cols));
  for (int c = 0; c < cols; ++c) cells[size_t(c)] = g.cell(first + c);
  line_cells(v, src, line, colour, cells.data());
  for (int c = 0; c < cols; ++c) g.set(first + c, cells[size_t(c)]);  // only real changes repaint
}

void hex_paint_cursor(const HexView& v, HexSource& src, ui::CellGrid& g, bool on, bool colour) {
  if (v.size == 0) return;
  HexView shown = v;
  // The line is still painted, but no line number can equal this one, as 32-bit sizes give at most
  // 0x10000000 lines. The cursor colours therefore drop out and the rest stays.
  if (!on) shown.cursor_line = 0xFFFFFFFFu;  // no line holds the cursor
  hex_paint_line(shown, src, g, v.cursor_line, colour);
}

}  // namespace kv
