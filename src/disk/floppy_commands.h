// The floppy commands of the work frame alone: format (9066), erase (9062) and the surface
// test (9058), and the drive dialog the other floppy commands share.
#pragma once

#include "disk/disk_work.h"
#include "disk/floppy_drive.h"

namespace kv {

// The floppy drive of the running floppy command.
extern FloppyDrive g_floppy;
// Its work window; the map of the last run stays readable after the window is gone.
extern DiskWorkWindow g_disk_work;

// DISKFIRST with the caption text `title`: 1 with the chosen drive in g_floppy, 0 cancelled.
int drive_dialog(int title);

void format_command(int id);
void erase_command(int id);
void surface_test_command(int id);

}  // namespace kv
