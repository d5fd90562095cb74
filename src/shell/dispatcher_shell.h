// The main-view commands the shell serves itself: quitting, the option dialogs and toggles,
// the keyboard locks. The command table names them.
#pragma once

namespace kv {

void shell_quit(int id);            // 9093
void shell_options_dialog(int id);  // 9053 9173 9119 9077 9131 9177 9068
void shell_toggle_option(int id);   // 9123 9126 9127 9122 9125 9124 9128
void shell_reload_options(int id);  // 9115: the saved options, then the level's menu
void shell_reset_options(int id);   // 9146: the defaults, then the level's menu
void shell_lock(int id);            // 9167 keyboard lock, 9094 with the standard password

}  // namespace kv
