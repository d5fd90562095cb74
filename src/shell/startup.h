// Start-up, the main loop and shutdown.
#pragma once
#include "platform/ui.h"

namespace kv {

// The whole run of the program on a backend; the exit code. Start-up failures show their
// message and end the run with a nonzero code.
int program_run(ui::Backend& backend);

// Start-up up to the message loop, for tests: 0, or the number of the message that ended it.
int startup();
void shutdown();

}  // namespace kv
