// "&DOS..." (9180): a deleted entry of the Source pane's directory brought back from its
// DOS slot alone, assuming its clusters were contiguous and are still free. Everything is
// read and tested first; the disk changes only when the whole run of clusters is free.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fileops/copy_support.h"
#include "panes/listing_text.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "recovery/journal_dirs.h"
#include "recovery/recovery_commands.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

namespace {

using namespace recovery;

constexpr int kDeletedList = 640;
constexpr size_t kMaxDeleted = 160;

struct Deleted {
  DirEntry entry;
  SlotPos slot;
};

class DeletedProc : public ui::DialogProc {
 public:
  explicit DeletedProc(const std::vector<Deleted>& items) : items_(items) {}
  int chosen = -1;
  void init(ui::DialogHost& h) override {
    h.list_clear(kDeletedList);
    for (const Deleted& d : items_) {
      char line[kEntryLineMax];
      entry_line_text(kColAttributes | kColDateTime | kColExtra, d.entry, line);
      line[0] = '?';
      h.list_add(kDeletedList, line);
    }
    h.list_select(kDeletedList, 0);
    h.focus(kDeletedList);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == 2) {
      h.end(0);
    } else if (id == 1 || (id == kDeletedList && notify == ui::kNotifyDblClick)) {
      chosen = h.list_selection(kDeletedList);
      h.end(chosen < 0 ? 0 : 1);
    }
  }

 private:
  const std::vector<Deleted>& items_;
};

int list_deleted(JournalIo& io, const DirLoc& loc, std::vector<Deleted>& out) {
  std::vector<SlotPos> slots;
  if (int m = dir_slots(io, loc, slots)) return m;
  for (const SlotPos& p : slots) {
    DosSlot s;
    if (int m = slot_read(io, p, s)) return m;
    if (s.name[0] == 0) break;
    if (s.name[0] != 0xE5 || (s.attr & 0x0F) == 0x0F || (s.attr & 0x08)) continue;
    if (out.size() >= kMaxDeleted) return 3608;
    s.name[0] = 0xE5;
    out.push_back({entry_from_slot(s), p});
  }
  return out.empty() ? 3609 : 0;
}

// Whether 32 bytes can be a directory slot: a long-name slot, or an 8.3 name of DOS
// characters (the first one may mark it deleted) with DOS attribute bits only.
bool plausible_slot(const DosSlot& s) {
  if (s.attr == 0x0F) return true;
  if (s.attr & 0xC0) return false;
  for (int i = 0; i < 11; ++i) {
    uint8_t ch = i < 8 ? s.name[i] : s.ext[i - 8];
    if (i == 0 && (ch == 0xE5 || ch == 0x05)) continue;
    if (ch < 0x20 || (ch >= 'a' && ch <= 'z') || std::strchr("\"*+,/:;<=>?[\\]|", ch)) return false;
  }
  return true;
}

// A deleted directory, read only and bounded: its first cluster must still begin with its
// "." slot; the clusters after it belong to it only while they are free and hold directory
// slots (a cluster DOS added to a directory never starts with an unused slot), up to the
// slot that ends the directory. A full directory followed by other data thus ends at its
// own last cluster. 0 and the number of clusters, or 3615.
int measure_directory(JournalIo& io, uint16_t first, uint32_t& clusters) {
  const Geometry& g = io.geo;
  clusters = 0;
  for (uint32_t c = first; g.cluster_ok(c); ++c) {
    uint16_t fat;
    if (int m = entry_get(io, kDriveFat, c, fat)) return m;
    if (fat != 0) break;
    bool ended = false, part = true;
    for (uint32_t s = 0; s < g.sectors_per_cluster && !ended && part; ++s)
      for (int i = 0; i < g.entries_per_sector && !ended && part; ++i) {
        DosSlot slot;
        if (int m = slot_read(io, {g.cluster_sector(c) + s, i}, slot)) return m;
        bool at_start = s == 0 && i == 0;
        if (c == first && at_start && (slot.name[0] != '.' || slot.name[1] != ' ' || !(slot.attr & 0x10)))
          return 3615;
        if (slot.name[0] == 0) {
          if (at_start && c != first) part = false;
          else ended = true;
        } else if (!plausible_slot(slot)) {
          if (c == first) return 3615;
          part = false;
        }
      }
    if (!part) break;
    ++clusters;
    if (ended) break;
  }
  return clusters ? 0 : 3615;
}

