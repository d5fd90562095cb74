// The prompts of disk copy, disk compare and the image commands: another disk (with the disk
// changer behind "&Image..."), the choice of an image file of the Source pane, and the
// notes that show two capacities that do not match.
#pragma once
#include <cstdint>
#include <string>

#include "disk/floppy_drive.h"

namespace kv {

// DISKCOPY for the next target disk in `d`'s drive: 1 with the two choices in option_a
// (format the target) and option_b (a new volume serial), 0 when the person is done.
// The boxes start from what `d` holds.
int ask_copy_target(FloppyDrive& d);
// DISKCOMP for the next disk to compare: 1, or 0 when the person is done.
int ask_compare_disk(const FloppyDrive& d);

// FILEDISK: the files of the Source pane as NAME.EXT, the first selected. 1 with the chosen
// name in `name`; 0 when cancelled or after 2038 / 2039.
int choose_image_file(int title, std::string& name);

// DISKCOPYDIFF, DISKCOMPDIFF, DISKUPU, DISKUPU2: the two capacities as "%u Ko".
void show_capacities(const char* dialog, uint16_t first_kb, uint16_t second_kb);

}  // namespace kv
