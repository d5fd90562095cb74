// The hex view in the work window of the binary editor and the disk editor: its cell grid
// and scroll bar in the window's description, the typed characters, the mouse, and the
// commands both editors share (character set, HEX/ASCII, grouping, undo character, cursor
// and page keys). The editor shown gives the data and handles its own menu items.
#pragma once
#include <cstdint>
#include <string>

#include "disk/hex_view.h"

namespace kv {

class HexEditor : public HexSource {
 public:
  // A command of the editor's own (save, load, quit, ...); false when it is none of its own.
  virtual bool editor_command(int id) = 0;
  // The header lines above the view (texts ANSI); how many (0 to 2).
  virtual int header_lines(std::string out[2]) {
    (void)out;
    return 0;
  }
};

// The colours-distinct flag of the screen (the colour design); true without a source.
void set_hex_colour_source(bool (*colour)());
bool hex_colour_design();

// The window of title 3693 or 3709 is open: the view serves `ed` from now on, with the
// offset digits and the pixels above the first line. Bytes grouping, no data yet.
void hex_window_attach(HexEditor* ed, int offset_digits, int header_height);
// The editor leaves the window (before closing it).
void hex_window_detach();
bool hex_window_attached();
// New data of `size` bytes (0: an empty view); the whole page is painted again.
void hex_window_reset(uint32_t size);
// The bytes or the header changed underneath the view (undo, save, another sector).
void hex_window_repaint();
HexView& hex_window_view();
ui::CellGrid& hex_window_grid();

// Handler of the editors' command rows 9005-9020: the shared ones here, the rest to the
// editor shown.
void hex_command(int id);

}  // namespace kv
