// The recovery journal UNDELETE.KVU as it lies in the root of its drive: a 512-byte header
// with the drive's geometry, two FAT-shaped areas (the chains of the journaled files and the
// first cluster that owns each of their clusters), then a stream of records ('D' a
// directory, 'F' a deleted file, '0' the end). Also the 32-byte DOS directory slot.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv::recovery {

constexpr int kSector = 512;
constexpr char kJournalMagic[40] = "Kestrelvane Undelete    (Tarnwell Co)\x0A\x12";
constexpr uint16_t kJournalVersion = 1;
constexpr int kHeaderUsed = 55;  // the bytes a check reads; the rest of the sector is zero

#pragma pack(push, 1)
struct JournalHeader {
  char magic[40];  // 37 characters, 0x0A, 0x12, NUL
  uint16_t version;
  uint16_t bytes_per_sector;
  uint8_t reserved_sectors;  // low 8 bits
  uint16_t root_entries;
  uint8_t sectors_per_cluster;
  uint16_t sectors_per_fat;
  uint32_t total_sectors;
  uint8_t fat_count;
  uint8_t zero[457];
};

// A directory slot as DOS stores it.
struct DosSlot {
  uint8_t name[8];
  uint8_t ext[3];
  uint8_t attr;
  uint8_t reserved[10];
  uint16_t time;
  uint16_t date;
  uint16_t first_cluster;
  uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(JournalHeader) == kSector, "the journal header fills one sector");
static_assert(offsetof(JournalHeader, version) == 40 && offsetof(JournalHeader, bytes_per_sector) == 42 &&
                  offsetof(JournalHeader, reserved_sectors) == 44 &&
                  offsetof(JournalHeader, root_entries) == 45 &&
                  offsetof(JournalHeader, sectors_per_cluster) == 47 &&
                  offsetof(JournalHeader, sectors_per_fat) == 48 &&
                  offsetof(JournalHeader, total_sectors) == 50 &&
                  offsetof(JournalHeader, fat_count) == 54 && offsetof(JournalHeader, zero) == kHeaderUsed,
              "journal header offsets");
static_assert(sizeof(DosSlot) == 32 && offsetof(DosSlot, attr) == 11 && offsetof(DosSlot, time) == 22 &&
                  offsetof(DosSlot, first_cluster) == 26 && offsetof(DosSlot, size) == 28,
              "DOS directory slot offsets");

// Record types of the stream.
enum : uint8_t { kRecDir = 'D', kRecFile = 'F', kRecEnd = '0' };
constexpr int kFileRecordSize = 32;
constexpr int kPathMax = 199;  // a 'D' path this long or longer is never listed

// Walk-record bytes the journal uses: directory number, first cluster, list position.
constexpr size_t kRecDirNumber = 22;
constexpr size_t kRecFirstCluster = 24;
constexpr size_t kRecListPos = 26;
constexpr uint16_t kNotJournaled = 0xFFFF;

// FAT values from here up end a chain (12-bit ones are read in their 16-bit form).
constexpr uint16_t kChainEnd = 0xFFF0;

// Where the areas lie in the file: block b of the areas (block 0 = the first sector of the
// chain area) at 512 + b * 512.
inline uint32_t area_block_offset(uint32_t block) { return kSector + block * kSector; }
inline uint32_t stream_offset(uint16_t sectors_per_fat) {
  return kSector * (1u + 2u * sectors_per_fat);
}

}  // namespace kv::recovery
