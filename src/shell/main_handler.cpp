#include "shell/main_handler.h"

#include <map>
#include <string>

#include "fileops/fileops_commands.h"
#include "fileops/step_engine.h"
#include "fileops/work_window.h"
#include "platform/codepage.h"
#include "platform/keys.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "shell/app_state.h"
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

constexpr int kCmdCancel = 9027;

}  // namespace

void register_command(int id, CommandFn fn) { commands()[id] = fn; }

void dispatch_command(int id) {
  if (id == kCmdCancel) {
    set_cancel();
    return;
  }
  auto it = commands().find(id);
  if (it != commands().end() && it->second) it->second(id);
}

void register_show(const char* what, ShowFn fn) { shows()[what] = fn; }

void MainHandler::on_key(int vk, int mods) {
  // Esc is the cancel command of the work windows.
  if (vk == vk::kEscape && mods == 0 && g_app.work_kind != 0) {
    dispatch_command(kCmdCancel);
    return;
  }
}

void MainHandler::on_char(unsigned char) {}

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
  if (g_app.work_kind != 0) work_window_size_changed();
}

void MainHandler::on_mouse(ui::MouseKind kind, int x, int y, int buttons, int) {
  if (g_app.work_kind != 0) work_window_mouse(static_cast<int>(kind), x, y, buttons);
}

// Scroll bars 2 and 3 are the work window's vertical and horizontal bars.
void MainHandler::on_scroll(int pane, ui::ScrollAction action, int position) {
  if (g_app.work_kind != 0 && pane >= 2) work_window_scroll(pane - 2, static_cast<int>(action), position);
}

void MainHandler::on_menu_select(int id) {
  show_help_line(id >= 9001 && id <= 9190 ? id : 0, true);
}

}  // namespace kv
