/*
 * Reads a drive's layout from its boot sector, checks a journal header against it, and reads and
 * changes entries of the FAT and of the journal's two areas. Entry access goes through two
 * write-back caches, one for drive sectors and one for blocks of the journal file. A change stays
 * in memory until its slot is replaced or the cache is flushed. The geometry must be filled in,
 * the caches emptied and, for the areas, the journal path set before the first load. A slot number
 * or data pointer holds only until the next load from the same cache.
 */
#include "recovery/journal_core.h"

#include <cstring>

#include "disk/disk_volume.h"
#include "platform/dos/fat/boot_sector.h"
#include "services/fs.h"

namespace kv::recovery {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool in_first_fat(const Geometry& g, uint32_t s) {
  return s >= g.reserved_sectors && s < uint32_t(g.reserved_sectors) + g.sectors_per_fat;
}

// Only chooses a slot; the caller must write back what it held. Stamps are set at loading and not
// on a hit, so even a sector in constant use is replaced once it is the oldest.
int pick_slot(JournalIo& io, SectorCache& c, uint32_t key, bool& hit) {
  for (int i = 0; i < kCacheSlots; ++i)
    if (c.sector[i] == key) {
      hit = true;
      return i;
    }
  hit = false;
  for (int i = 0; i < kCacheSlots; ++i)
    if (c.sector[i] == 0xFFFFFFFFu) return i;
  int pick = 0;
  for (int i = 1; i < kCacheSlots; ++i)
    if (c.stamp[i] < c.stamp[pick]) pick = i;
  (void)io;
  return pick;
}

// A sector of the first FAT goes to every FAT copy, which keeps them alike: with 1 reserved
// sector, 9 sectors per FAT and 2 copies, sector 3 is written to 3 and 12.
int disk_write_back(JournalIo& io, int i) {
  const Geometry& g = io.geo;
  uint32_t s = io.disk.sector[i];
  int drive = g.letter - 'A';
  if (in_first_fat(g, s)) {
    for (uint32_t k = 0; k < g.fat_count; ++k)
      if (raw_write_sector(drive, s + k * g.sectors_per_fat, io.disk.data[i])) return 2080;
    return 0;
  }
  return raw_write_sector(drive, s, io.disk.data[i]) ? 2080 : 0;
}

int area_write_back(JournalIo& io, int i) {
  return file_write_at(io.kvu, area_block_offset(io.areas.sector[i]), io.areas.data[i], kSector);
}

// Byte b of a table (its first byte at 0), in a slot of the right cache.
int table_byte(JournalIo& io, Table t, uint32_t b, uint8_t*& p, int& slot) {
  const Geometry& g = io.geo;
  uint32_t sector = b / kSector;
  if (sector >= g.sectors_per_fat) return 3612;
  int r;
  if (t == kDriveFat) {
    r = disk_load(io, g.reserved_sectors + sector, slot);
    if (r) return r;
    p = &io.disk.data[slot][b % kSector];
  } else {
    // The owner area follows the other one directly: with 9 sectors per FAT, its second sector is
    // block 9 + 1 = 10.
    r = area_load(io, (t == kOwnerArea ? g.sectors_per_fat : 0) + sector, slot);
    if (r) return r;
    p = &io.areas.data[slot][b % kSector];
  }
  return 0;
}

// Must follow the change at once, while the slot still holds the sector that was changed.
void mark(JournalIo& io, Table t, int slot) {
  if (t == kDriveFat) io.disk.dirty[slot] = 1;
  else io.areas.dirty[slot] = 1;
}

}  // namespace

// Returns 0 or the message number of the layout fault; g is left untouched on a fault.
int geometry_from_boot(const uint8_t* sector, char letter, Geometry& g) {
  dos::BootSector b;
  dos::decode_boot_sector(sector, b);
  switch (dos::check_boot_sector(b, dos::kBootCheckLayout)) {
    case dos::BootFault::None: break;
    case dos::BootFault::SectorSize: return 3586;
    case dos::BootFault::RootEntries: return 3587;
    case dos::BootFault::ClusterSize: return 3588;
    default: return 3589;
  }
  g = Geometry{};
  g.letter = letter;
  g.bytes_per_sector = b.bytes_per_sector;
  g.entries_per_sector = b.entries_per_sector;
  g.reserved_sectors = b.reserved_sectors;
  g.root_entries = b.root_entries;
  g.sectors_per_cluster = b.sectors_per_cluster;
  g.sectors_per_fat = b.sectors_per_fat;
  g.total_sectors = b.total_sectors;
  g.fat_count = b.fat_count;
  g.bytes_per_cluster = b.bytes_per_cluster;
  g.first_data_sector = b.first_data_sector;
  g.fat16 = b.fat16;
  // Never more clusters than the FAT has entries for, nor than a 16-bit number holds: every
  // entry looked up stays inside the table.
  uint32_t clusters = b.cluster_count;
  // A 16-bit FAT has 256 entries in a sector of 512 bytes; at 12 bits an entry takes a byte and a
  // half, so 9 sectors hold 9 * 1024 / 3 = 3072.
  uint32_t entries = g.fat16 ? uint32_t(g.sectors_per_fat) * 256 : uint32_t(g.sectors_per_fat) * 1024 / 3;
  // Clusters are numbered from 2, so two entries belong to no cluster: 3072 entries allow at most
  // 3070 clusters.
  if (clusters + 2 > entries) clusters = entries >= 2 ? entries - 2 : 0;
  // The highest cluster number is the count plus 1, here 0xFFEF, which stays below the reserved
  // and end-of-chain values from 0xFFF0 up.
  if (clusters > 0xFFEE) clusters = 0xFFEE;
  g.cluster_count = static_cast<uint16_t>(clusters);
  g.slots = 5120 / g.bytes_per_sector;
  return 0;
}

