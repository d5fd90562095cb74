/*
 * Sorts the program's arguments into options and media paths in one pass from left to right, and
 * holds the help text. The first bad argument ends the pass with 2 and a message, while out keeps
 * what was gathered up to there. Help and version only set flags, so a bad argument after them
 * still fails the call.
 */
#include "shell/command_line.h"

namespace kv {

int parse_command_line(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  // Starts from defaults, so nothing from an earlier call remains; error is written only on
  // failure.
  out = CommandLine{};
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i] ? argv[i] : "";
    // A lone "-" counts as a path, as does everything after "--", such as a folder named "-x".
    // Empty arguments also come this way, to be refused even after "--".
    if (options_end || a.empty() || a[0] != '-' || a == "-") {
      if (a.empty()) {
        error = "an empty argument is not an image or a folder";
        return 2;
      }
      out.media.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
    } else if (a == "-h" || a == "--help") {
      out.help = true;
    } else if (a == "-V" || a == "--version") {
      out.version = true;
    } else if (a == "-m" || a == "--machine") {
      if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1]) {
        error = "option '" + a + "' needs a machine folder";
        return 2;
      }
      // Takes the next argument whatever it looks like, so "-m --help" names a folder "--help";
      // the increment keeps the loop from reading it again. When the option is repeated, the last
      // folder wins.
      out.machine = argv[++i];
    } else if (a.rfind("--machine=", 0) == 0) {
      // 10 is the length of "--machine=", so "--machine=kv" gives "kv".
      out.machine = a.substr(10);
      if (out.machine.empty()) {
        error = "option '--machine' needs a machine folder";
        return 2;
      }
    } else {
      // Short options cannot be joined to a value or to each other: "-mDIR" and "-hV" both end
      // here.
      error = "unknown option '" + a + "'";
      return 2;
    }
  }
  return 0;
}

std::string command_line_usage() {
  return "Usage: kestrelvane [OPTION]... [IMAGE | FOLDER]...\n"
         "Two-pane file manager and disk toolkit for DOS drives and FAT12/FAT16 disk images.\n"
         "\n"
         "Each IMAGE or FOLDER becomes a drive for this run only, at the first free letter:\n"
         "a file of a floppy disk's size (160, 180, 320, 360, 720, 1200 or 1440 KB) goes into\n"
         "A: or B: when one is free, any other FAT volume image or a folder from C: on. The\n"
         "first is shown in the Source pane, the second in the Target pane. The machine file\n"
         "is not changed.\n"
         "\n"
         "  -m, --machine DIR   use the machine folder DIR (the same as KV_MACHINE=DIR);\n"
         "                      a default machine is made there when it has none\n"
         "  -h, --help          show this help and exit\n"
         "  -V, --version       show the version and exit\n"
         "\n"
         "Environment: KV_MACHINE (machine folder), KV_SCRIPT (a script of user actions),\n"
         "KV_TRANSCRIPT (what the user saw, as text), KV_HEADLESS=1 (run without a window).\n"
         "Without one, the machine folder is $XDG_DATA_HOME/kestrelvane\n"
         "(~/.local/share/kestrelvane).\n"
         "\n"
         "Exit status: 0 when the program ended normally, 1 when start-up failed,\n"
         "2 for a bad command line or an image that cannot be mounted.\n"
         "\n"
         "See kestrelvane(1) for the machine file, fault files and scripted runs.\n";
}

}  // namespace kv
