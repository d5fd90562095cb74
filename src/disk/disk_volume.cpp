/*
 * Moves single sectors between memory and a DOS drive, and keeps a small write-back cache of them
 * for an opened volume. volume_open checks the drive and its boot sector, copies the geometry and
 * allocates the slots. volume_load_sector then makes a sector the current slot, the caller changes
 * it there and calls volume_mark_dirty, and volume_flush writes the changes out before
 * volume_close frees the memory. FAT entries pass through the same slots, whereas the raw and
 * absolute calls bypass them.
 */
#include "disk/disk_volume.h"

#include <cstring>
#include <new>

#include "platform/dos/machine.h"
#include "platform/ui.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

dos::Drive* drive_at(int index) {
  dos::Machine* m = dos::Machine::current();
  return m ? m->drive(index) : nullptr;
}

// One transfer, whichever call form: 0 or the drive's DOS error.
int transfer(int drive_index, void* buffer, uint16_t count, uint32_t start, bool writing) {
  dos::Drive* d = drive_at(drive_index);
  if (!d) return dos::kErrInvalidDrive;
  if (!d->has_sector_access()) return dos::kErrInvalidFunction;
  void* data = buffer;
  // A count of 0xFFFF marks the packet form: buffer then points to a DiskPacket, whose start,
  // count and data replace the arguments.
  if (count == 0xFFFF) {
    auto* p = static_cast<DiskPacket*>(buffer);
    start = p->start;
    count = p->count;
    data = p->data;
  }
  // Tested after the packet is unpacked, so an empty packet is refused too.
  if (!data || count == 0) return dos::kErrGeneralFailure;
  return writing ? d->write_sectors(start, count, data) : d->read_sectors(start, count, data);
}

// One sector in the call form DOS would take for it: 0 or the drive's DOS error.
int sector_io(int drive_index, uint32_t sector, void* buffer, bool writing) {
  // DOS's own buffers are flushed on both sides of the direct transfer, and the second flush runs
  // even when the transfer failed.
  flush_dos_buffers();
  int r;
  if (uses_packet_form(sector, fs_dos_version())) {
    DiskPacket p{sector, 1, buffer};
    r = transfer(drive_index, &p, 0xFFFF, 0, writing);
  } else {
    r = transfer(drive_index, buffer, 1, sector, writing);
  }
  flush_dos_buffers();
  return r;
}

// The text of a failed sector transfer: a disk changed under a hold says so.
int failure_text(int err, bool writing) {
  if (err == dos::kErrDiskChange) return 3524;
  return writing ? 2080 : 2079;
}

bool in_first_fat(const DiskVolume& v, uint32_t s) {
  return s >= v.reserved_sectors && s < static_cast<uint32_t>(v.reserved_sectors) + v.sectors_per_fat;
}

// Writes slot i back: a sector of the first FAT goes to every copy.
int write_back(DiskVolume& v, int i) {
  uint32_t s = v.slot_sector[i];
  if (in_first_fat(v, s)) {
    // With 1 reserved sector, 9 sectors per FAT and 2 copies, sector 3 is written to 3 and 12. The
    // first failing copy ends the loop.
    for (uint32_t k = 0; k < v.fat_count; ++k)
      if (write_sector(v, s + k * v.sectors_per_fat, volume_slot(v, i))) return 1;
    return 0;
  }
  return write_sector(v, s, volume_slot(v, i));
}

}  // namespace

int absolute_read(int drive_index, void* buffer, uint16_t count, uint32_t start) {
  return transfer(drive_index, buffer, count, start, false) ? 1 : 0;
}

int absolute_write(int drive_index, const void* buffer, uint16_t count, uint32_t start) {
  return transfer(drive_index, const_cast<void*>(buffer), count, start, true) ? 1 : 0;
}

// The major version is in the low byte and the minor in the high byte: 0x1E03 is 3.30 and uses the
// plain form for sector 100, while 0x0004 is 4.0 and uses the packet.
bool uses_packet_form(uint32_t sector, uint16_t dos_version) {
  int major = dos_version & 0xFF, minor = dos_version >> 8;
  return sector >= 65536 || major > 3 || (major == 3 && minor >= 40);
}

