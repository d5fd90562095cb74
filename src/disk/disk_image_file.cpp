#include "disk/disk_image_file.h"

#include <cstring>

namespace kv {

const char kImageMagic[kImageMagicSize] = "Kestrelvane Disk File   (Tarnwell Co)\x0A\x12";

static_assert(sizeof("Kestrelvane Disk File   (Tarnwell Co)") == 38, "37 characters of magic text");

DiskImageHeader image_header_for(uint16_t capacity_kb) {
  DiskImageHeader h{};
  std::memcpy(h.magic, kImageMagic, kImageMagicSize);
  h.capacity_kb[0] = static_cast<uint8_t>(capacity_kb);
  h.capacity_kb[1] = static_cast<uint8_t>(capacity_kb >> 8);
  return h;
}

uint16_t image_header_capacity(const DiskImageHeader& h) {
  return static_cast<uint16_t>(h.capacity_kb[0] | h.capacity_kb[1] << 8);
}

// The magic is a NUL-terminated string: the file's text must end where the magic does.
bool image_header_has_magic(const DiskImageHeader& h) {
  return std::memcmp(h.magic, kImageMagic, kImageMagicSize) == 0;
}

}  // namespace kv