// The former contents of a restored directory stay deleted: every named slot but "." and
// ".." of its clusters, up to the slot that ends it, is marked deleted.
int mark_contents_deleted(JournalIo& io, uint16_t first, uint32_t clusters) {
  const Geometry& g = io.geo;
  for (uint32_t c = first; c < first + clusters; ++c)
    for (uint32_t s = 0; s < g.sectors_per_cluster; ++s) {
      int slot;
      if (int m = disk_load(io, g.cluster_sector(c) + s, slot)) return m;
      for (int i = 0; i < g.entries_per_sector; ++i) {
        uint8_t* b = io.disk.data[slot] + i * 32;
        if (b[0] == 0) return 0;
        if (b[0] == '.' || b[0] == 0xE5) continue;
        b[0] = 0xE5;
        io.disk.dirty[slot] = 1;
      }
    }
  return 0;
}

int undelete(JournalIo& io, const DirLoc& loc, const std::string& dir, DirEntry rec) {
  const Geometry& g = io.geo;
  const bool is_dir = entry_is_dir(rec);
  std::string full = path_with(std::string(1, g.letter) + ":" + dir,
                               std::string(rec.name) + (rec.ext[0] ? std::string(".") + rec.ext : ""));
  if (fs_exists(full.c_str()) == 0) return 3617;
  cache_empty(io.disk);
  uint16_t first = rec.extra;
  uint32_t k = 0;
  if (is_dir) {
    if (!g.cluster_ok(first)) return 3615;
    if (int m = measure_directory(io, first, k)) return m;
  } else {
    k = g.clusters_of(rec.size);
  }
  if (k > 0) {
    if (!g.cluster_ok(first) || uint32_t(first) + k - 1 > uint32_t(g.cluster_count) + 1) return 3615;
    for (uint32_t c = first; c < first + k; ++c) {
      uint16_t fat;
      if (int m = entry_get(io, kDriveFat, c, fat)) return m;
      if (fat != 0) return 3615;
    }
  }
  DosSlot slot = dos_form(rec);
  SlotPlan plan;
  auto taken = [&](uint16_t c) { return k > 0 && c >= first && c < first + k; };
  if (int m = plan_slot(io, loc, slot, taken, plan)) return m;
  // All tested: now the chain, the contents of a directory, the entry.
  for (uint32_t c = first; k > 0 && c < first + k; ++c)
    if (int m = entry_set(io, kDriveFat, c, c + 1 == first + k ? 0xFFFF : static_cast<uint16_t>(c + 1))) return m;
  if (is_dir)
    if (int m = mark_contents_deleted(io, first, k)) return m;
  if (int m = apply_slot(io, plan, slot)) return m;
  if (int m = disk_flush(io)) return m;
  DirEntry e;
  make_placeholder(e, rec.name, rec.ext, is_dir);
  pane_add_entry(source_pane(), e);
  return 0;
}

}  // namespace

void entry_undelete_command(int) {
  Pane& p = source_pane();
  if (pane_check_state(p)) return;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p.drive)));
  JournalIo io;
  int m = read_geometry(letter, io.geo);
  if (m < 0) return;
  if (m) {
    show_error(m);
    return;
  }
  // Directory places and sectors kept across dialogs: the disk stays in its drive.
  if (int h = medium_hold(letter - 'A', io.hold)) {
    show_error(h);
    return;
  }
  HeldMedium held(io.hold);
  const std::string dir = p.path;
  if (dir != "\\") {
    std::string full = std::string(1, letter) + ":" + dir;
    uint8_t attr;
    if (fs_get_attributes(full.c_str(), &attr) != 0) {
      show_error(2005);
      return;
    }
    if (!(attr & 0x10)) {
      show_error(3611);
      return;
    }
  }
  cache_empty(io.disk);
  DirLoc loc;
  std::vector<Deleted> items;
  if ((m = locate_dir(io, dir, loc)) || (m = list_deleted(io, loc, items))) {
    show_error(m);
    return;
  }
  DeletedProc dp(items);
  if (run_dialog("UNDELETE4", dp) != 1 || dp.chosen < 0 || dp.chosen >= static_cast<int>(items.size())) return;
  DirEntry rec = items[static_cast<size_t>(dp.chosen)].entry;
  char name[9] = {}, ext[4] = {};
  std::memcpy(name, rec.name, 8);  // fixed-width fields, not always ended by a NUL
  std::memcpy(ext, rec.ext, 3);
  name[0] = '_';
  if (!ask_name(text_str(3616).c_str(), name, ext)) return;
  std::memset(rec.name, 0, sizeof rec.name);
  std::memset(rec.ext, 0, sizeof rec.ext);
  std::memcpy(rec.name, name, std::min<size_t>(std::strlen(name), 8));
  std::memcpy(rec.ext, ext, std::min<size_t>(std::strlen(ext), 3));
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  m = undelete(io, loc, dir, rec);
  if (b) b->set_wait_cursor(false);
  if (m) show_error(m);
}

}  // namespace kv
