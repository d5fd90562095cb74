// How a pane's cursor follows the keys and the mouse, the three mouse calls, type-ahead,
// Tab between the panes, entering directories, the header click and the scroll bar.
#pragma once
#include <string>

#include "panes/pane_view.h"
#include "platform/main_view.h"

namespace kv {

// The key messages a pane accepts (first user message + n).
enum PaneKey : int {
  kPaneUp = 1,
  kPaneDown = 2,
  kPaneFirst = 3,
  kPaneLast = 4,
  kPanePageUp = 5,
  kPanePageDown = 6,
};

void cursor_to_row(Pane& p, int row);
// The cursor row was set by the listing: with a mouse the pointer goes to it as for a key.
void cursor_follow(Pane& p);
// Makes entry `index` the cursor entry, scrolling so that it becomes the last visible row
// (from_below) or the top one.
void cursor_to_entry(Pane& p, int index, bool from_below);
// The cursor goes to the row under the remembered mouse position, or away.
void cursor_from_mouse(Pane& p);
void cursor_remove(Pane& p);
// Index of the cursor entry, or -1.
int cursor_entry(const Pane& p);

void pane_key(Pane& p, int key);
// Toggles the selection of the cursor entry of the Source pane; with `advance` the cursor
// then moves one row down.
void toggle_cursor_entry(bool advance);
// Call 2: enters a directory, or opens the quick command box on a file of the Source pane.
void quick_command(Pane& p, bool from_mouse);
// Enter: a directory under the cursor is entered; files are left alone.
void enter_cursor_directory(Pane& p);
// Call 3: hands the file under the cursor to the launcher.
void open_cursor_file(Pane& p);
// A character typed in the main view.
void type_ahead(unsigned char c);
// Tab: to the first row of the other pane.
void pane_tab();
// A left click at client x on the header line of pane k (x measured from the label width).
void header_click(int k, int x_in_text);
// The character index under a click `x` pixels into a text.
int header_char_at(const std::string& text, int x);
// Appends a directory's name to the pane's path and reloads; 1 after 2003.
int pane_enter_directory(Pane& p, const DirEntry& e);

// Scroll-bar actions.
void pane_scroll(Pane& p, ui::ScrollAction a, int position);
// Pane buttons.
void pane_button(int k, int id, bool right);

// The program launcher (call 3) registers here; without one call 3 does nothing.
void set_file_launcher(void (*launch)(const char* full_name));

// Mouse input over the panes: true when a pane took it.
bool panes_mouse(ui::MouseKind kind, int x, int y, int buttons, int mods);

}  // namespace kv
