// The machine file (machine.ini): section [drives], one line per letter
//   C=dir:/home/me        a host directory
//   D=image:disk.img      a FAT volume image
//   A=floppy:a.img        a floppy unit with an image (nothing after the colon: no disk)
//   A.type=1440           the floppy unit's kind: 360, 1200, 720 or 1440
//   B=alias:A             a second letter of the same floppy unit
//   X.readonly=1          the drive refuses every change
// Blank lines and lines starting with ';' or '#' are ignored; so are other sections.
#pragma once
#include <string>
#include <vector>

#include "platform/dos/machine.h"

namespace kv::dos {

// 0, or the 1-based number of the first bad line (with a reason in `why`). Host paths are
// kept as written; `base` (the machine folder) makes relative ones absolute, and a
// leading "~/" stands for $HOME.
int parse_machine_file(const std::string& text, const std::string& base,
                       std::vector<DriveSpec>& out, std::string& why);

}  // namespace kv::dos