int read_geometry(char letter, Geometry& g) {
  if (volume_check_drive(letter)) return -1;  // its message is shown
  uint8_t boot[512];
  if (raw_read_sector(letter - 'A', 0, boot)) return 2079;
  return geometry_from_boot(boot, letter, g);
}

// Zeroed first so that fields not set here have a fixed value. The reserved sector count is
// narrowed to one byte, and check_header() narrows its side the same way; the two must change
// together.
void header_from_geometry(const Geometry& g, JournalHeader& h) {
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.magic, kJournalMagic, sizeof h.magic);
  h.version = kJournalVersion;
  h.bytes_per_sector = g.bytes_per_sector;
  h.reserved_sectors = static_cast<uint8_t>(g.reserved_sectors);
  h.root_entries = g.root_entries;
  h.sectors_per_cluster = g.sectors_per_cluster;
  h.sectors_per_fat = g.sectors_per_fat;
  h.total_sectors = g.total_sectors;
  h.fat_count = g.fat_count;
}

int check_header(const uint8_t* p, const Geometry& g) {
  // Compared as a NUL-terminated text.
  if (std::strncmp(reinterpret_cast<const char*>(p), kJournalMagic, 40) != 0) return 3602;
  JournalHeader h;
  std::memset(&h, 0, sizeof h);
  // Copied into a local header, so p needs no alignment but must have kHeaderUsed bytes behind it.
  // The version is tested before any geometry field is compared.
  std::memcpy(&h, p, kHeaderUsed);
  if (h.version != kJournalVersion) return 3603;
  if (h.bytes_per_sector != g.bytes_per_sector ||
      h.reserved_sectors != static_cast<uint8_t>(g.reserved_sectors) ||
      h.root_entries != g.root_entries || h.sectors_per_cluster != g.sectors_per_cluster ||
      h.sectors_per_fat != g.sectors_per_fat || h.total_sectors != g.total_sectors ||
      h.fat_count != g.fat_count)
    return 3601;
  return 0;
}

// Forgets every slot, changed ones included, without writing: pending changes must be flushed
// first if they are to be kept.
void cache_empty(SectorCache& c) {
  for (int i = 0; i < kCacheSlots; ++i) {
    c.sector[i] = 0xFFFFFFFFu;
    c.dirty[i] = 0;
    c.stamp[i] = 0;
  }
}

void journal_paths(JournalIo& io, char letter) {
  io.kvu = std::string(1, letter) + ":\\UNDELETE.KVU";
  io.temp = std::string(1, letter) + ":\\UNDELETE.$$$";
}

namespace {

// The drive's sectors and the areas' blocks: where a slot is read from and written back to.
int disk_read(JournalIo& io, uint32_t s, uint8_t* data) {
  return s >= io.geo.total_sectors || raw_read_sector(io.geo.letter - 'A', s, data) ? 2079 : 0;
}
int area_read(JournalIo& io, uint32_t block, uint8_t* data) {
  return file_read_at(io.kvu, area_block_offset(block), data, kSector);
}

// Load-order replacement: a hit changes nothing, else the first empty slot, else the one
// with the smallest stamp, written back first when dirty.
int cache_load(JournalIo& io, SectorCache& c, uint32_t key, int& slot,
               int (*read)(JournalIo&, uint32_t, uint8_t*), int (*write_back)(JournalIo&, int)) {
  bool hit;
  int i = pick_slot(io, c, key, hit);
  if (!hit) {
    // If the write-back fails, the slot has not been touched yet and keeps its sector and its
    // dirty mark, so the change is not lost.
    if (c.sector[i] != 0xFFFFFFFFu && c.dirty[i])
      if (int r = write_back(io, i)) return r;
    c.sector[i] = key;
    c.dirty[i] = 0;
    c.stamp[i] = io.counter++;
    // The buffer may be partly overwritten after a failed read, so the slot is marked empty and
    // cannot give a later hit.
    if (int r = read(io, key, c.data[i])) {
      c.sector[i] = 0xFFFFFFFFu;
      return r;
    }
  }
  slot = i;
  return 0;
}

// Written slots are emptied too, so the next load reads afresh. A failure stops the flush with
// that slot still dirty and the later ones untouched; calling it again carries on from there.
int cache_flush(JournalIo& io, SectorCache& c, int (*write_back)(JournalIo&, int)) {
  for (int i = 0; i < kCacheSlots; ++i) {
    if (c.sector[i] != 0xFFFFFFFFu && c.dirty[i]) {
      if (int r = write_back(io, i)) return r;
      c.dirty[i] = 0;
    }
    c.sector[i] = 0xFFFFFFFFu;
  }
  return 0;
}

}  // namespace

