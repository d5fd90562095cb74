// Host files and folders named on the command line, mounted for this run only (the machine
// file is not changed): a folder becomes a host-directory drive, a file of one of the
// floppy formats' sizes a floppy disk, any other regular file a FAT volume image.
#pragma once
#include <string>

#include "platform/dos/machine.h"

namespace kv::dos {

// What a path would become: kind "dir", "floppy" or "image" with the floppy type for a
// floppy disk. 0, or -1 with a reason (missing, unreadable, a FIFO or device, empty file).
int classify_start_medium(const std::string& host_path, DriveSpec& out, std::string& why);

// Mounts the path at the first free letter of its kind: a floppy disk in A: or B: when one
// of them is free (else as a volume image like the rest), a folder or volume image from C:
// on. A path that is already the medium of a drive (the same file or folder) gives that
// drive's letter and mounts nothing. Gives the letter; 0, or -1 with a reason (also when no letter is left or the image
// cannot be mounted).
int mount_start_medium(Machine& m, const std::string& host_path, char& letter, std::string& why);

}  // namespace kv::dos