void flush_dos_buffers() {
  if (dos::Machine* m = dos::Machine::current()) m->flush_all();
}

// Shows the error text itself, so callers only pass the failure on.
int read_sector(DiskVolume& v, uint32_t sector, void* buffer) {
  if (int e = sector_io(v.drive_letter - 'A', sector, buffer, false)) {
    show_error(failure_text(e, false));
    return 1;
  }
  return 0;
}

int write_sector(DiskVolume& v, uint32_t sector, const void* buffer) {
  // Any failure of the transfer counts, a write-protected disk included.
  int e = v.write_guard != kWriteGuardArmed
              ? dos::kErrWriteProtect
              : sector_io(v.drive_letter - 'A', sector, const_cast<void*>(buffer), true);
  if (e) {
    show_error(failure_text(e, true));
    return 1;
  }
  return 0;
}

int raw_read_sector(int drive_index, uint32_t sector, void* buffer) {
  // Without a user interface there is no backend, and the transfer runs without the wait cursor.
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  int e = sector_io(drive_index, sector, buffer, false);
  if (b) b->set_wait_cursor(false);
  return e ? failure_text(e, false) : 0;
}

// Returns the message number instead of showing it. No DiskVolume is involved, so write_guard is
// not consulted and a cached copy of the sector is not updated.
int raw_write_sector(int drive_index, uint32_t sector, const void* buffer) {
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  int e = sector_io(drive_index, sector, const_cast<void*>(buffer), true);
  if (b) b->set_wait_cursor(false);
  return e ? failure_text(e, true) : 0;
}

int volume_check_drive(char letter) {
  dos::Machine* m = dos::Machine::current();
  dos::DiskFree df;
  // disk_free counts drives from 1, with 'A' as 1, whereas the sector calls in this code count
  // from 0.
  if (!m || letter < 'A' || letter > 'Z' || m->disk_free(letter - 'A' + 1, df) != 0) {
    show_error(2079);
    return 1;
  }
  // Slots and sector buffers are fixed at 512 bytes, so a drive with another sector size is
  // refused.
  if (df.bytes_per_sector != 512) {
    show_error(3586);
    return 1;
  }
  return 0;
}

int boot_fault_message(dos::BootFault f) {
  switch (f) {
    case dos::BootFault::None: return 0;
    case dos::BootFault::NoHeads: return 3585;
    case dos::BootFault::SectorSize: return 3586;
    case dos::BootFault::RootEntries: return 3587;
    case dos::BootFault::ClusterSize: return 3588;
    case dos::BootFault::NoFat: return 3589;
    case dos::BootFault::NoTrackSize: return 3584;
    default: return 2079;  // the volume checks of the file services: no text of their own
  }
}

int volume_boot_message(const dos::BootSector& b) {
  return boot_fault_message(dos::check_boot_sector(b, dos::kBootChecksOfDiskTools));
}

int volume_check_boot(const uint8_t* boot) {
  dos::BootSector b;
  dos::decode_boot_sector(boot, b);
  return volume_boot_message(b);
}

int volume_read_boot(char letter, dos::BootSector& out) {
  // read_sector needs only the drive letter, so a volume that was never opened is enough here.
  DiskVolume v;
  v.drive_letter = letter;
  uint8_t boot[512];
  if (read_sector(v, 0, boot)) return 1;
  dos::decode_boot_sector(boot, out);
  if (int m = volume_boot_message(out)) {
    show_error(m);
    return 1;
  }
  return 0;
}

