// The disk image file: a 42-byte header (the magic text and the capacity in KB) followed by
// every track of the disk in disk order (track outer, head inner), each sectors per track
// x 512 bytes. The geometry follows from the capacity alone.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

constexpr int kImageMagicSize = 40;
// 37 characters, then 0x0A, 0x12 and the terminating NUL.
extern const char kImageMagic[kImageMagicSize];

#pragma pack(push, 1)
struct DiskImageHeader {
  char magic[kImageMagicSize];
  uint8_t capacity_kb[2];  // little-endian: 160, 180, 320, 360, 720, 1200 or 1440
};
#pragma pack(pop)
static_assert(sizeof(DiskImageHeader) == 42, "disk image header layout");
static_assert(offsetof(DiskImageHeader, capacity_kb) == 40, "disk image capacity offset");

DiskImageHeader image_header_for(uint16_t capacity_kb);
uint16_t image_header_capacity(const DiskImageHeader& h);
bool image_header_has_magic(const DiskImageHeader& h);
// The size of a complete image of a disk of that capacity.
constexpr uint64_t image_file_size(uint16_t capacity_kb) {
  return sizeof(DiskImageHeader) + uint64_t(capacity_kb) * 1024;
}

}  // namespace kv
