// Start-up, the main loop and shutdown.
#pragma once
#include <string>
#include <vector>

#include "platform/ui.h"

namespace kv {

// What the command line adds to a run: host images and folders mounted as drives for this
// run only (absolute paths); the first is shown in the Source pane, the second in the
// Target pane.
struct StartRequest {
  std::vector<std::string> media;
};

// Start-up ended because a medium of the request could not be mounted (the reason went to
// standard error); the run ends with exit status 2.
constexpr int kStartBadMedium = -2;

// The whole run of the program on a backend; the exit code. Start-up failures show their
// message and end the run with a nonzero code.
int program_run(ui::Backend& backend, const StartRequest& request = {});

// Start-up up to the message loop, for tests: 0, kStartBadMedium, or the number of the
// message that ended it.
int startup(const StartRequest& request = {});
void shutdown();

}  // namespace kv
