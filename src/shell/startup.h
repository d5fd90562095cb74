// Start-up, the main loop and shutdown.
#pragma once

namespace kv {

// The whole run of the program with the backend chosen by the environment; the exit code.
int program_main(int argc, char** argv);

}  // namespace kv
