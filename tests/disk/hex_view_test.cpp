// The hex view on its own: line layout, cursor moves, scrolling, typing and the cells it
// paints, over a source held in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/hex_view.h"

namespace {

using kv::HexGrouping;
using kv::HexMove;
using kv::HexScroll;
using kv::HexView;

class MemorySource : public kv::HexSource {
 public:
  explicit MemorySource(std::vector<uint8_t> b) : cur(b), saved(std::move(b)) {}
  bool hex_line(uint32_t line, uint8_t* c, uint8_t* s, int n) override {
    ++reads;
    for (int i = 0; i < n; ++i) {
      c[i] = cur[line * 16 + i];
      s[i] = saved[line * 16 + i];
    }
    return true;
  }
  bool hex_write(uint32_t at, uint8_t v) override {
    cur.at(at) = v;
    return true;
  }
  std::vector<uint8_t> cur, saved;
  int reads = 0;
};

HexView view_of(uint32_t size, int page = 4) {
  HexView v;
  kv::hex_view_reset(v, size);
  v.lines_per_page = page;
  return v;
}

std::string where(const HexView& v) {
  return std::to_string(v.cursor_line) + ":" + std::to_string(v.column) + "." + std::to_string(v.nibble) +
         " top " + std::to_string(v.top);
}

TEST(HexView, ResetGivesLinesLastBytesAndAScrollScaleWithinThirtyThousandSteps) {
  struct Case {
    uint32_t size, lines;
    int last;
    uint32_t scale, bar_max;
  } cases[] = {
      {33, 3, 1, 1, 2},
      {512, 32, 16, 1, 31},
      {16, 1, 16, 1, 1},                // one line: the bar still runs to 1
      {480000, 30000, 16, 1, 29999},
      {480016, 30001, 16, 2, 14999},
      {9600000, 600000, 16, 20, 29999},  // 600 000 lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    HexView v = view_of(c.size);
    EXPECT_EQ(c.lines, v.line_count);
    EXPECT_EQ(c.last, v.last_line_bytes);
    EXPECT_EQ(c.scale, v.scroll_scale);
    EXPECT_EQ(c.bar_max, kv::hex_scroll_max(v));
  }
}

TEST(HexView, LineTextPlacesDigitsAndCharactersForEachGrouping) {
  std::vector<uint8_t> b(16);
  for (int i = 0; i < 16; ++i) b[size_t(i)] = uint8_t(0x41 + i);
  b[1] = 0x07;  // a control code shows as a dot in the ANSI set
  HexView v = view_of(32);
  v.offset_digits = 7;
  EXPECT_EQ("0000010: 41 07 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  A.CDEFGHIJKLMNOP",
            kv::hex_line_text(v, 1, b.data(), 16));
  v.grouping = HexGrouping::Words;
  EXPECT_EQ("0000010: 4107 4344 4546 4748 494A 4B4C 4D4E 4F50  A.CDEFGHIJKLMNOP",
            kv::hex_line_text(v, 1, b.data(), 16));
  v.grouping = HexGrouping::Longs;
  v.offset_digits = 3;
  EXPECT_EQ("010: 41074344 45464748 494A4B4C 4D4E4F50  A.CDEFGHIJKLMNOP", kv::hex_line_text(v, 1, b.data(), 16));
  // The last line of a 33-byte file: one byte, blanks after it.
  v.grouping = HexGrouping::Bytes;
  v.offset_digits = 7;
  const std::string last = kv::hex_line_text(v, 2, b.data(), 1);
  EXPECT_EQ(size_t(kv::hex_line_cells(v)), last.size());
  EXPECT_EQ("0000020: 41", last.substr(0, 11));
  const size_t ch0 = size_t(kv::hex_char_cell(v, 0));
  EXPECT_EQ(std::string(ch0 - 11, ' '), last.substr(11, ch0 - 11));
  EXPECT_EQ("A" + std::string(15, ' '), last.substr(ch0));
  // Every cell the layout names lies where the text has it.
  for (HexGrouping g : {HexGrouping::Bytes, HexGrouping::Words, HexGrouping::Longs}) {
    v.grouping = g;
    const std::string t = kv::hex_line_text(v, 1, b.data(), 16);
    for (int i = 0; i < 16; ++i) {
      static const char d[] = "0123456789ABCDEF";
      EXPECT_EQ(d[b[size_t(i)] >> 4], t[size_t(kv::hex_digit_cell(v, i))]);
      EXPECT_EQ(d[b[size_t(i)] & 15], t[size_t(kv::hex_digit_cell(v, i) + 1)]);
      int byte = -1, nib = -1;
      EXPECT_EQ(0, kv::hex_cell_byte(v, 1, kv::hex_digit_cell(v, i) + 1, &byte, &nib));
      EXPECT_EQ(i, byte);
      EXPECT_EQ(1, nib);
      EXPECT_EQ(1, kv::hex_cell_byte(v, 1, kv::hex_char_cell(v, i), &byte, &nib));
      EXPECT_EQ(0, nib);
    }
  }
  // A blank between groups names no byte.
  int byte, nib;
  EXPECT_EQ(-1, kv::hex_cell_byte(v, 1, kv::hex_digit_cell(v, 3) + 2, &byte, &nib));
}

TEST(HexView, OffsetsPastSevenDigitsWidenTheWholeLayout) {
  std::vector<uint8_t> b(16, 0x41);
  // 256 MiB and more: the last offset needs eight digits, and every line shows them all.
  HexView big = view_of(0x10000010u);
  big.offset_digits = 7;
  EXPECT_EQ("10000000: 41", kv::hex_line_text(big, 0x1000000u, b.data(), 16).substr(0, 12));
  EXPECT_EQ("00000010: 41", kv::hex_line_text(big, 1, b.data(), 16).substr(0, 12));
  HexView small = view_of(0x10000000u);
  small.offset_digits = 7;
  EXPECT_EQ("FFFFFF0: 41", kv::hex_line_text(small, 0xFFFFFFu, b.data(), 16).substr(0, 11));
  // The digits, the characters and the mouse follow the wider offset.
  EXPECT_EQ(kv::hex_digit_cell(small, 0) + 1, kv::hex_digit_cell(big, 0));
  EXPECT_EQ(kv::hex_line_cells(small) + 1, kv::hex_line_cells(big));
  const std::string t = kv::hex_line_text(big, 1, b.data(), 16);
  EXPECT_EQ(size_t(kv::hex_line_cells(big)), t.size());
  EXPECT_EQ('A', t[size_t(kv::hex_char_cell(big, 15))]);
  int byte = -1, nib = -1;
  EXPECT_EQ(0, kv::hex_cell_byte(big, 1, kv::hex_digit_cell(big, 2) + 1, &byte, &nib));
  EXPECT_EQ(2, byte);
  EXPECT_EQ(1, nib);
}

TEST(HexView, CursorMovesWrapAtLineEndsAndStopAtTheData) {
  struct Step {
    bool ascii;
    HexMove move;
    const char* after;
  };
  // A 33-byte file: lines 0 and 1 full, line 2 one byte.
  HexView v = view_of(33, 2);
  const Step steps[] = {
      {false, HexMove::Left, "0:0.0 top 0"},        // the first digit: nowhere to go
      {false, HexMove::Right, "0:0.1 top 0"},
      {false, HexMove::Right, "0:1.0 top 0"},
      {false, HexMove::Left, "0:0.1 top 0"},
      {false, HexMove::LineEnd, "0:15.1 top 0"},
      {false, HexMove::Right, "1:0.0 top 0"},
      {false, HexMove::Left, "0:15.1 top 0"},
      {true, HexMove::Right, "1:0.0 top 0"},        // ASCII mode: whole bytes
      {true, HexMove::Left, "0:15.1 top 0"},
      {true, HexMove::LineStart, "0:0.0 top 0"},
  };
  for (const Step& s : steps) {
    v.text_mode = s.ascii;
    kv::hex_view_move(v, s.move);
    EXPECT_EQ(s.after, where(v));
  }
  // The last line: End goes to its one byte; Right stays there.
  v.text_mode = false;
  kv::hex_view_goto(v, 0, 2, 0);
  EXPECT_EQ("2:0.0 top 1", where(v));
  kv::hex_view_move(v, HexMove::LineEnd);
  EXPECT_EQ("2:0.1 top 1", where(v));
  kv::hex_view_move(v, HexMove::Right);
  EXPECT_EQ("2:0.1 top 1", where(v));
  // Leaving ASCII mode takes the high digit.
  v.text_mode = true;
  kv::hex_view_move(v, HexMove::ToggleMode);
  EXPECT_FALSE(v.text_mode);
  EXPECT_EQ(0, v.nibble);
}

TEST(HexView, ScrollingMovesTheCursorAndTheTopLineOnlyAsFarAsNeeded) {
  HexView v = view_of(10 * 16 + 5, 4);  // 11 lines, the last with 5 bytes
  struct Step {
    HexScroll kind;
    uint32_t thumb;
    const char* after;
  } steps[] = {
      {HexScroll::LineDown, 0, "1:0.0 top 0"},
      {HexScroll::PageDown, 0, "5:0.0 top 2"},   // the cursor line becomes the page's last
      {HexScroll::PageDown, 0, "9:0.0 top 6"},
      {HexScroll::PageDown, 0, "10:0.0 top 7"},  // at most to the last line
      {HexScroll::PageDown, 0, "10:4.1 top 7"},  // from there: the last byte
      {HexScroll::PageUp, 0, "6:4.1 top 6"},     // the cursor line becomes the top
      {HexScroll::Top, 0, "0:0.0 top 0"},
      {HexScroll::PageUp, 0, "0:0.0 top 0"},
      {HexScroll::Bottom, 0, "10:4.1 top 7"},
      {HexScroll::Thumb, 3, "3:4.1 top 3"},
      {HexScroll::LineUp, 0, "2:4.1 top 2"},
  };
  for (const Step& s : steps) {
    kv::hex_view_scroll(v, s.kind, s.thumb);
    EXPECT_EQ(s.after, where(v));
  }
  // A column past the last line's bytes lands on its last byte, low digit.
  kv::hex_view_goto(v, 12, 9, 0);
  kv::hex_view_scroll(v, HexScroll::LineDown, 0);
  EXPECT_EQ("10:4.1 top 7", where(v));
  // The thumb of a scaled bar stands for line position x scale.
  HexView big = view_of(9600000, 30);
  kv::hex_view_scroll(big, HexScroll::Thumb, 1000);
  EXPECT_EQ(20000u, big.cursor_line);
  EXPECT_EQ(1000u, kv::hex_scroll_pos(big));
}

TEST(HexView, TypingHexDigitsCharactersAndUndoingAByte) {
  MemorySource src(std::vector<uint8_t>(40, 0));
  HexView v = view_of(40);
  EXPECT_TRUE(kv::hex_view_key(v, src, '4'));
  EXPECT_TRUE(kv::hex_view_key(v, src, '1'));
  EXPECT_EQ(0x41, src.cur[0]);
  EXPECT_EQ("0:1.0 top 0", where(v));
  EXPECT_TRUE(kv::hex_view_key(v, src, 'f'));
  EXPECT_TRUE(kv::hex_view_key(v, src, 'C'));
  EXPECT_EQ(0xFC, src.cur[1]);
  EXPECT_FALSE(kv::hex_view_key(v, src, 'g'));  // the caller beeps
  EXPECT_FALSE(kv::hex_view_key(v, src, ' '));
  EXPECT_EQ(0, src.cur[2]);
  // ASCII mode: codes from 32 replace the byte, lower ones are ignored.
  kv::hex_view_move(v, HexMove::ToggleMode);
  EXPECT_TRUE(kv::hex_view_key(v, src, 'z'));
  EXPECT_TRUE(kv::hex_view_key(v, src, 9));
  EXPECT_EQ('z', src.cur[2]);
  EXPECT_EQ(0, src.cur[3]);
  EXPECT_EQ("0:3.0 top 0", where(v));
  // The OEM set takes the OEM code of the typed character.
  v.oem = true;
  EXPECT_TRUE(kv::hex_view_key(v, src, 0xE9));  // é in ANSI
  EXPECT_EQ(0x82, src.cur[3]);                  // é in code page 437
  // Delete on a changed byte restores it and goes to the next byte.
  kv::hex_view_goto(v, 1, 0, 0);
  EXPECT_TRUE(kv::hex_view_undo_char(v, src));
  EXPECT_EQ(0, src.cur[1]);
  EXPECT_EQ("0:2.0 top 0", where(v));
}

TEST(HexView, PaintShowsChangedBytesInRedInTheColourDesignAndMovesTheCursorInItsCellsOnly) {
  MemorySource src(std::vector<uint8_t>(64, 0));
  HexView v = view_of(64, 4);
  kv::ui::CellGrid g;
  kv::hex_grid_layout(v, g, 8, 16, 2 + 4 * 16);
  ASSERT_EQ(4, v.lines_per_page);
  ASSERT_EQ(4 * kv::hex_line_cells(v), g.count());
  src.cur[0] = 0x41;  // typed "41" at offset 0
  kv::hex_paint_page(v, src, g, true);
  const int d0 = kv::hex_digit_cell(v, 0), c0 = kv::hex_char_cell(v, 0);
  EXPECT_EQ('4', g.cell(d0).ch);
  // The cursor on the high digit of a changed byte: white on red; the other digit red.
  EXPECT_EQ(kv::ui::Colour::Red, g.cell(d0).bg);
  EXPECT_EQ(kv::ui::Colour::White, g.cell(d0).fg);
  EXPECT_EQ(kv::ui::Colour::Red, g.cell(d0 + 1).fg);
  EXPECT_EQ(kv::ui::Colour::White, g.cell(d0 + 1).bg);
  EXPECT_EQ(kv::ui::Colour::Red, g.cell(c0).bg);
  // The monochrome design: changed bytes look like the others; the cursor white on black.
  kv::hex_paint_page(v, src, g, false);
  EXPECT_EQ(kv::ui::Colour::Black, g.cell(d0 + 1).fg);
  EXPECT_EQ(kv::ui::Colour::Black, g.cell(d0).bg);
  // ASCII mode: the cursor covers both digits and the character.
  v.text_mode = true;
  kv::hex_paint_page(v, src, g, false);
  EXPECT_EQ(kv::ui::Colour::Black, g.cell(d0 + 1).bg);
  v.text_mode = false;
  kv::hex_paint_page(v, src, g, false);
  // A move within the page repaints the cells of the two bytes only, never the area.
  const int full = g.full_repaints(), cells = g.cell_repaints();
  HexView old = v;
  kv::hex_view_scroll(v, HexScroll::LineDown, 0);
  kv::hex_paint_cursor(old, src, g, false, false);
  kv::hex_paint_cursor(v, src, g, true, false);
  EXPECT_EQ(full, g.full_repaints());
  EXPECT_EQ(cells + 4, g.cell_repaints());  // high digit and character, off and on
  const int row1 = kv::hex_line_cells(v);
  EXPECT_EQ(kv::ui::Colour::Black, g.cell(row1 + d0).bg);
  EXPECT_EQ(kv::ui::Colour::White, g.cell(d0).bg);
}

}  // namespace
