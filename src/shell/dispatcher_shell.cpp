/*
 * Adapts the quit, option and lock functions to the handler signature the command table calls.
 * Where several commands share one handler, the id picks the action.
 */
#include "shell/dispatcher_shell.h"

#include "platform/ui.h"
#include "shell/config_file.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/options_dialogs.h"
#include "shell/user_level.h"

namespace kv {

void shell_quit(int) {
  // The result is ignored, so a failed save does not keep the program from quitting.
  config_save_if_changed();
  if (ui::Backend* b = ui::backend()) b->quit(0);
}

void shell_options_dialog(int id) {
  switch (id) {
    case 9053: cmd_confirm_options(); break;
    case 9173: cmd_start_path(); break;
    case 9119: cmd_mouse_buttons(); break;
    case 9077: cmd_view_options(); break;
    case 9131: cmd_set_password(); break;
    case 9177: cmd_tab_width(); break;
    case 9068: cmd_disk_options(); break;
    default: break;
  }
}

void shell_toggle_option(int id) {
  // A negative result leaves the menu marks as they are.
  if (option_toggle(id) < 0) return;
  refresh_menu_checks();
}

// Reloading or resetting the options sets the marks and the level's menu again.
void shell_reload_options(int) {
  cmd_reload_options();
  install_main_menu();
}

void shell_reset_options(int) {
  config_defaults();
  install_main_menu();
}

void shell_lock(int id) {
  if (id == 9094) lock_with_standard_password();
  else lock_keyboard();
}

}  // namespace kv
