// The commands the main view serves (cursor keys, selection, the pane paths, the choosers,
// the window sizes), the "show" requests of the script facility, and the connections of
// the panes to the dispatcher, the options and the user level.
#include "shell/main_view_commands.h"

#include <string>

#include "fileops/walk_dirs.h"
#include "fileops/work_window.h"
#include "panes/choosers.h"
#include "panes/listing_dialogs.h"
#include "panes/pane_input.h"
#include "panes/pane_select.h"
#include "panes/pane_view.h"
#include "panes/tree.h"
#include "platform/codepage.h"
#include "platform/ui.h"
#include "services/messages.h"
#include "shell/app_state.h"
#include "shell/dispatcher.h"
#include "shell/main_handler.h"
#include "shell/main_view.h"
#include "shell/options.h"
#include "shell/startup_hooks.h"
#include "shell/title_clock.h"
#include "shell/user_level.h"

namespace kv {
namespace {

// Any answer other than 1 means pane 0, so the index stays in range.
Pane& cmd_pane() { return g_panes[dispatch_pane() == 1 ? 1 : 0]; }

}  // namespace

// Turns the command number into a pane key and sends it through pane_key, so the cursor rules live
// in one place. A number not in the table does nothing.
void cmd_cursor(int id) {
  static const struct { int id; int key; } kKeys[] = {
      {9203, kPaneUp}, {9202, kPaneDown}, {9205, kPaneFirst},
      {9204, kPaneLast}, {9207, kPanePageUp}, {9206, kPanePageDown},
  };
  for (const auto& k : kKeys)
    if (k.id == id) pane_key(cmd_pane(), k.key);
}

// Most cases come in pairs, the target command being the source command plus 46: 9139 chooses the
// source drive and 9185 the target drive. Which pane is source and which is target is looked up
// anew on each call.
void cmd_pane_paths(int id) {
  Pane& s = source_pane();
  Pane& t = target_pane();
  switch (id) {
    case 9139: pane_choose_drive(s); break;
    case 9185: pane_choose_drive(t); break;
    case 9143: pane_choose_directory(s); break;
    case 9189: pane_choose_directory(t); break;
    case 9141: pane_reread(s); break;
    case 9187: pane_reread(t); break;
    case 9138: pane_disk_changed(s); break;
    case 9184: pane_disk_changed(t); break;
    case 9142: pane_go_root(s); break;
    case 9188: pane_go_root(t); break;
    case 9140: pane_go_parent(s); break;
    case 9186: pane_go_parent(t); break;
    case 9054: target_from_source(); break;
    case 9055: source_from_target(); break;
    case 9092: panes_swap(); break;
    case 9026:
      pane_clear(s);
      pane_clear(t);
      break;
    case 9022:
      // The sort order is one setting shared by both panes, so both are sorted again before the
      // single repaint.
      g_listing_options.by_extension = !g_listing_options.by_extension;
      pane_sort(s, true);
      pane_sort(t, true);
      panes_paint_all();
      break;
    default: break;
  }
}

// Works on the source pane whichever pane the dispatcher names, unlike cmd_cursor.
void cmd_selection(int id) {
  Pane& s = source_pane();
  switch (id) {
    case 9003: select_all(s); break;
    case 9002: select_files(s); break;
    case 9004: select_directories(s); break;
    case 9181: select_none(s); break;
    case 9132: select_by_pattern(s); break;
    default: break;
  }
}

void cmd_display(int) { cmd_display_filter(); }

void cmd_keys(int id) {
  switch (id) {
    case 9090: toggle_cursor_entry(true); break;
    case 9208: pane_tab(); break;
    // Only this case uses the dispatcher's pane; the other two calls are given none.
    case 9174: enter_cursor_directory(cmd_pane()); break;
    default: break;
  }
}

void cmd_window_size(int id) { main_view_window_size(id == 9171 ? 1 : 2); }

namespace {

// The "show" requests: what the panes show, as a user reads it.
void show_pane(int k) {
  const Pane& p = g_panes[k];
  ui::transcript("PANE " + std::to_string(k) + " " + cp::ansi_to_utf8(text_str(k == 0 ? 3645 : 3646)) +
                 cp::ansi_to_utf8(pane_header_text(k)));
  ui::PaneDisplay d = pane_display(k);
  ui::transcript("  COUNTS " + cp::ansi_to_utf8(d.header_text));
  ui::transcript("  TOP " + std::to_string(p.top) + " OF " + std::to_string(p.count) + " ROWS " +
                 std::to_string(p.visible_rows) + " CURSOR " + std::to_string(p.cursor_row) + " SELECTED " +
                 std::to_string(p.selected) + " (" + std::to_string(p.selected_files) + " files, " +
                 std::to_string(p.selected_dirs) + " directories)");
  for (size_t r = 0; r < d.lines.size(); ++r) {
    const ui::PaneLine& l = d.lines[r];
    // cursor_row counts from the first visible line, like r, and not from the start of the list.
    // The cursor is marked only in a valid pane; a selected entry under it starts with ">*".
    bool cursor = int(r) == p.cursor_row && p.state == kPaneValid;
    std::string mark = std::string(cursor ? ">" : " ") + (l.selected ? "*" : " ");
    ui::transcript("  " + mark + " " + cp::ansi_to_utf8(l.text));
  }
}

void show_panes(const std::string&) {
  ui::transcript("SHOW panes:");
  show_pane(0);
  show_pane(1);
}

// Serves two registered names and tells them apart by the request text; anything but "pane 1"
// shows pane 0.
void show_pane_n(const std::string& what) {
  ui::transcript("SHOW " + what + ":");
  show_pane(what == "pane 1" ? 1 : 0);
}

void show_header(const std::string&) {
  ui::transcript("SHOW header:");
  for (int k = 0; k < 2; ++k)
    ui::transcript("  " + cp::ansi_to_utf8(text_str(k == 0 ? 3645 : 3646)) +
                   cp::ansi_to_utf8(pane_header_text(k)));
  ui::transcript("  " + cp::ansi_to_utf8(pane_counts_text(0)));
  ui::transcript("  " + cp::ansi_to_utf8(pane_counts_text(1)));
}

void show_layout(const std::string&) {
  // Reports the layout as last computed; nothing is laid out again for it.
  const MainLayout& L = main_view_layout_now();
  ui::transcript("SHOW layout: columns " + std::to_string(kColumnCombos[L.combo][0]) + "," +
                 std::to_string(kColumnCombos[L.combo][1]) + " rows " + std::to_string(L.visible_rows) +
                 " toolbox " + (L.toolbox_shown ? std::to_string(L.toolbox_rows) + " rows" : "hidden"));
}

void pane_dispatch(int command, bool single) {
  // Comes before the dispatch, so that a note put up by the command itself is not overwritten by
  // this call. It is skipped for single-entry commands and while a work window is shown.
  if (g_app.work_kind == 0 && !single) show_note(0);
  dispatch_main_command(command, single);
}

int walk_for_tree(const char* dir, std::vector<DirEntry>& out) { return walk_dirs(dir, out); }

}  // namespace

// Fills in the hooks through which panes, options and user level reach the main view. No window is
// made here: that waits for main_view_create, which the start-up hook at the end registers. The
// lambdas capture nothing and read the globals when called, so a changed option takes effect
// without wiring again.
void main_view_wire() {
  g_command_allowed = command_allowed;
  PaneEnv env;
  env.redraw = main_view_redraw;
  env.main_view_shown = [] { return g_app.work_kind == 0; };
  env.bold_selection = [] { return g_options.bold_selection != 0; };
  env.mouse_mode = [] { return int(g_options.mouse_mode); };
  env.user_level = [] { return int(g_options.user_level); };
  env.mouse_present = [] {
    ui::Backend* b = ui::backend();
    return b ? b->metrics().mouse : true;
  };
  env.dispatch = pane_dispatch;
  // Without a backend the width is estimated at 8 per byte, the same rule the layout uses for its
  // labels.
  env.text_width = [](const std::string& s) {
    ui::Backend* b = ui::backend();
    return b ? b->text_width(ui::FontKind::Window, s) : int(s.size()) * 8;
  };
  set_pane_env(env);
  set_tree_walker(walk_for_tree);
  // A redraw of the main view while a work window is shown keeps that window's picture.
  set_work_window_describer([](ui::WorkWindowDisplay& w) {
    // If no work window is open, the kind and rectangle already filled in by main_view_display
    // stay as they are.
    if (work_window_open()) w = work_window_display();
  });
  // The title clock in the [intl] form of the entry dates.
  set_clock_formatter([](int day, int month, int year, int hour, int minute) {
    char b[32];
    // The year is passed as an offset from 1980, so 1995 becomes 15.
    format_date_fields(b, unsigned(year - 1980), unsigned(month), unsigned(day), unsigned(hour), unsigned(minute),
                       true, intl_format());
    return std::string(b);
  });

  PaneViewHooks vh;
  vh.repaint = [](Pane& p) { pane_paint(p, kPaintFull); };
  // Placing and following the cursor redraw at once; remove_cursor below only takes it away and
  // leaves the redraw to others.
  vh.place_cursor = [](Pane& p) {
    cursor_from_mouse(p);
    pane_redraw();
  };
  vh.remove_cursor = [](Pane& p) { cursor_remove(p); };
  vh.follow_cursor = [](Pane& p) {
    cursor_follow(p);
    pane_redraw();
  };
  set_pane_view_hooks(vh);

  PaneWindowHooks wh;
  wh.exist = panes_exist;
  wh.under_mouse = pane_under_mouse;
  // Only the value 2 counts as painted. Any k other than 1 is read as pane 0, which keeps the
  // index in range.
  wh.painted = [](int k) { return g_pane_windows[k == 1 ? 1 : 0].painted == 2; };
  set_pane_window_hooks(wh);

  OptionsHooks oh;
  // The flag is ignored: applied options always lead to a new layout, which also redraws.
  oh.apply = [](bool) { main_view_layout(); };
  // Lists the toggles that need something done at once. 9123 changes the layout, 9126 passes the
  // new setting to the title clock, and 9122 resets the help line. Other toggles need nothing from
  // the main view.
  oh.toggled = [](int command) {
    if (command == 9123) main_view_layout();
    else if (command == 9126) set_title_clock(g_options.title_clock != 0);
    else if (command == 9122) show_help_line(0, true);
  };
  oh.repaint_panes = panes_paint_all;
  set_options_hooks(oh);
  set_level_changed_hook(main_view_level_changed);

  register_show("panes", show_panes);
  // Both names share one function, which reads the pane number out of the name.
  register_show("pane 0", show_pane_n);
  register_show("pane 1", show_pane_n);
  register_show("header", show_header);
  register_show("layout", show_layout);

  // Creation and release are registered together, so the start-up sequence that makes the main
  // view also has the function that undoes it.
  add_startup_hook({"main view", [] {}, main_view_create, nullptr, main_view_release});
}

}  // namespace kv