int volume_open(DiskVolume& v, uint16_t slot_count, char letter, int fat_image_kind) {
  // Cleared before the first early return, so volume_close finds null after a failed open. An open
  // volume must be closed before it is opened again, or its buffer is lost.
  v.memory = nullptr;
  v.drive_letter = letter;
  v.write_guard = 0;
  if (volume_check_drive(letter)) return 1;
  dos::BootSector b;
  if (volume_read_boot(letter, b)) return 1;
  // The count is kept between 1 and kMaxSlots, the length of the slot arrays reset below.
  if (slot_count < 1) slot_count = 1;
  if (slot_count > kMaxSlots) slot_count = kMaxSlots;
  v.bytes_per_sector = b.bytes_per_sector;
  v.reserved_sectors = b.reserved_sectors;
  v.root_entries = b.root_entries;
  v.total_sectors = b.total_sectors;
  v.sectors_per_cluster = b.sectors_per_cluster;
  v.fat_count = b.fat_count;
  v.sectors_per_fat = b.sectors_per_fat;
  v.media_descriptor = b.media;
  v.sectors_per_track = b.sectors_per_track;
  v.head_count = b.heads;
  v.physical_drive = b.physical_drive;
  v.entries_per_sector = b.entries_per_sector;
  v.bytes_per_cluster = b.bytes_per_cluster;
  v.first_data_sector = b.first_data_sector;
  // A 16-bit field: larger counts are impossible on FAT16 and are cut to the largest one.
  v.cluster_count = static_cast<uint16_t>(b.cluster_count > 0xFFF4 ? 0xFFF4 : b.cluster_count);
  v.fat16 = v.cluster_count > 4085 ? 1 : 0;
  v.track_count = b.track_count;
  v.slot_count = slot_count;
  v.load_counter = 0;
  v.current_slot = 0;
  // One block holds the slots first and the optional FAT image behind them; with 4 slots the image
  // starts at byte 2048.
  v.fat_image_offset = static_cast<uint32_t>(slot_count) * 512;
  // Kind 1 takes four bytes per entry and kind 2 takes two. The extra 2 covers entries 0 and 1, so
  // 2847 clusters of kind 2 need 5698 bytes.
  size_t image = fat_image_kind == 1 ? (v.cluster_count + 2u) * 4u
               : fat_image_kind == 2 ? (v.cluster_count + 2u) * 2u : 0;
  v.memory = new (std::nothrow) uint8_t[v.fat_image_offset + image]();
  if (!v.memory) {
    show_error(2071);
    return 1;
  }
  for (int i = 0; i < kMaxSlots; ++i) {
    // This sector number marks an empty slot throughout the cache.
    v.slot_sector[i] = 0xFFFFFFFFu;
    v.slot_dirty[i] = 0;
    v.slot_stamp[i] = 0;
  }
  // The cache keeps data of this disk until the volume is closed.
  medium_hold(letter - 'A', v.hold);
  return 0;
}

// Does not write dirty slots; changes not flushed before this call are dropped.
void volume_close(DiskVolume& v) {
  delete[] v.memory;
  v.memory = nullptr;
  medium_release(v.hold);
}

int volume_load_sector(DiskVolume& v, uint32_t s) {
  for (int i = 0; i < v.slot_count; ++i)
    if (v.slot_sector[i] == s) {
      // A hit leaves the stamp alone, so use does not delay eviction.
      v.current_slot = static_cast<uint16_t>(i);
      return 0;
    }
  int pick = -1;
  for (int i = 0; i < v.slot_count && pick < 0; ++i)
    if (v.slot_sector[i] == 0xFFFFFFFFu) pick = i;
  if (pick < 0) {
    // Load order: the slot loaded first goes first, however recently it was used.
    pick = 0;
    for (int i = 1; i < v.slot_count; ++i)
      if (v.slot_stamp[i] < v.slot_stamp[pick]) pick = i;
    // If the write fails, the slot still has its sector and dirty flag, so the change is not lost.
    if (v.slot_dirty[pick] && write_back(v, pick)) return 1;
  }
  v.slot_sector[pick] = s;
  v.slot_stamp[pick] = v.load_counter++;
  v.slot_dirty[pick] = 0;
  v.current_slot = static_cast<uint16_t>(pick);
  if (read_sector(v, s, volume_slot(v, pick))) {
    v.slot_sector[pick] = 0xFFFFFFFFu;  // nothing valid is held there
    return 1;
  }
  return 0;
}

int volume_load_cluster_sector(DiskVolume& v, uint32_t cluster, uint32_t index) {
  // Cluster 2 is the first in the data area. With data from sector 33 and 2 sectors per cluster,
  // index 1 of cluster 5 is 33 + 2 * 3 + 1 = 40.
  return volume_load_sector(v, v.first_data_sector + v.sectors_per_cluster * (cluster - 2) + index);
}

