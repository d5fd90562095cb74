// The main-view commands the shell serves itself: quitting, the user levels, the option
// dialogs and toggles, the keyboard locks. The dispatcher runs them when no other handler
// is registered for the number.
#pragma once
#include "shell/main_handler.h"

namespace kv {

// The shell's own handler of a command, or nullptr.
CommandFn shell_command(int id);

}  // namespace kv
