// The default machine made on the first run: C: a host folder with \WINDOWS and the
// installation directory \KV2, A: a formatted 1.44 MB floppy image, H: the home directory.
#pragma once
#include <string>

namespace kv::setup {

// The machine folder: $KV_MACHINE, else $XDG_DATA_HOME/kestrelvane, else
// ~/.local/share/kestrelvane.
std::string machine_folder();

// True when the folder holds a machine file.
bool machine_exists(const std::string& folder);

// Writes a new default machine into an empty or missing folder. The floppy image is made
// by `format_floppy` (the FAT layer's formatter) when one is given. 0, or a reason in why.
using FloppyFormatter = int (*)(const std::string& path, std::string& why);
int create_default_machine(const std::string& folder, FloppyFormatter format_floppy,
                           std::string& why);

}  // namespace kv::setup