// Applies to the slot loaded last, so call it before loading another sector.
void volume_mark_dirty(DiskVolume& v) { v.slot_dirty[v.current_slot] = 1; }

// Also empties the slots, so later loads read the disk again. A failed write stops the loop with
// that slot and the later ones untouched, and a second call can resume there.
int volume_flush(DiskVolume& v) {
  for (int i = 0; i < v.slot_count; ++i) {
    if (v.slot_sector[i] != 0xFFFFFFFFu && v.slot_dirty[i]) {
      if (write_back(v, i)) return 1;
      v.slot_dirty[i] = 0;
    }
    v.slot_sector[i] = 0xFFFFFFFFu;
  }
  return 0;
}

int fat_get(DiskVolume& v, uint32_t cluster, uint16_t& value) {
  if (v.fat16) {
    // Entries take two bytes: cluster 300 is at byte 600, which is offset 88 of the second FAT
    // sector.
    uint32_t b = cluster * 2;
    if (volume_load_sector(v, v.reserved_sectors + b / 512)) return 1;
    value = le16(volume_slot(v, v.current_slot) + b % 512);
    return 0;
  }
  // Entries take a byte and a half, so one can straddle two sectors: cluster 341 uses bytes 511
  // and 512.
  uint32_t b = cluster * 3 / 2;
  if (volume_load_sector(v, v.reserved_sectors + b / 512)) return 1;
  // Copied out before the next load, which may reuse this slot.
  uint8_t lo = volume_slot(v, v.current_slot)[b % 512];
  if (volume_load_sector(v, v.reserved_sectors + (b + 1) / 512)) return 1;
  uint8_t hi = volume_slot(v, v.current_slot)[(b + 1) % 512];
  // An odd cluster has its low four bits in the upper half of the first byte: bytes 0x30 and 0x12
  // give 0x123.
  uint16_t x = (cluster & 1) ? static_cast<uint16_t>((lo >> 4) | (hi << 4))
                             : static_cast<uint16_t>(lo | ((hi & 0x0F) << 8));
  // Special values get their 16-bit form, so 0xFF7 becomes 0xFFF7 and callers need not know the
  // FAT type.
  if (x >= 0xFF0) x |= 0xF000;
  value = x;
  return 0;
}

// Changes only the cached sector; the disk and the other FAT copies follow when the slot is
// written back. On a 12-bit FAT the top four bits are dropped, so 0xFFFF is stored as 0xFFF.
int fat_set(DiskVolume& v, uint32_t cluster, uint16_t value) {
  if (v.fat16) {
    uint32_t b = cluster * 2;
    if (volume_load_sector(v, v.reserved_sectors + b / 512)) return 1;
    uint8_t* p = volume_slot(v, v.current_slot) + b % 512;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    volume_mark_dirty(v);
    return 0;
  }
  uint32_t b = cluster * 3 / 2;
  if (volume_load_sector(v, v.reserved_sectors + b / 512)) return 1;
  uint8_t* lo = volume_slot(v, v.current_slot) + b % 512;
  // The half byte kept here belongs to the neighbouring cluster's entry. Writing 0x123 to an odd
  // cluster puts 3 in the upper half and 0x12 in the next byte.
  if (cluster & 1) *lo = static_cast<uint8_t>((*lo & 0x0F) | ((value << 4) & 0xF0));
  else *lo = static_cast<uint8_t>(value & 0xFF);
  // Must come before the next load, which changes the current slot and writes back an evicted slot
  // only if it is dirty.
  volume_mark_dirty(v);
  // The second byte may live in the next sector (and a full cache may have to make room).
  if (volume_load_sector(v, v.reserved_sectors + (b + 1) / 512)) return 1;
  uint8_t* hi = volume_slot(v, v.current_slot) + (b + 1) % 512;
  if (cluster & 1) *hi = static_cast<uint8_t>((value >> 4) & 0xFF);
  else *hi = static_cast<uint8_t>((*hi & 0xF0) | ((value >> 8) & 0x0F));
  volume_mark_dirty(v);
  return 0;
}

}  // namespace kv
