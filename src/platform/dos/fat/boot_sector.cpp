/*
 * Decodes a FAT12/FAT16 boot sector into plain figures, judges those figures and puts a fault into
 * words. Decoding refuses nothing: its divisions are guarded, so a sector of arbitrary bytes can
 * be decoded and a figure whose divisor is 0 stays 0. The checks work on the decoded figures alone
 * and stop at the first fault, which they return as a code for the last function to turn into
 * message text.
 */
#include "platform/dos/fat/boot_sector.h"

#include <cstring>

namespace kv::dos {

void decode_boot_sector(const uint8_t* sector, BootSector& b) {
  BootRecord r;
  std::memcpy(&r, sector, sizeof r);
  // Clears what an earlier decode left in b. Serial and label stay empty without an extended boot
  // record, and the twelfth label byte stays 0, which ends the 11 copied bytes as a string.
  b = BootSector{};
  b.bytes_per_sector = r.bytes_per_sector;
  b.sectors_per_cluster = r.sectors_per_cluster;
  b.reserved_sectors = r.reserved_sectors;
  b.fat_count = r.fat_count;
  b.root_entries = r.root_entries;
  b.total_sectors = r.total_sectors16 ? r.total_sectors16 : r.total_sectors32;
  b.media = r.media;
  b.sectors_per_fat = r.sectors_per_fat;
  b.sectors_per_track = r.sectors_per_track;
  b.heads = r.heads;
  b.hidden_sectors = r.hidden_sectors;
  b.physical_drive = r.drive_number;
  b.extended_boot = r.boot_signature == kExtendedBootSignature;
  if (b.extended_boot) {
    b.serial = r.serial;
    std::memcpy(b.label, r.label, sizeof r.label);
  }

  // A 1.44 MB floppy with 1 reserved sector, 2 FATs of 9 sectors, 224 root entries and 2880
  // sectors: the root directory starts at 1 + 2 * 9 = 19 and takes 224 * 32 / 512 = 14 sectors,
  // data starts at 33, and 1 sector per cluster leaves 2847 clusters.
  b.entries_per_sector = static_cast<uint16_t>(b.bytes_per_sector / 32);
  b.bytes_per_cluster = static_cast<uint32_t>(b.bytes_per_sector) * b.sectors_per_cluster;
  b.root_sector = b.reserved_sectors + static_cast<uint32_t>(b.fat_count) * b.sectors_per_fat;
  b.root_sectors = b.bytes_per_sector
                       ? static_cast<uint32_t>(b.root_entries) * 32 / b.bytes_per_sector : 0;
  b.first_data_sector = b.root_sector + b.root_sectors;
  // Without the size comparison the unsigned subtraction would wrap and give a huge cluster count.
  if (b.sectors_per_cluster && b.total_sectors > b.first_data_sector)
    b.cluster_count = (b.total_sectors - b.first_data_sector) / b.sectors_per_cluster;
  b.fat16 = b.cluster_count > 4085;
  if (b.sectors_per_track && b.heads)
    b.track_count = b.total_sectors / b.sectors_per_track / b.heads;
}

BootFault check_boot_sector(const BootSector& b, unsigned checks, uint32_t medium_sectors) {
  // The volume checks lean on a sound layout: without it their figures mean nothing.
  if (checks & kBootCheckVolume) checks |= kBootCheckLayout;
  const bool geometry = checks & kBootCheckGeometry;
  const bool layout = checks & kBootCheckLayout;
  if (geometry && b.heads == 0) return BootFault::NoHeads;
  if (layout) {
    if (b.bytes_per_sector != 512) return BootFault::SectorSize;
    // The sector size test has to come first: it makes entries_per_sector 16, so the remainder
    // cannot divide by 0. 224 entries pass, 100 do not.
    if (b.root_entries == 0 || b.root_entries % b.entries_per_sector != 0)
      return BootFault::RootEntries;
    uint8_t spc = b.sectors_per_cluster;
    if (spc == 0 || (spc & (spc - 1)) != 0) return BootFault::ClusterSize;
    if (b.fat_count == 0) return BootFault::NoFat;
  }
  // Kept apart from the head count test so that faults come out in the order of the enum.
  if (geometry && b.sectors_per_track == 0) return BootFault::NoTrackSize;
  if (!(checks & kBootCheckVolume)) return BootFault::None;
  if (b.reserved_sectors == 0) return BootFault::NoReserved;
  if (b.sectors_per_fat == 0) return BootFault::NoFatSize;
  if (b.total_sectors <= b.first_data_sector) return BootFault::TooSmall;
  if (b.cluster_count == 0) return BootFault::NoCluster;
  // 65524 clusters end at number 65525 (0xFFF5), just below the FAT16 marks for bad clusters and
  // chain ends.
  if (b.cluster_count > 65524) return BootFault::TooManyClusters;
  uint64_t fat_bytes = static_cast<uint64_t>(b.sectors_per_fat) * 512;
  // The FAT also holds two entries before cluster 2. A FAT12 entry takes a byte and a half,
  // rounded up: 2847 clusters need (2849 * 3 + 1) / 2 = 4274 bytes, and 9 sectors give 4608.
  uint64_t need = b.fat16 ? (b.cluster_count + 2ull) * 2 : ((b.cluster_count + 2ull) * 3 + 1) / 2;
  if (fat_bytes < need) return BootFault::FatTooSmall;
  if (medium_sectors && medium_sectors < b.total_sectors) return BootFault::MediumShort;
  return BootFault::None;
}

const char* boot_fault_reason(BootFault f) {
  switch (f) {
    case BootFault::None: return "";
    case BootFault::NoHeads: return "the boot sector gives 0 heads";
    case BootFault::SectorSize: return "the boot sector gives a sector size other than 512 bytes";
    case BootFault::RootEntries: return "the root directory size is not valid";
    case BootFault::ClusterSize: return "sectors per cluster is not a power of 2";
    case BootFault::NoFat: return "the boot sector gives no FAT";
    case BootFault::NoTrackSize: return "the boot sector gives 0 sectors per track";
    case BootFault::NoReserved: return "no reserved sector before the FAT";
    case BootFault::NoFatSize: return "FAT size 0 (FAT32 volumes are not supported)";
    case BootFault::TooSmall: return "the volume is smaller than its FAT and root directory";
    case BootFault::NoCluster: return "the volume has no data cluster";
    case BootFault::TooManyClusters: return "too many clusters for FAT16";
    case BootFault::FatTooSmall: return "the FAT is too small for the volume's clusters";
    case BootFault::MediumShort:
      return "the image file is shorter than the volume its boot sector describes";
  }
  return "the boot sector is not valid";
}

}  // namespace kv::dos
