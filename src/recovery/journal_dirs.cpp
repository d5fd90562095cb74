/*
 * Turns names and paths into positions of 32-byte directory slots, and reads and writes those
 * slots through the drive cache in JournalIo. dir_slots lists the positions of a directory;
 * live_search and plan_slot go through that list with slot_read and compare each slot with a key
 * in DOS form. locate_dir repeats live_search for each part of a path. Placing an entry takes two
 * calls, plan_slot and then apply_slot, with no change to the directory between them because the
 * plan holds fixed positions. Changes stay in the cache as dirty sectors until they are written
 * back, so disk_flush has to follow.
 */
#include "recovery/journal_dirs.h"

#include <cstring>

#include "services/names.h"

namespace kv::recovery {

namespace {

// Stops at a NUL or after n bytes, so a full field needs no NUL; "AB" with n = 8 gives AB and six
// blanks.
void pad(uint8_t* out, const char* in, size_t n) {
  size_t i = 0;
  for (; i < n && in[i]; ++i) out[i] = static_cast<uint8_t>(in[i]);
  for (; i < n; ++i) out[i] = ' ';
}

// The 11 bytes run from name on into ext, which lies right behind it in the packed DosSlot. The
// label and directory bits (0x18) must agree too, so a file never answers for a directory of the
// same name.
bool same_name(const DosSlot& a, const DosSlot& b) {
  return std::memcmp(a.name, b.name, 11) == 0 && (a.attr & 0x18) == (b.attr & 0x18);
}

}  // namespace

DosSlot dos_form(const DirEntry& e) {
  DosSlot s;
  std::memset(&s, 0, sizeof s);
  pad(s.name, e.name, 8);
  pad(s.ext, e.ext, 3);
  s.attr = dos_from_flags(e.flags, true);
  s.time = dos_time_from_entry(e.time);
  s.date = dos_date_from_entry(e.date);
  s.first_cluster = e.extra;
  s.size = e.size;
  // A first byte of 0xE5 marks a deleted slot, so a live name that begins with it needs another
  // value.
  if (s.name[0] == 0xE5) s.name[0] = 0x05;
  return s;
}

DirEntry entry_from_slot(const DosSlot& s) {
  DirEntry e;
  std::memset(&e, 0, sizeof e);
  int n = 8;
  while (n > 0 && s.name[n - 1] == ' ') --n;
  for (int i = 0; i < n; ++i) e.name[i] = static_cast<char>(s.name[i]);
  if (n == 0) std::memcpy(e.name, "????????", 8);
  if (static_cast<uint8_t>(e.name[0]) == 0x05) e.name[0] = static_cast<char>(0xE5);
  int x = 3;
  while (x > 0 && s.ext[x - 1] == ' ') --x;
  for (int i = 0; i < x; ++i) e.ext[i] = static_cast<char>(s.ext[i]);
  e.flags = flags_from_dos(s.attr);
  e.time = entry_time_from_dos(s.time);
  e.date = entry_date_from_dos(s.date);
  e.size = (s.attr & 0x10) ? 0 : s.size;
  e.extra = s.first_cluster;
  return e;
}

int dir_slots(JournalIo& io, const DirLoc& d, std::vector<SlotPos>& out, uint16_t* last_cluster) {
  const Geometry& g = io.geo;
  out.clear();
  if (d.root) {
    // With 512 root entries and 16 in a sector this is 32 sectors; the root has a fixed place and
    // no chain in the FAT.
    for (uint32_t s = 0; s < g.root_sectors(); ++s)
      for (int i = 0; i < g.entries_per_sector; ++i) out.push_back({g.root_sector() + s, i});
    return 0;
  }
  uint32_t c = d.cluster;
  // Indexed by cluster number: 100 clusters are numbered 2 to 101, so 102 flags are needed.
  std::vector<bool> seen(size_t(g.cluster_count) + 2, false);
  for (;;) {
    if (!g.cluster_ok(c) || seen[c]) return 3612;  // leaves the volume, or loops
    seen[c] = true;
    for (uint32_t s = 0; s < g.sectors_per_cluster; ++s)
      for (int i = 0; i < g.entries_per_sector; ++i) out.push_back({g.cluster_sector(c) + s, i});
    if (last_cluster) *last_cluster = static_cast<uint16_t>(c);
    uint16_t next;
    if (int r = entry_get(io, kDriveFat, c, next)) return r;
    if (next >= kChainEnd) return 0;
    c = next;
  }
}

int slot_read(JournalIo& io, const SlotPos& p, DosSlot& out) {
  int slot;
  if (int r = disk_load(io, p.sector, slot)) return r;
  // Copied out because a later disk_load may give this cache slot to another sector.
  std::memcpy(&out, io.disk.data[slot] + p.index * 32, 32);
  return 0;
}

int slot_write(JournalIo& io, const SlotPos& p, const DosSlot& s) {
  int slot;
  if (int r = disk_load(io, p.sector, slot)) return r;
  std::memcpy(io.disk.data[slot] + p.index * 32, &s, 32);
  io.disk.dirty[slot] = 1;
  return 0;
}

int live_search(JournalIo& io, const DirLoc& d, const DosSlot& key, SlotPos& out) {
  std::vector<SlotPos> slots;
  if (int r = dir_slots(io, d, slots)) return r;
  for (const SlotPos& p : slots) {
    DosSlot s;
    if (int r = slot_read(io, p, s)) return r;
    if (s.name[0] == 0) break;
    // An attribute with all of 0x0F set belongs to a long-name piece, whose bytes are not an 8.3
    // name.
    if (s.name[0] != 0xE5 && (s.attr & 0x0F) != 0x0F && same_name(s, key)) {
      out = p;
      return 0;
    }
  }
  return 3609;
}

int locate_dir(JournalIo& io, const std::string& path, DirLoc& out) {
  out = DirLoc{};
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '\\') ++i;
    if (i >= path.size()) break;
    size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    i = j;
    DirEntry e;
    std::memset(&e, 0, sizeof e);
    if (entry_set_name(e, part.c_str())) return 3609;
    e.flags = kFlagDirectory;
    DosSlot key = dos_form(e);
    SlotPos p;
    // `out` is still the parent here and moves on only after the checks below. For "\A\B" the
    // first pass searches the root for A, the second searches the clusters of A for B.
    if (int r = live_search(io, out, key, p)) return r;
    DosSlot found;
    if (int r = slot_read(io, p, found)) return r;
    if (!io.geo.cluster_ok(found.first_cluster)) return 3612;
    out.root = false;
    out.cluster = found.first_cluster;
  }
  return 0;
}

