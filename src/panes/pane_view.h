// The pane windows: where each pane lies, its buttons, its cursor and the mouse position it
// was last told, and the description of what it shows (entry rows with selection and
// cursor, scroll bar, counts line, buttons). The main window lays the panes out and draws
// the whole main view; a pane only asks for that through PaneEnv::redraw.
#pragma once
#include <string>
#include <vector>

#include "panes/pane_model.h"
#include "platform/main_view.h"

namespace kv {

// Control numbers of a pane's buttons.
enum : int {
  kPaneDriveButton0 = 203,   // + drive index (0 = A:)
  kPaneMoreDrives = 229,
  kPaneTreeButton = 230,
  kPaneRereadButton = 231,
  kPaneDiskButton = 232,
  kPaneRootButton = 233,
  kPaneParentButton = 234,
  kPaneScrollBar = 235,
};

// What the panes need from the main window (set by the shell; defaults work without one).
struct PaneEnv {
  void (*redraw)() = nullptr;                 // build and show the main view again
  bool (*main_view_shown)() = nullptr;        // no work window covers the panes
  bool (*bold_selection)() = nullptr;         // selection display mode 1
  int (*mouse_mode)() = nullptr;              // 0: call 2 quick box, call 3 launch; 1 exchanged
  int (*user_level)() = nullptr;              // 0 beginner, 1 intermediate, 2 expert
  bool (*mouse_present)() = nullptr;
  // Runs a command from a quick command box (single entry) or a pane button.
  void (*dispatch)(int command, bool single_entry) = nullptr;
  // Hands a file to the program launcher (drive, ':', path, name).
  void (*launch)(const char* full_name) = nullptr;
  // Width of a text in the main window's font (the counts line, the header click).
  int (*text_width)(const std::string& ansi) = nullptr;
};
void set_pane_env(const PaneEnv& e);
const PaneEnv& pane_env();

// Where the layout put a pane (client coordinates of the main window).
struct PanePlace {
  ui::Rect frame, list, scroll, counts;
  int columns = 0;
  int line_width = 0;   // characters
  int rows = 0;         // visible rows
  int char_width = 8;   // of the fixed font
  int row_height = 16;
};

struct PaneWindow {
  bool exists = false;
  int painted = 0;         // 0 after creation or a layout change, 2 once painted
  bool ready = false;      // set after the first complete paint
  PanePlace place;
  int mouse_x = -1, mouse_y = -1;   // last mouse position in pane coordinates, -1 outside
  std::vector<ui::ButtonFace> buttons;
  int pressed = 0;         // the button held down, 0 none
  bool covered = false;    // a work window lies over the pane: its place kept, nothing painted
};
extern PaneWindow g_pane_windows[2];

inline int pane_index(const Pane& p) { return &p == &g_panes[1] ? 1 : 0; }
inline PaneWindow& pane_window(const Pane& p) { return g_pane_windows[pane_index(p)]; }

// Creates both pane windows hidden with empty listings (capacity 64), cursor -1.
void panes_create();
void panes_destroy();
bool panes_exist();
// Moves a pane to its laid-out place: columns, rows and buttons made again; the painted
// flag drops to 0 until the next paint.
void pane_place(int k, const PanePlace& place);
// A work window takes the client area: both panes keep their place, listing, top and
// cursor, and count as unpainted (so nothing follows the mouse) until placed again.
void panes_cover();

// Paint modes.
enum : int { kPaintScroll = 0, kPaintFull = 1, kPaintCursor = 2 };
// Squeezes blanked entries, keeps top within its maximum, then has the view drawn again.
void pane_paint(Pane& p, int mode);
// Both panes (full).
void panes_paint_all();
// The panes changed the main view: build and show it.
void pane_redraw();

// What a pane shows now.
ui::PaneDisplay pane_display(int k);
// The header text of a pane (after "Source : " / "Cible : ").
std::string pane_header_text(int k);
// The counts line of a pane.
std::string pane_counts_text(int k);
// The mouse position in main-window coordinates (the dispatcher's "pane under the mouse").
void set_main_mouse(int x, int y);
int main_mouse_x();
int main_mouse_y();
// 1 when the remembered mouse position lies in the Target pane's list area, else 0.
int pane_under_mouse();
// True when a pane-relative position lies in the list area over a row that holds an entry.
bool pane_point_in_rows(const Pane& p, int x, int y);
// Full name of entry i (drive, ':', path, name); false beyond 120 characters.
bool pane_entry_full_name(const Pane& p, int i, std::string& out);
// The scroll-bar parts: thumb rectangle (empty when disabled).
ui::Rect pane_scroll_thumb(const Pane& p);

}  // namespace kv
