// Whole floppy disks track by track: disk copy and disk compare through a temporary disk
// file (one reading, any number of targets), and the disk image file in both directions.
#pragma once

namespace kv {

void disk_copy_command(int id);
void disk_compare_command(int id);
void disk_to_image_command(int id);
void image_to_disk_command(int id);
void image_compare_command(int id);

// Whatever the disk commands share as they start: DOS buffers flushed, the floppy drive
// record cleared (track errors shown).
void start_disk_command();

}  // namespace kv
