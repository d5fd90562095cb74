// The structure of a FAT12/FAT16 volume inside an image: the decoded boot sector, the FAT
// (kept whole in memory, written back to every copy), cached directory sectors, next-fit
// cluster allocation. No file or path logic here (fat_drive.cpp has it).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/fat/boot_sector.h"
#include "platform/dos/fat/image_file.h"

namespace kv::dos {

#pragma pack(push, 1)
struct RawDirEntry {
  uint8_t name[11];
  uint8_t attr;
  uint8_t nt_case;
  uint8_t ctime_tenth;
  uint16_t ctime;
  uint16_t cdate;
  uint16_t adate;
  uint16_t cluster_hi;
  uint16_t time;
  uint16_t date;
  uint16_t cluster;
  uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(RawDirEntry) == 32, "FAT directory entry layout");

// A position inside a directory: sector and entry index (0..15).
struct EntryPos {
  uint32_t lba = 0;
  uint16_t index = 0;
  uint64_t key() const { return static_cast<uint64_t>(lba) * 512 + index * 32u; }
};

// A directory: the root (fixed sectors) or a cluster chain.
struct DirRef {
  bool root = true;
  uint32_t cluster = 0;
};

class FatVolume {
 public:
  static constexpr uint32_t kEoc = 0xFFFF;
  static constexpr uint32_t kBad = 0xFFF7;

  // Reads and checks the boot sector. 0, or a DOS error with `why` set.
  int mount(ImageFile* image, std::string& why);
  bool mounted() const { return image_ != nullptr; }
  const BootSector& geo() const { return g_; }
  ImageFile* image() { return image_; }

  // FAT entries as 16-bit values (12-bit special values from 0xFF0 up read as 0xFFFx).
  // Each returns 0 or a DOS error (the FAT could not be read).
  int fat_get(uint32_t cluster, uint32_t& value);
  int fat_set(uint32_t cluster, uint32_t value);
  bool valid_cluster(uint32_t c) const { return c >= 2 && c <= g_.cluster_count + 1; }
  static bool is_end(uint32_t v) { return v >= 0xFFF8; }
  // Next cluster of a chain: 0 with `next` = the next cluster or 0 at the end of the chain;
  // kErrGeneralFailure for a link outside the volume, a free or bad cluster in the chain.
  int next_in_chain(uint32_t c, uint32_t& next);
  // The whole chain from `first`, at most cluster_count long (a loop is an error).
  int chain(uint32_t first, std::vector<uint32_t>& out);
  // Next fit: the first free cluster onward from the last one allocated, wrapping to 2.
  // Marks it end of chain. kErrDiskFull when none is free.
  int allocate(uint32_t& c);
  // Frees a chain (bounded; stops at the first link that is not a valid cluster).
  int free_chain(uint32_t first);
  int free_count(uint32_t& n);
  uint32_t cluster_lba(uint32_t c) const {
    return g_.first_data_sector + static_cast<uint32_t>(g_.sectors_per_cluster) * (c - 2);
  }

  // Sectors of a directory, in order (bounded by the cluster count).
  int dir_sectors(const DirRef& d, std::vector<uint32_t>& lbas);
  // A cached metadata sector (directory, boot sector); valid until the next call.
  int sector(uint32_t lba, uint8_t*& data);
  void mark_dirty(uint32_t lba);
  // A sector about to be overwritten whole: no read needed.
  uint8_t* sector_for_overwrite(uint32_t lba);
  // Data written around the cache: forget cached copies of those sectors.
  void forget(uint32_t lba, uint32_t count);

  // Writes dirty FAT sectors to every copy and dirty metadata sectors. 0 or DOS error.
  int commit();
  // commit() and forget every cached sector (DOS buffer flush).
  int flush();
  // The medium changed: forget everything without writing; next fit starts at 2 again.
  void media_changed();
  // The image itself was rewritten around the driver (absolute sector write).
  void drop_caches();

 private:
  int load_fat();
  int read_error(uint8_t status) const;

  ImageFile* image_ = nullptr;
  BootSector g_;
  std::vector<uint8_t> fat_;        // first FAT copy
  std::vector<uint8_t> fat_dirty_;  // per FAT sector
  std::vector<uint8_t> fat_disk_;   // the first FAT copy as the image holds it
  bool fat_loaded_ = false;
  bool any_fat_dirty_ = false;
  uint32_t next_fit_ = 2;
  struct Cached {
    std::array<uint8_t, 512> data;
    bool dirty = false;
  };
  std::unordered_map<uint32_t, Cached> cache_;
};

}  // namespace kv::dos
