// The FAT image and floppy drive kinds of the machine file, and blank floppy images made
// by our own code.
#pragma once
#include <memory>
#include <string>

#include "platform/dos/drive.h"
#include "platform/dos/machine.h"

namespace kv::dos {

// "image:" and "floppy:" lines. nullptr with a readable reason when the line cannot be
// mounted (a floppy line with an empty target is a drive without a disk).
std::unique_ptr<Drive> make_fat_drive(const DriveSpec& desc, std::string& why);

// Writes a freshly formatted floppy image of format row `format_index` (floppy.h: 0 =
// 1440 KB ... 6 = 320 KB) with an optional volume label (ANSI, up to 11 characters).
// Replaces the file through a temporary name. 0, or -1 with a reason.
int fat_format_image(const std::string& path, int format_index, const std::string& label,
                     std::string& why);

}  // namespace kv::dos
