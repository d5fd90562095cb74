// Logical sector access to a DOS drive: the volume record with its geometry from the boot
// sector, a small sector cache with load-order replacement, FAT entries, the write guard,
// and the DOS absolute disk read and write underneath.
#pragma once
#include <cstdint>

#include "disk/medium_hold.h"
#include "platform/dos/fat/boot_sector.h"

namespace kv {

constexpr int kMaxSlots = 50;
constexpr uint16_t kWriteGuardArmed = 0x4B56;  // every command that writes arms the guard with it

struct DiskVolume {
  uint8_t* memory = nullptr;  // slots (512 bytes each), then the fat_image
  uint16_t slot_count = 0;
  uint32_t slot_sector[kMaxSlots];  // 0xFFFFFFFF = empty
  uint16_t slot_dirty[kMaxSlots];
  uint32_t slot_stamp[kMaxSlots];
  char drive_letter = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t reserved_sectors = 0;
  uint16_t root_entries = 0;
  uint32_t total_sectors = 0;
  uint16_t cluster_count = 0;
  uint8_t sectors_per_cluster = 0;
  uint8_t fat_count = 0;
  uint16_t sectors_per_fat = 0;
  uint16_t fat16 = 0;
  uint32_t first_data_sector = 0;
  uint16_t entries_per_sector = 0;
  uint32_t bytes_per_cluster = 0;
  uint8_t media_descriptor = 0;
  uint16_t sectors_per_track = 0;
  uint32_t track_count = 0;
  uint8_t physical_drive = 0;
  uint16_t head_count = 0;
  uint32_t load_counter = 0;
  uint16_t current_slot = 0;
  uint32_t fat_image_offset = 0;
  uint16_t write_guard = 0;
  MediumHold hold;  // the disk the cache came from, held from volume_open to volume_close
};

// The DOS request packet of the absolute disk services (the data address is a plain
// pointer here).
struct DiskPacket {
  uint32_t start;
  uint16_t count;
  void* data;
};

// INT 25h / 26h. Classic form: `count` sectors from `start` into/out of `buffer`; packet
// form: `count` = 0xFFFF and `buffer` is a DiskPacket. 0, or 1 when the transfer failed.
int absolute_read(int drive_index, void* buffer, uint16_t count, uint32_t start);
int absolute_write(int drive_index, const void* buffer, uint16_t count, uint32_t start);
// True when a transfer of `sector` uses the packet form (sector 65536 or more, or DOS 3.40
// and later).
bool uses_packet_form(uint32_t sector, uint16_t dos_version);
// DOS function 0Dh.
void flush_dos_buffers();

// 0, or 1 after 2079 / 2080 was shown (3524 when the disk was changed under a hold of
// its medium, medium_hold.h). write_sector writes only while the guard is armed.
int read_sector(DiskVolume& v, uint32_t sector, void* buffer);
int write_sector(DiskVolume& v, uint32_t sector, const void* buffer);
// Without a volume and without a message: 0, 2079 or 2080 (or 3524).
int raw_read_sector(int drive_index, uint32_t sector, void* buffer);
int raw_write_sector(int drive_index, uint32_t sector, const void* buffer);

int volume_check_drive(char letter);
// The text of a boot sector fault: 3585 0 heads, 3586 sector size, 3587 root entries,
// 3588 cluster size, 3589 no FAT, 3584 0 sectors per track (0 for none). A reader that
// checks less than volume_open (the recovery journal: dos::kBootCheckLayout) maps its own
// check_boot_sector result with it.
int boot_fault_message(dos::BootFault f);
// The boot sector checks of volume_open, in their order: 0 or the message number.
int volume_boot_message(const dos::BootSector& boot);
int volume_check_boot(const uint8_t* boot);
// Sector 0 of a drive, decoded and put through the checks of volume_open: 0, or 1 after its
// message (2079, 3584-3589). For every command that needs the figures of a boot sector.
int volume_read_boot(char letter, dos::BootSector& out);
// 0, or 1 after its message (2079, 3584-3589, 2071). `fat_image_kind`: 0 none, 1 four
// bytes per cluster, 2 two bytes per cluster. An open volume holds the drive's medium: the
// disk cannot be changed until volume_close.
int volume_open(DiskVolume& v, uint16_t slot_count, char letter, int fat_image_kind);
void volume_close(DiskVolume& v);
int volume_load_sector(DiskVolume& v, uint32_t sector);
int volume_load_cluster_sector(DiskVolume& v, uint32_t cluster, uint32_t index);
void volume_mark_dirty(DiskVolume& v);
int volume_flush(DiskVolume& v);
// Data of slot i.
inline uint8_t* volume_slot(DiskVolume& v, int i) { return v.memory + i * 512; }
inline uint8_t* volume_fat_image(DiskVolume& v) { return v.memory + v.fat_image_offset; }
inline uint32_t root_dir_sector(const DiskVolume& v) {
  return v.reserved_sectors + static_cast<uint32_t>(v.fat_count) * v.sectors_per_fat;
}

// FAT entries of the first copy; 12-bit values from 0xFF0 up read as 0xFFFx. 0, or 1 when a
// FAT sector could not be loaded.
int fat_get(DiskVolume& v, uint32_t cluster, uint16_t& value);
int fat_set(DiskVolume& v, uint32_t cluster, uint16_t value);

}  // namespace kv
