// The track passes of disk copy, disk compare and the image commands: a whole disk read into
// a file, a file written onto a disk, a disk compared with a file. Each pass runs in its
// own DISKWORK window, holds the disk for its duration, walks the tracks in disk order
// (track outer, head inner) and looks for a cancel before each one.
#pragma once
#include <cstdint>
#include <string>

#include "disk/disk_work.h"
#include "disk/floppy_drive.h"
#include "services/fs_whole.h"

namespace kv {

// The file that holds a disk's data during a command (the temporary disk file, or an image
// file), closed and deleted on every way out unless `keep` is set.
struct DiskDataFile {
  std::string path;
  int out = -1;       // while the disk is written into it
  WholeFile in;       // while it is read back
  bool keep = false;
  DiskDataFile() = default;
  DiskDataFile(const DiskDataFile&) = delete;
  DiskDataFile& operator=(const DiskDataFile&) = delete;
  ~DiskDataFile();
  // 0, or -1 when the close failed (the data may not all be there).
  int close_out();
  void close_in();
  // Closes and deletes the file now; the run keeps nothing.
  void discard();
};

// The bytes of one track of `d`'s disk.
int track_bytes(const FloppyDrive& d);

enum class PassEnd {
  Done,         // every track handled
  Cancelled,    // the button was pressed before a track (nothing shown)
  TrackFailed,  // a track operation failed: its cell shows 3, its text was shown, Ok pressed
  Fatal,        // the file failed or the window could not open (shown); the command ends
};

// Reads every track of the disk in `d`'s drive and appends it to `f.out`, then closes it.
// A short write gives 2023, a failing close 2020 (both Fatal); a track that cannot be read
// gives TrackFailed. On any end but Done the caller deletes the file.
PassEnd pass_disk_to_file(int title, FloppyDrive& d, DiskDataFile& f);

struct FromFile {
  int short_read_text = 2018;  // shown when the file gives less than a track
  bool format = false;         // format each track before writing it
  bool new_serial = false;     // a new volume serial in the boot sector of track 0
};
// Writes the tracks of `f.in` (opened, at its first track) onto the disk in `d`'s drive.
PassEnd pass_file_to_disk(int title, FloppyDrive& d, DiskDataFile& f, const FromFile& how);
// Compares every track of the disk with the tracks of `f.in`, into `second` (a track
// buffer of its own): cell 7 for a track that differs, 2 for one that is equal; a
// difference is no error and the pass goes on.
PassEnd pass_compare_with_file(int title, FloppyDrive& d, DiskDataFile& f, uint8_t* second,
                               const FromFile& how);

// Stamps a new volume serial (from the clock) into a boot sector that carries the extended
// boot signature.
void stamp_volume_serial(uint8_t* boot);

}  // namespace kv
