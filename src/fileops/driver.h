// The operation driver: the report frame every stepped command shares (finish, wait for
// Esc, close), the cancel polling of long loops, and the steps that end a command.
#pragma once
#include <cstdint>

#include "fileops/step_codes.h"
#include "fileops/step_engine.h"
#include "platform/dialog.h"

namespace kv {

// Registers the driver's own steps (done by the first report window as well).
void driver_init();

void end_finished();
void end_cancelled();
void end_abort();

// Inside a long loop: lets waiting input through (never starts a step) and returns
// take_cancel(): 1 when the user asked to cancel.
int poll_cancel();

// The command's modeless dialog, closed by the waiting and the closing step.
void set_command_modeless(ui::ModelessId id);
ui::ModelessId command_modeless();
void close_command_modeless();

// What a later folder releases when the report window closes (the recovery journal).
using CloseHook = void (*)();
void add_close_hook(CloseHook fn);

}  // namespace kv