int disk_load(JournalIo& io, uint32_t s, int& slot) {
  return cache_load(io, io.disk, s, slot, disk_read, disk_write_back);
}
int area_load(JournalIo& io, uint32_t b, int& slot) {
  return cache_load(io, io.areas, b, slot, area_read, area_write_back);
}
int disk_flush(JournalIo& io) { return cache_flush(io, io.disk, disk_write_back); }
int area_flush(JournalIo& io) { return cache_flush(io, io.areas, area_write_back); }

// Changes already written when their slot was replaced are on the drive and are not undone by
// this.
void disk_discard(JournalIo& io) { cache_empty(io.disk); }

int entry_get(JournalIo& io, Table t, uint32_t c, uint16_t& v) {
  uint8_t* p;
  int slot, r;
  if (io.geo.fat16) {
    if ((r = table_byte(io, t, c * 2, p, slot))) return r;
    v = le16(p);
    return 0;
  }
  // Two 12-bit entries share three bytes. Entry 5 starts at byte 7: the high half of byte 7 is its
  // low four bits, and byte 8 holds the upper eight.
  uint32_t b = c * 3 / 2;
  if ((r = table_byte(io, t, b, p, slot))) return r;
  // Copied before the second lookup, because byte b + 1 may lie in the next sector and loading
  // that may replace this slot.
  uint8_t lo = *p;
  if ((r = table_byte(io, t, b + 1, p, slot))) return r;
  uint8_t hi = *p;
  uint16_t x = (c & 1) ? static_cast<uint16_t>((lo >> 4) | (hi << 4))
                       : static_cast<uint16_t>(lo | ((hi & 0x0F) << 8));
  // Special values are widened to their 16-bit form, 0xFFF to 0xFFFF, so callers test the same
  // numbers for both kinds of FAT.
  if (x >= 0xFF0) x |= 0xF000;
  v = x;
  return 0;
}

int entry_set(JournalIo& io, Table t, uint32_t c, uint16_t v) {
  uint8_t* p;
  int slot, r;
  if (io.geo.fat16) {
    if ((r = table_byte(io, t, c * 2, p, slot))) return r;
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    mark(io, t, slot);
    return 0;
  }
  uint32_t b = c * 3 / 2;
  if ((r = table_byte(io, t, b, p, slot))) return r;
  // The half byte of the neighbouring entry is kept. Setting entry 5 to 0x123 puts 3 into the high
  // half of byte 7 and 0x12 into byte 8; a 16-bit end mark 0xFFFF is stored as 0xFFF.
  if (c & 1) *p = static_cast<uint8_t>((*p & 0x0F) | ((v << 4) & 0xF0));
  else *p = static_cast<uint8_t>(v & 0xFF);
  // Marked before the second lookup: that load may replace this slot, and an unmarked one would be
  // dropped unwritten. If the lookup fails, the first half of the entry stays changed in the
  // cache.
  mark(io, t, slot);
  if ((r = table_byte(io, t, b + 1, p, slot))) return r;
  if (c & 1) *p = static_cast<uint8_t>((v >> 4) & 0xFF);
  else *p = static_cast<uint8_t>((*p & 0xF0) | ((v >> 8) & 0x0F));
  mark(io, t, slot);
  return 0;
}

// Opens and closes the file on each call. Fewer than n bytes gives 3613, other failures 3605; a
// failed close does not hide an earlier error.
int file_read_at(const std::string& path, uint32_t off, void* buf, unsigned n) {
  int h = fs_open_read(path.c_str());
  if (h < 0) return 3605;
  int r = 0;
  if (fs_seek(h, off) != 0) {
    r = 3605;
  } else {
    long got = fs_read(h, buf, n);
    if (got < 0) r = 3605;
    else if (static_cast<unsigned long>(got) < n) r = 3613;
  }
  if (fs_close(h) != 0 && !r) r = 3605;
  return r;
}

int file_write_at(const std::string& path, uint32_t off, const void* buf, unsigned n) {
  int h = fs_open_rw(path.c_str());
  if (h < 0) return 3605;
  int r = 0;
  if (fs_seek(h, off) != 0 || fs_write(h, buf, n) != static_cast<long>(n)) r = 3605;
  // A failed close counts as a failed write, even when every byte was accepted before it.
  if (fs_close(h) != 0) r = 3605;
  return r;
}

}  // namespace kv::recovery