int plan_slot(JournalIo& io, const DirLoc& d, const DosSlot& key,
              const std::function<bool(uint16_t)>& taken, SlotPlan& out) {
  out = SlotPlan{};
  std::vector<SlotPos> slots;
  uint16_t last = 0;
  if (int r = dir_slots(io, d, slots, &last)) return r;
  // 1. the deleted twin of the entry
  for (const SlotPos& p : slots) {
    DosSlot s;
    if (int r = slot_read(io, p, s)) return r;
    if (s.name[0] == 0) break;
    // Deletion put 0xE5 over the first character, so only the ten bytes after it can be compared;
    // the other fields make up for the lost one.
    if (s.name[0] == 0xE5 && std::memcmp(s.name + 1, key.name + 1, 10) == 0 &&
        (s.attr & 0x18) == (key.attr & 0x18) && s.time == key.time && s.date == key.date &&
        s.first_cluster == key.first_cluster && s.size == key.size) {
      out.slot = p;
      return 0;
    }
  }
  // 2. the first deleted or unused slot; after an unused one the next slot is cleared, so
  // that the directory still ends there.
  for (size_t i = 0; i < slots.size(); ++i) {
    DosSlot s;
    if (int r = slot_read(io, slots[i], s)) return r;
    if (s.name[0] == 0xE5 || s.name[0] == 0) {
      out.slot = slots[i];
      // Behind the last position there is nothing to clear: the directory ends with its chain or
      // with the root area.
      if (s.name[0] == 0 && i + 1 < slots.size()) {
        out.clear_next = true;
        out.next = slots[i + 1];
      }
      return 0;
    }
  }
  // 3. a new cluster for a subdirectory: the lowest free one nobody claims
  if (d.root) return 3610;
  for (uint32_t c = 2; io.geo.cluster_ok(c); ++c) {
    uint16_t v;
    if (int r = entry_get(io, kDriveFat, c, v)) return r;
    if (v == 0 && !taken(static_cast<uint16_t>(c))) {
      out.new_cluster = true;
      out.cluster = static_cast<uint16_t>(c);
      out.last_cluster = last;
      out.slot = {io.geo.cluster_sector(c), 0};
      return 0;
    }
  }
  return 3610;
}

int apply_slot(JournalIo& io, const SlotPlan& plan, const DosSlot& s) {
  if (plan.new_cluster) {
    // Appending cluster 9 to a directory that ends in cluster 5 sets entry 5 to 9 and entry 9 to
    // the end mark.
    if (int r = entry_set(io, kDriveFat, plan.last_cluster, plan.cluster)) return r;
    if (int r = entry_set(io, kDriveFat, plan.cluster, 0xFFFF)) return r;
    // A grown directory cluster is zero-filled.
    for (uint32_t k = 0; k < io.geo.sectors_per_cluster; ++k) {
      int slot;
      if (int r = disk_load(io, io.geo.cluster_sector(plan.cluster) + k, slot)) return r;
      // Must come before the entry is written, since that goes into slot 0 of this same cluster;
      // the zeros behind it then end the directory.
      std::memset(io.disk.data[slot], 0, kSector);
      io.disk.dirty[slot] = 1;
    }
  }
  if (plan.clear_next) {
    DosSlot zero;
    std::memset(&zero, 0, sizeof zero);
    if (int r = slot_write(io, plan.next, zero)) return r;
  }
  return slot_write(io, plan.slot, s);
}

}  // namespace kv::recovery
