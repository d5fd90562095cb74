#include "shell/main_handler.h"

#include <map>
#include <string>

#include "fileops/fileops_commands.h"
#include "fileops/step_engine.h"
#include "fileops/work_input.h"
#include "fileops/work_window.h"
#include "platform/codepage.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "shell/accelerators.h"
#include "shell/app_state.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/menus.h"
#include "shell/main_view.h"
#include "panes/pane_input.h"
#include "shell/title_clock.h"

namespace kv {
namespace {

std::map<int, CommandFn>& commands() {
  static std::map<int, CommandFn> m;
  return m;
}

std::map<std::string, ShowFn>& shows() {
  static std::map<std::string, ShowFn> m;
  return m;
}


}  // namespace

void register_command(int id, CommandFn fn) { commands()[id] = fn; }

CommandFn registered_command(int id) {
  auto it = commands().find(id);
  return it == commands().end() ? nullptr : it->second;
}

void dispatch_command(int id) {
  if (g_app.work_kind == 0) {
    dispatch_main_command(id, false);
    return;
  }
  // A work window takes only its own commands; the main view's wait until it is closed.
  if (!work_window_command_number(id)) return;
  if (CommandFn fn = command_handler(id)) fn(id);
}

void dispatch_command(int id, bool single_entry) {
  if (g_app.work_kind == 0) dispatch_main_command(id, single_entry);
}

void register_show(const char* what, ShowFn fn) { shows()[what] = fn; }

bool MainHandler::on_key(int vk, int mods) {
  // The accelerator table of the view shown turns the key into a command; a key it does
  // not name goes to the work window's procedure.
  const char* table = accelerator_table_for(g_app.work_kind, work_menu_editing());
  int cmd = table ? accelerator_command(table, vk, mods) : 0;
  if (cmd) {
    on_command(cmd);
    return true;
  }
  return g_app.work_kind != 0 && work_window_key(vk, mods);
}

void MainHandler::on_char(unsigned char c) {
  // Main view: type-ahead in the pane under the mouse; a work window: its procedure.
  if (g_app.work_kind != 0) work_window_char(c);
  else if (c > ' ') type_ahead(c);
}

void MainHandler::on_command(int id) {
  if (g_app.work_kind == 0 && !(id >= 20000 && id <= 20053)) show_note(0);
  dispatch_command(id);
}

bool MainHandler::on_close() {
  if (g_app.work_kind != 0) {
    ask_ok_cancel("FKTEXIT");
    return false;
  }
  return true;
}

void MainHandler::on_timer(int id) {
  if (id == ui::kTimerClock) title_clock_tick();
}

bool MainHandler::on_idle() { return run_pending_step(); }

void MainHandler::on_show(const std::string& what) {
  if (what == "message") {
    ui::transcript("SHOW message: " + cp::ansi_to_utf8(text(pending_message() ? pending_message()
                                                                          : help_line_shown())));
    return;
  }
  auto it = shows().find(what);
  if (it != shows().end()) it->second(what);
  else ui::transcript("SHOW " + what + ": nothing to show");
}

void MainHandler::on_size(int, int) {
  main_view_layout();
  if (g_app.work_kind != 0) work_window_size_changed();
}

void MainHandler::on_mouse(ui::MouseKind kind, int x, int y, int buttons, int mods) {
  if (g_app.work_kind != 0) work_window_mouse(static_cast<int>(kind), x, y, buttons, mods);
  else main_view_mouse(kind, x, y, buttons, mods);
}

// Scroll bars 2 and 3 are the work window's vertical and horizontal bars.
void MainHandler::on_scroll(int pane, ui::ScrollAction action, int position) {
  if (g_app.work_kind == 0) pane_scroll(g_panes[pane == 1 ? 1 : 0], action, position);
  else if (pane >= 2) work_window_scroll(pane - 2, static_cast<int>(action), position);
}

void MainHandler::on_menu_select(int id) { show_help_line(menu_help_line(id), true); }

}  // namespace kv
