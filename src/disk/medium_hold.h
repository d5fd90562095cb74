// Holding a drive's medium: a command that keeps data read from a drive (a sector editor, a
// raw-track replace, a disk copy, an open DiskVolume) holds the medium it read them from.
// While the hold stands the disk changer refuses to change that disk; should the disk be
// changed all the same (underneath the changer), every sector and track transfer of the
// drive fails (3524 "ERREUR : Disquette déjà changée") until the hold is released, so the
// kept data are never written onto another disk.
//
//   MediumHold hold;
//   if (int m = medium_hold(drive_index, hold)) { show_error(m); return 1; }
//   ... read, let the person edit, write ...
//   medium_release(hold);
//
// A command that asks for another disk itself (a disk copy with one drive) releases its
// hold before the prompt and takes a new one on the disk put in.
#pragma once
#include <cstdint>

namespace kv {

struct MediumHold {
  int drive_index = -1;     // 0 = A:; -1 while nothing is held
  uint64_t generation = 0;  // the medium the kept data came from
};

// Takes a hold on the medium now in the drive. 0, or 2079 when the drive does not exist
// or has no disk (nothing could have been read from it). A hold already in `hold` is
// released first.
int medium_hold(int drive_index, MediumHold& hold);
// 0 while the held medium is still in its drive; 3524 when the disk was changed (or the
// drive replaced), 2079 when nothing is held. Shows nothing.
int medium_check(const MediumHold& hold);
// Gives the hold up; nothing happens when none is held.
void medium_release(MediumHold& hold);

}  // namespace kv
