// The boot sector of a FAT12/FAT16 volume: its layout on the disk, the figures every reader
// takes from it (decoded once, with what follows from them), and its checks, in one order.
// The FAT driver, the disk tools' volume record and the recovery journal all read it here.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

namespace kv::dos {

static_assert(std::endian::native == std::endian::little, "disk records are read in place");

// The 512 bytes as they stand on the disk (BIOS parameter block and extended boot record).
#pragma pack(push, 1)
struct BootRecord {
  uint8_t jump[3];
  char oem_name[8];
  uint16_t bytes_per_sector;
  uint8_t sectors_per_cluster;
  uint16_t reserved_sectors;     // also the first sector of the first FAT
  uint8_t fat_count;
  uint16_t root_entries;
  uint16_t total_sectors16;      // 0: the 32-bit field counts
  uint8_t media;
  uint16_t sectors_per_fat;
  uint16_t sectors_per_track;
  uint16_t heads;
  uint32_t hidden_sectors;
  uint32_t total_sectors32;
  uint8_t drive_number;
  uint8_t reserved1;
  uint8_t boot_signature;        // kExtendedBootSignature: serial, label and type follow
  uint32_t serial;
  char label[11];
  char fs_type[8];
  uint8_t code[448];
  uint8_t signature[2];          // 55 AA
};
#pragma pack(pop)
static_assert(sizeof(BootRecord) == 512, "boot sector layout");
static_assert(offsetof(BootRecord, bytes_per_sector) == 11 && offsetof(BootRecord, heads) == 26 &&
                  offsetof(BootRecord, total_sectors32) == 32 &&
                  offsetof(BootRecord, drive_number) == 36 && offsetof(BootRecord, label) == 43 &&
                  offsetof(BootRecord, code) == 62,
              "boot sector field offsets");

constexpr uint8_t kExtendedBootSignature = 0x29;

// A sector buffer seen as a boot record (for writers that change a field in place).
inline BootRecord* boot_record(uint8_t* sector) { return reinterpret_cast<BootRecord*>(sector); }

// The figures of a boot sector and what follows from them. Derived fields are 0 where the
// fields they come from make no sense (0 sectors per cluster, a volume smaller than its
// FATs); check_boot_sector says whether the volume can be used.
struct BootSector {
  uint16_t bytes_per_sector = 0;
  uint8_t sectors_per_cluster = 0;
  uint16_t reserved_sectors = 0;
  uint8_t fat_count = 0;
  uint16_t root_entries = 0;
  uint32_t total_sectors = 0;      // the 16-bit field, or the 32-bit one when that is 0
  uint8_t media = 0;
  uint16_t sectors_per_fat = 0;
  uint16_t sectors_per_track = 0;
  uint16_t heads = 0;
  uint32_t hidden_sectors = 0;
  uint8_t physical_drive = 0;      // drive number of the extended boot record
  bool extended_boot = false;      // the signature at offset 38: serial and label are valid
  uint32_t serial = 0;
  char label[12] = {};             // the 11 bytes of the extended boot record, OEM text

  uint16_t entries_per_sector = 0; // bytes_per_sector / 32
  uint32_t bytes_per_cluster = 0;
  uint32_t root_sector = 0;        // reserved + fat_count * sectors_per_fat
  uint32_t root_sectors = 0;       // sectors of the root directory (whole ones)
  uint32_t first_data_sector = 0;  // root_sector + root_entries * 32 / bytes_per_sector
  uint32_t cluster_count = 0;      // valid clusters are 2 .. cluster_count + 1
  bool fat16 = false;              // more than 4085 clusters
  uint32_t track_count = 0;        // total_sectors / sectors_per_track / heads
};

// Reads the fields of a 512-byte boot sector and computes what follows from them. Nothing
// is refused here.
void decode_boot_sector(const uint8_t* sector, BootSector& out);

// What a boot sector fails, in the order the checks run.
enum class BootFault : uint8_t {
  None = 0,
  NoHeads,          // head count 0
  SectorSize,       // bytes per sector other than 512
  RootEntries,      // 0, or not a whole number of root sectors
  ClusterSize,      // sectors per cluster not a power of 2 up to 128
  NoFat,            // FAT count 0
  NoTrackSize,      // sectors per track 0
  NoReserved,       // no sector before the first FAT
  NoFatSize,        // sectors per FAT 0 (a FAT32 volume)
  TooSmall,         // the volume ends inside its FATs or root directory
  NoCluster,        // not one data cluster
  TooManyClusters,  // more than FAT16 can number
  FatTooSmall,      // the FAT cannot hold an entry for every cluster
  MediumShort,      // the medium is shorter than the volume
};

// Which checks a reader needs. The disk tools look at the geometry and the layout; the file
// services need the layout and a usable volume, and leave the CHS figures alone (they
// address sectors by number).
enum : unsigned {
  kBootCheckGeometry = 1,  // NoHeads, NoTrackSize
  kBootCheckLayout = 2,    // SectorSize, RootEntries, ClusterSize, NoFat
  kBootCheckVolume = 4,    // NoReserved .. MediumShort (implies the layout checks)
  kBootChecksOfDiskTools = kBootCheckGeometry | kBootCheckLayout,
  kBootChecksOfFiles = kBootCheckLayout | kBootCheckVolume,
};

// The first fault among the chosen checks. `medium_sectors`: the size of the medium for
// MediumShort (0 = unknown, not checked).
BootFault check_boot_sector(const BootSector& b, unsigned checks, uint32_t medium_sectors = 0);

// A readable reason ("sectors per cluster is not a power of 2"), for the machine's messages.
const char* boot_fault_reason(BootFault f);

}  // namespace kv::dos
