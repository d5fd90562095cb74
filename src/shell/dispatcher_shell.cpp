#include "shell/dispatcher_shell.h"

#include "platform/ui.h"
#include "shell/config_file.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/options_dialogs.h"
#include "shell/user_level.h"

namespace kv {
namespace {

void quit_program(int) {
  config_save_if_changed();
  if (ui::Backend* b = ui::backend()) b->quit(0);
}

void toggle_option(int id) {
  if (option_toggle(id) < 0) return;
  refresh_menu_checks();
}

// Reloading or resetting the options sets the marks and the level's menu again.
void reload_options(int) {
  cmd_reload_options();
  install_main_menu();
}
void reset_options(int) {
  config_defaults();
  install_main_menu();
}

struct ShellCommand {
  int id;
  CommandFn fn;
};

const ShellCommand kShellCommands[] = {
    {9093, quit_program},
    {9118, cmd_user_level},
    {9113, cmd_user_level},
    {9137, cmd_user_level},
    {9053, [](int) { cmd_confirm_options(); }},
    {9173, [](int) { cmd_start_path(); }},
    {9119, [](int) { cmd_mouse_buttons(); }},
    {9077, [](int) { cmd_view_options(); }},
    {9131, [](int) { cmd_set_password(); }},
    {9177, [](int) { cmd_tab_width(); }},
    {9068, [](int) { cmd_disk_options(); }},
    {9115, reload_options},
    {9146, reset_options},
    {9167, [](int) { lock_keyboard(); }},
    {9094, [](int) { lock_with_standard_password(); }},
    {9123, toggle_option},
    {9126, toggle_option},
    {9127, toggle_option},
    {9122, toggle_option},
    {9125, toggle_option},
    {9124, toggle_option},
    {9128, toggle_option},
};

}  // namespace

CommandFn shell_command(int id) {
  for (const auto& c : kShellCommands)
    if (c.id == id) return c.fn;
  return nullptr;
}

}  // namespace kv
