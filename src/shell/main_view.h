// The main view as a whole: it lays out headers, toolbox, panes and message line from the
// backend's real metrics and client size, describes them as one MainViewDisplay for the
// backend to draw, and takes the mouse over the toolbox and the header lines.
#pragma once
#include <string>

#include "platform/main_view.h"
#include "shell/layout.h"

namespace kv {

// Whether a command may run at the user level (the toolbox draws the barred face where it
// may not). All are allowed until the dispatcher sets its rule.
extern int (*g_command_allowed)(int command);
// The command of toolbox slot k, -1 for an empty slot.
int toolbox_slot(int k);

// The work window shown (report, view, editor) describes itself into the main view; it is
// given its laid-out place in `rect`.
using WorkWindowDescriber = void (*)(ui::WorkWindowDisplay& out);
void set_work_window_describer(WorkWindowDescriber fn);

// Lays out again from the backend (size change, toolbox option, design) and redraws.
void main_view_layout();
// Builds the description and hands it to the backend.
void main_view_redraw();
ui::MainViewDisplay main_view_display();
const MainLayout& main_view_layout_now();
// The layout's input from the backend and the options.
LayoutInput main_view_layout_input();

// Window sizes 1 and 2 (9171, 9172) and the size at creation.
void main_view_window_size(int which);
void main_view_place_initial();

// Mouse input in client coordinates.
void main_view_mouse(ui::MouseKind kind, int x, int y, int buttons, int mods);
// The toolbox was drawn with another user level.
void main_view_level_changed(int level);

// Start-up step 9 (0, or 2073 when the windows cannot be made) and the release at the end.
int main_view_create();
void main_view_release();
// Connects the panes, the dispatcher and the options to the main view; registers the
// commands and the "show" requests.
void main_view_wire();

}  // namespace kv
