// The journal's own view of its drive: the geometry taken from the boot sector, a cache of
// ten drive sectors and a cache of ten sectors of the journal's two areas (sharing one
// stamp counter), and FAT-shaped entries read and written in the chain area, the owner
// area or the drive's first FAT. Every function returns 0 or the number of the message that
// says what failed; the caller shows it once.
#pragma once
#include <cstdint>
#include <string>

#include "disk/medium_hold.h"
#include "recovery/journal_format.h"

namespace kv::recovery {

struct Geometry {
  char letter = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t entries_per_sector = 0;
  uint16_t reserved_sectors = 0;
  uint16_t root_entries = 0;
  uint8_t sectors_per_cluster = 0;
  uint16_t sectors_per_fat = 0;
  uint32_t total_sectors = 0;
  uint8_t fat_count = 0;
  uint32_t bytes_per_cluster = 0;
  uint32_t first_data_sector = 0;
  uint16_t cluster_count = 0;
  bool fat16 = false;
  int slots = 10;  // 5120 / bytes per sector

  uint32_t root_sector() const { return reserved_sectors + uint32_t(fat_count) * sectors_per_fat; }
  uint32_t root_sectors() const { return uint32_t(root_entries) / entries_per_sector; }
  uint32_t cluster_sector(uint32_t c) const { return first_data_sector + sectors_per_cluster * (c - 2); }
  bool cluster_ok(uint32_t c) const { return c >= 2 && c <= uint32_t(cluster_count) + 1; }
  uint32_t clusters_of(uint32_t size) const {
    return static_cast<uint32_t>((uint64_t(size) + bytes_per_cluster - 1) / bytes_per_cluster);
  }
};

// The boot-sector checks of the journal (2079, 3586, 3587, 3588, 3589) and the geometry.
int geometry_from_boot(const uint8_t* boot, char letter, Geometry& g);
int read_geometry(char letter, Geometry& g);
void header_from_geometry(const Geometry& g, JournalHeader& h);
// 0, 3602 (magic), 3603 (version) or 3601 (another geometry) for the first 55 bytes.
int check_header(const uint8_t* first55, const Geometry& g);

constexpr int kCacheSlots = 10;
struct SectorCache {
  uint32_t sector[kCacheSlots];  // 0xFFFFFFFF = empty
  uint8_t dirty[kCacheSlots];
  uint32_t stamp[kCacheSlots];
  uint8_t data[kCacheSlots][kSector];
};

enum Table : int { kChainArea = 1, kOwnerArea = 2, kDriveFat = 3 };

// The caches and the files of one journal.
struct JournalIo {
  Geometry geo;
  std::string kvu;   // "x:\UNDELETE.KVU"
  std::string temp;  // "x:\UNDELETE.$$$"
  SectorCache disk;
  SectorCache areas;
  uint32_t counter = 0;  // the stamps of both caches
  MediumHold hold;       // the disk the caches and the directory places came from
};

// Holds the journal drive's medium for as long as the scope lasts.
struct HeldMedium {
  MediumHold& hold;
  explicit HeldMedium(MediumHold& h) : hold(h) {}
  ~HeldMedium() { medium_release(hold); }
  HeldMedium(const HeldMedium&) = delete;
  HeldMedium& operator=(const HeldMedium&) = delete;
};

void cache_empty(SectorCache& c);
void journal_paths(JournalIo& io, char letter);
// The slot holding drive sector s / area block b, loaded when absent (the slot with the
// smallest stamp makes room, written back first when dirty): 0 and the slot in `slot`.
int disk_load(JournalIo& io, uint32_t s, int& slot);
int area_load(JournalIo& io, uint32_t block, int& slot);
// Writes the dirty slots back and empties the cache. A dirty sector of the first FAT goes to
// every FAT copy.
int disk_flush(JournalIo& io);
int area_flush(JournalIo& io);
// Empties the drive cache without writing anything back (a restore that was refused).
void disk_discard(JournalIo& io);

// FAT-shaped entry of cluster c in one of the three tables (12-bit values from 0xFF0 up in
// their 16-bit form). c must be a cluster number of the volume or 0/1: anything past the
// table is 3612.
int entry_get(JournalIo& io, Table t, uint32_t c, uint16_t& v);
int entry_set(JournalIo& io, Table t, uint32_t c, uint16_t v);

// Whole-file reads and writes of the journal at an offset: a short read is 3613 (the file is
// cut short), any failing call 3605.
int file_read_at(const std::string& path, uint32_t off, void* buf, unsigned n);
int file_write_at(const std::string& path, uint32_t off, const void* buf, unsigned n);

}  // namespace kv::recovery
