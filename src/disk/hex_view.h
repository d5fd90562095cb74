// The hex view of the binary and disk editors: 16 bytes a line as hexadecimal digits and as
// characters, a cursor on one digit (HEX mode) or one byte (ASCII mode), typing over the
// bytes, and the cells of the visible lines in a CellGrid. The editors give the data through
// a HexSource: the current and the saved bytes of a line, and the writing of one byte.
//
// The state moves in plain functions that tests drive without a window; the painting
// functions fill the grid (a new page in one repaint, a cursor move in the cells of the two
// bytes only).
#pragma once
#include <cstdint>
#include <string>

#include "platform/cell_grid.h"

namespace kv {

constexpr int kHexBytesPerLine = 16;

class HexSource {
 public:
  virtual ~HexSource() = default;
  // The `count` bytes of `line` as they are now and as they were saved; false when they
  // could not be had (the source has shown why).
  virtual bool hex_line(uint32_t line, uint8_t* current, uint8_t* saved, int count) = 0;
  // Writes one current byte; false when it could not be written (message shown).
  virtual bool hex_write(uint32_t offset, uint8_t value) = 0;
};

enum class HexGrouping : uint8_t { Bytes = 0, Words = 1, Longs = 2 };

struct HexView {
  uint32_t size = 0;
  uint32_t line_count = 0;
  int last_line_bytes = kHexBytesPerLine;
  int offset_digits = 7;   // at least; more where the last offset needs them
  int header_height = 2;  // pixels above the first line
  uint32_t top = 0;
  uint32_t cursor_line = 0;
  int column = 0;          // 0..15
  int nibble = 0;          // 0 high digit, 1 low digit
  bool text_mode = false;  // false HEX mode, true ASCII mode
  HexGrouping grouping = HexGrouping::Bytes;
  bool oem = false;        // characters in the OEM set, else ANSI
  uint32_t scroll_scale = 1;
  int lines_per_page = 1;
};

// New data of `size` bytes: cursor and top line back to the start, HEX mode.
void hex_view_reset(HexView& v, uint32_t size);
// Bytes on a line (0 beyond the data).
int hex_line_bytes(const HexView& v, uint32_t line);
// The last position of the scroll bar (at least 1) and the bar position of the cursor line.
uint32_t hex_scroll_max(const HexView& v);
uint32_t hex_scroll_pos(const HexView& v);

// Character cells of a line: the high digit of byte b, its character, the whole line.
int hex_digit_cell(const HexView& v, int b);
int hex_char_cell(const HexView& v, int b);
int hex_line_cells(const HexView& v);
// The byte and digit under a cell of a line: 0 for a hex digit (nibble in *nibble), 1 for
// a character, -1 for a blank or a byte past the line's end.
int hex_cell_byte(const HexView& v, uint32_t line, int cell, int* byte, int* nibble);

// The text of one line (`count` bytes): offset, digits, characters (ANSI or OEM bytes).
std::string hex_line_text(const HexView& v, uint32_t line, const uint8_t* bytes, int count);

enum class HexMove { Left, Right, LineStart, LineEnd, ToggleMode };
enum class HexScroll { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };

// Cursor moves and scrolling; the top line follows only as far as the cursor line needs.
void hex_view_move(HexView& v, HexMove m);
void hex_view_scroll(HexView& v, HexScroll kind, uint32_t thumb);
// Puts the cursor on (column, line, nibble), kept within the data.
void hex_view_goto(HexView& v, int column, uint32_t line, int nibble);
// A typed character: false when it is refused (the caller beeps).
bool hex_view_key(HexView& v, HexSource& src, unsigned char ansi);
// The byte under the cursor takes its saved value; the cursor goes to the next byte.
bool hex_view_undo_char(HexView& v, HexSource& src);

// Painting into a grid laid out by hex_grid_layout (lines_per_page rows of hex_line_cells
// cells). `colour`: changed bytes in red (the colour design), else as the others.
void hex_grid_layout(HexView& v, ui::CellGrid& g, int char_w, int line_h, int height);
void hex_paint_page(const HexView& v, HexSource& src, ui::CellGrid& g, bool colour);
void hex_paint_line(const HexView& v, HexSource& src, ui::CellGrid& g, uint32_t line, bool colour);
void hex_paint_cursor(const HexView& v, HexSource& src, ui::CellGrid& g, bool on, bool colour);

}  // namespace kv
