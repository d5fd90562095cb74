// The program's command line:
//   kestrelvane [--machine DIR] [IMAGE | FOLDER]...
//   kestrelvane --help | --version
// Images and folders become drives for this run; the first is shown in the Source pane,
// the second in the Target pane.
#pragma once
#include <string>
#include <vector>

namespace kv {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string machine;              // --machine DIR (as given), empty when not given
  std::vector<std::string> media;   // image and folder arguments (as given)
};

// 0, or 2 with the message for the user in `error` (unknown option, an option without
// its value). Paths are not looked at here.
int parse_command_line(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The text of --help (English, like the other messages of the command line).
std::string command_line_usage();

}  // namespace kv
