// Starting a host program: an argument vector handed to exec as it is (never a shell, so no
// character of an argument is ever interpreted), with a working directory for the child
// only. The program named by argv[0] is searched on PATH when it holds no '/'.
#pragma once
#include <string>
#include <vector>

namespace kv::ui {

// Show modes of the run buttons.
enum : int { kShowNormal = 1, kShowMinimised = 2, kShowMaximised = 3 };

struct LaunchRequest {
  std::vector<std::string> argv;  // UTF-8, argv[0] the program
  std::string cwd;                // host directory of the child; empty: the program's own
  int show = kShowNormal;
};

// Starts the program detached (it outlives us; no zombie is left). 0 once exec has
// succeeded; otherwise the errno of the failure (the program missing, not executable, the
// directory missing) and `why` says what failed.
int spawn_program(const LaunchRequest& r, std::string* why);

// The host program a name finds on PATH ("" when none).
std::string find_on_path(const std::string& name);

}  // namespace kv::ui
