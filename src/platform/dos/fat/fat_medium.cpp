// The medium of a FAT drive as the commands that keep its data see it: generations, holds,
// and the reads of checks that go to the medium past the driver's caches.
#include "platform/dos/fat/fat_drive.h"

namespace kv::dos {

uint64_t FatDrive::new_generation() {
  // Never reused, not even by another drive: a hold of a replaced drive matches nothing.
  static uint64_t last = 0;
  return ++last;
}

int FatDrive::open_read(const std::string& path, unsigned how, int& fh) {
  if ((how & kReadFromMedium) && image_.is_open()) vol_.flush();
  return open(path, OpenMode::Read, fh);
}

void FatDrive::release_medium(uint64_t generation) {
  for (auto it = holds_.begin(); it != holds_.end(); ++it)
    if (*it == generation) {
      holds_.erase(it);
      return;
    }
}

bool FatDrive::medium_stale() const {
  for (uint64_t g : holds_)
    if (g != generation_) return true;
  return false;
}

}  // namespace kv::dos
