// The view family of the work window: painting from the view store, scrolling, the three
// font modes, mouse selection of file lines and the commands of the view menu.
#pragma once
#include <cstdint>

#include "platform/main_view.h"

namespace kv {

// Font mode a view of this title starts with (-1 to view_set_font picks it).
int view_default_font(int title);
void view_window_opened();
void view_window_first_paint();
void view_window_measure();
void view_window_describe(ui::WorkWindowDisplay& d);

// Scroll ranges from the line count; positions back to 0.
void view_reset_scroll(bool redraw);
// The store has grown: the scroll range follows, the top line stays, the window repaints.
void view_grow_scroll();
void view_set_font(int mode, bool redraw);
// Vertical and horizontal moves (the scroll bar actions).
void view_vscroll(ui::ScrollAction a, int position);
void view_hscroll(ui::ScrollAction a, int position);
// A left click at client coordinates of the main window: a file line toggles its selection.
void view_click(int x, int y);
// Mouse input on the scroll bars (arrows, track, dragged thumb); false when the point is on
// neither bar and no thumb is being dragged.
bool view_scroll_mouse(int kind, int x, int y, int buttons);

// The view commands are greyed until the command filling the view enables them.
void view_enable_commands(bool on);
// Greys (or brings back) one item of the view menu once the commands are on: its menu entry
// and its accelerator alike (a greyed item only beeps).
void view_enable_item(int id, bool on);
bool view_commands_enabled();
// Handles a command of the view menu; false when it is not one.
bool view_command(int id);

// The view commands served by later folders: "Fichier suivant" (the file view) and
// "Imprimer..." (printing the lines of the view).
using ViewCommandFn = void (*)();
void set_view_next_file(ViewCommandFn fn);
void set_view_print(ViewCommandFn fn);

// The rows visible (client height / font height, rounded up) and the lines per position.
uint32_t view_rows();
uint32_t view_scroll_unit();
uint32_t view_scroll_max();
uint32_t view_top_line();

}  // namespace kv
