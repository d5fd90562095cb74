/*
 * Ties data kept from a disk to that disk by the drive's medium generation: taking a hold records
 * the number and passes it to the drive, checking compares it with the drive's present one, and
 * releasing hands the same number back and resets the hold.
 */
#include "disk/medium_hold.h"

#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"

namespace kv {

namespace {

dos::Drive* drive_at(int index) {
  dos::Machine* m = dos::Machine::current();
  return m && index >= 0 && index < 26 ? m->drive(index) : nullptr;
}

// A drive without a floppy device counts as having a medium.
bool has_medium(dos::Drive& d) {
  dos::FloppyDevice* f = d.floppy();
  return !f || f->has_medium();
}

}  // namespace

int medium_hold(int drive_index, MediumHold& hold) {
  medium_release(hold);
  dos::Drive* d = drive_at(drive_index);
  if (!d || !has_medium(*d)) return 2079;
  hold.drive_index = drive_index;
  hold.generation = d->medium_generation();
  d->hold_medium(hold.generation);
  return 0;
}

int medium_check(const MediumHold& hold) {
  if (hold.drive_index < 0) return 2079;
  dos::Drive* d = drive_at(hold.drive_index);
  return d && d->medium_generation() == hold.generation ? 0 : 3524;
}

void medium_release(MediumHold& hold) {
  if (hold.drive_index < 0) return;
  // A replaced drive never had this hold; its medium is of another generation.
  if (dos::Drive* d = drive_at(hold.drive_index)) d->release_medium(hold.generation);
  hold = MediumHold{};
}

}  // namespace kv
