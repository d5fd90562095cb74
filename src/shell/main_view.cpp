/*
 * Lays out the main window, describes it to the backend and takes its mouse input.
 * main_view_layout computes g_layout from the backend's metrics and the options; main_view_display
 * combines that stored layout with the state of the panes, and main_view_redraw hands the result
 * to the backend. The mouse code tests against the same g_layout, so a click lands on what was
 * laid out last. Until a layout has been computed, g_have_layout holds back both redraws and mouse
 * input. main_view_create and main_view_release bracket all of this.
 */
#include "shell/main_view.h"

#include <algorithm>
#include <cstring>

#include "panes/pane_input.h"
#include "platform/codepage.h"
#include "panes/pane_view.h"
#include "platform/dos/machine.h"
#include "platform/ui.h"
#include "services/fs.h"
#include "services/messages.h"
#include "shell/app_state.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/main_handler.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/title_clock.h"

namespace kv {

int (*g_command_allowed)(int command) = nullptr;

namespace {

MainLayout g_layout;
bool g_have_layout = false;
int g_hover_slot = -1;     // toolbox button under the mouse
int g_pressed_slot = -1;   // toolbox button held down
// -2 matches neither a slot nor -1 (no button), so the first request of either kind counts as a
// change.
int g_help_slot = -2;      // the slot whose help line is shown
WorkWindowDescriber g_work_describer = nullptr;

// The text of a toolbox face, drawn where a picture is missing.
const char* face_text(int command) {
  const CommandRow* r = command_row(command);
  return r && r->face ? r->face : "";
}

bool allowed(int command) { return !g_command_allowed || g_command_allowed(command) != 0; }

int window_text_width(const std::string& s) {
  ui::Backend* b = ui::backend();
  return b ? b->text_width(ui::FontKind::Window, s) : int(s.size()) * 8;
}

// Slots are numbered row by row, so k / kToolboxCols is the row, and the search ends at the first
// row the layout does not show. Gives -1 when the toolbox is hidden or the point is on no button.
int slot_at(int x, int y) {
  if (!g_layout.toolbox_shown || !g_layout.toolbox.contains(x, y)) return -1;
  for (int k = 0; k < kToolboxRows * kToolboxCols; ++k) {
    if (k / kToolboxCols >= g_layout.toolbox_rows) break;
    if (toolbox_button_rect(g_layout.toolbox, k).contains(x, y)) return k;
  }
  return -1;
}

void show_toolbox_help(int slot) {
  if (slot == g_help_slot) return;
  g_help_slot = slot;
  int cmd = slot >= 0 ? toolbox_slot(slot) : -1;
  // An empty slot, a command barred at this user level and one that is not built all pass 0
  // instead of a help line.
  show_help_line(cmd > 0 && allowed(cmd) && command_built(cmd) ? menu_help_line(cmd) : 0, true);
}

}  // namespace

int toolbox_slot(int k) { return toolbox_slot_command(k); }

void set_work_window_describer(WorkWindowDescriber fn) { g_work_describer = fn; }

LayoutInput main_view_layout_input() {
  LayoutInput in;
  ui::Backend* b = ui::backend();
  if (b) {
    in.m = b->metrics();
    b->client_size(in.client_w, in.client_h);
  }
  in.design3d = g_app.design3d;
  in.toolbox_option = g_options.toolbox != 0;
  in.minimised = g_app.minimised;
  in.work_window = g_app.work_kind != 0;
  // The wider of the two header labels plus 6, so that both path texts can start at the same x.
  in.label_width = std::max(window_text_width(text_str(3645)), window_text_width(text_str(3646))) + 6;
  return in;
}

const MainLayout& main_view_layout_now() { return g_layout; }

void main_view_layout() {
  LayoutInput in = main_view_layout_input();
  update_title();
  if (in.minimised) {
    // Only the flag changes: the rectangles of the last layout stay, and g_have_layout is not set
    // here.
    g_layout.minimised = true;
    return;
  }
  g_layout = compute_layout(in);
  g_have_layout = true;
  // The slot numbers belong to the old layout. Forgetting the pressed one also means that a button
  // release after a resize starts no command.
  g_hover_slot = g_pressed_slot = -1;
  if (g_layout.work_window) {
    // The panes wait under the work window with their rows and cursors as they were.
    panes_cover();
    main_view_redraw();
    return;
  }
  for (int k = 0; k < 2; ++k) {
    const PaneLayout& pl = g_layout.panes[k];
    PanePlace place;
    place.frame = pl.frame;
    place.list = pl.list;
    place.scroll = pl.scroll;
    place.counts = pl.counts;
    place.columns = pl.columns;
    place.line_width = pl.line_width;
    place.rows = pl.rows;
    // At least 1, so a backend without real metrics does not give the panes a character width of
    // zero.
    place.char_width = std::max(1, in.m.fixed.max_width);
    place.row_height = row_height(in.m);
    if (g_pane_windows[k].exists) pane_place(k, place);
  }
  if (panes_exist()) panes_paint_all();
  else main_view_redraw();
}

ui::MainViewDisplay main_view_display() {
  ui::MainViewDisplay v;
  v.design3d = g_app.design3d;
  v.work_window = g_app.work_kind != 0;
  v.header_lines = g_layout.headers;
  v.header_label[0] = text_str(3645);
  v.header_label[1] = text_str(3646);
  v.header_x = g_layout.header_x;
  v.message = g_layout.message;
  v.raised = g_layout.raised;
  // A work window takes the place of panes and toolbox, so the description ends here. Kind and
  // rectangle are filled in first, for the describer to read.
  if (v.work_window) {
    v.work.kind = g_app.work_kind;
    v.work.rect = g_layout.work;
    if (g_work_describer) g_work_describer(v.work);
    return v;
  }
  if (g_app.minimised) return v;
  for (int k = 0; k < 2; ++k) {
    v.header_text[k] = pane_header_text(k);
    v.panes[k] = pane_display(k);
  }
  v.toolbox_visible = g_layout.toolbox_shown;
  v.toolbox = g_layout.toolbox;
  if (v.toolbox_visible) {
    for (int k = 0; k < kToolboxRows * kToolboxCols; ++k) {
      if (k / kToolboxCols >= g_layout.toolbox_rows) break;
      int cmd = toolbox_slot(k);
      // An empty slot leaves a gap: the rectangles come from k, not from the number of buttons
      // added so far.
      if (cmd < 0) continue;
      ui::ButtonFace b;
      b.id = kToolboxFirst + k;
      b.rect = toolbox_button_rect(g_layout.toolbox, k);
      b.picture = "toolbox/" + std::to_string(cmd);
      b.text = cp::utf8_to_ansi(face_text(cmd));
      // Barred follows the user level and grayed whether the command is built; the two are
      // independent and can both be set.
      b.barred = !allowed(cmd);
      b.grayed = !command_built(cmd);
      b.pressed = k == g_pressed_slot;
      b.highlighted = k == g_hover_slot;
      v.toolbox_buttons.push_back(b);
    }
  }
  return v;
}

void main_view_redraw() {
  ui::Backend* b = ui::backend();
  if (!b || !b->main_window_ready() || !g_have_layout) return;
  ui::MainViewDisplay v = main_view_display();
  b->set_header(0, v.header_text[0]);
  b->set_header(1, v.header_text[1]);
  b->show_main_view(v);
}

void main_view_window_size(int which) {
  ui::Backend* b = ui::backend();
  if (!b) return;
  ui::Metrics m = b->metrics();
  WindowPlace p = which == 1 ? window_size1(m) : window_size2(m);
  // Must be cleared before the layout, which would otherwise return early. The window is placed
  // first because the layout reads the client size.
  g_app.minimised = false;
  b->place_main_window(p.x, p.y, p.w, p.h, p.maximised);
  main_view_layout();
}

void main_view_place_initial() {
  ui::Backend* b = ui::backend();
  if (!b) return;
  WindowPlace p = initial_window_place(b->metrics(), g_app.design3d, g_options.reduced_window != 0);
  b->place_main_window(p.x, p.y, p.w, p.h, p.maximised);
}

void main_view_mouse(ui::MouseKind kind, int x, int y, int buttons, int mods) {
  if (g_app.work_kind != 0 || !g_have_layout) return;
  ui::Backend* b = ui::backend();
  const bool mouse = b ? b->metrics().mouse : true;

  // The toolbox.
  int slot = slot_at(x, y);
  // A move is not used up here; it goes on to the panes below.
  if (kind == ui::MouseKind::Move) {
    if (slot != g_hover_slot) {
      g_hover_slot = slot;
      main_view_redraw();
    }
    if (mouse && g_options.toolbox_help && (slot >= 0 || g_help_slot >= 0)) show_toolbox_help(slot);
  }
  // A left press anywhere on a button ends here, even on an empty slot, so the panes never see it.
  if (slot >= 0 && kind == ui::MouseKind::Down && (buttons & ui::kButtonLeft)) {
    if (toolbox_slot(slot) >= 0) {
      g_pressed_slot = slot;
      main_view_redraw();
    }
    return;
  }
  // The command runs on release, and only over the button that was pressed; sliding off cancels
  // it. The pressed state is cleared before the dispatch, so the command finds no button held
  // down.
  if (kind == ui::MouseKind::Up && g_pressed_slot >= 0) {
    int pressed = g_pressed_slot;
    g_pressed_slot = -1;
    main_view_redraw();
    if (slot == pressed) dispatch_command(kToolboxFirst + pressed);
    return;
  }

  // A click in the path text of a header line.
  if (kind == ui::MouseKind::Down && (buttons & ui::kButtonLeft) && !(mods & (ui::kModShift | ui::kModCtrl))) {
    const int H = line_height(b ? b->metrics() : ui::Metrics{});
    for (int k = 0; k < 2; ++k) {
      int top = 2 + k * H;
      if (y >= top && y < top + H && x >= g_layout.header_x) {
        header_click(k, x - g_layout.header_x);
        return;
      }
    }
  }
  panes_mouse(kind, x, y, buttons, mods);
}

void main_view_level_changed(int) { main_view_redraw(); }

namespace {

// The start directory into the Source pane (with its label); the Target pane has no path.
void load_start_directory() {
  char drive = 0;
  // The whole array starts as zeros, so copying at most sizeof path - 1 characters always leaves a
  // terminator.
  char path[140] = "";
  switch (g_options.start_dir) {
    case kStartCurrent: {
      dos::Machine* m = dos::Machine::current();
      // Without a machine, drive 2 (C:) is assumed. The file system is asked for the directory
      // only when none is stored yet.
      int d = m ? m->current_drive() : 2;
      if (d >= 0 && d < 26 && (g_drives.drive_flags[d] & 1)) {
        if (g_current_dirs.dir[d][0] || fs_get_current_dir(d) == 0) {
          drive = char('A' + d);
          std::strncpy(path, g_current_dirs.dir[d], sizeof path - 1);
        }
      }
      break;
    }
    case kStartWindows:
    case kStartWindowsRoot: {
      // Only the directory part of the name is used. "C:\WINDOWS\X" has its last backslash at 10,
      // which gives "\WINDOWS"; "C:\X" has it at 2, which gives the root.
      std::string w = windows_file("X");
      size_t cut = w.rfind('\\');
      if (w.size() >= 3 && w[1] == ':' && cut != std::string::npos) {
        drive = char(w[0] & ~0x20);
        std::string dir = cut <= 2 ? std::string("\\") : w.substr(2, cut - 2);
        if (g_options.start_dir == kStartWindowsRoot) dir = "\\";
        std::strncpy(path, dir.c_str(), sizeof path - 1);
      }
      break;
    }
    default:
      break;
  }
  // If no case found a directory, drive is still 0 and path empty, and they are passed on like
  // that.
  pane_reload(source_pane(), drive, path, true);
  pane_reload(target_pane(), 0, "", false);
}

}  // namespace

// The first layout gives the panes their places before the directory is read into them; the second
// shows what was loaded. A menu that is already installed is kept.
int main_view_create() {
  panes_create();
  if (!panes_exist()) return 2073;
  if (!installed_menu()) install_main_menu();
  main_view_place_initial();
  main_view_layout();
  load_start_directory();
  main_view_layout();
  return 0;
}

void main_view_release() {
  // The layout is dropped along with the panes, so a later redraw or mouse event does nothing.
  panes_destroy();
  g_have_layout = false;
  g_layout = MainLayout{};
  for (auto& p : g_panes) {
    p = Pane{};
  }
}

}  // namespace kv
