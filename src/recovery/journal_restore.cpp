/*
 * Turns the journal's record stream into directories with their files, then brings a chosen
 * directory and single files back onto the volume. The caller runs the three functions in that
 * order, since restore_file needs a DirLoc for a directory that exists. Directories are made
 * through the file services, whereas a file is rebuilt in the FAT and directory sectors through
 * JournalIo. When the Source pane shows the directory concerned, the pane is updated as well.
 */
#include "recovery/journal_restore.h"

#include <cctype>
#include <cstring>

#include "fileops/copy_support.h"
#include "panes/pane_model.h"
#include "recovery/journal_stream.h"
#include "services/fs.h"
#include "services/names.h"

namespace kv::recovery {

namespace {

std::string full_dir(char letter, const std::string& path) { return std::string(1, letter) + ":" + path; }

// Only the pane's drive is upper-cased before the comparison, so the letter passed in must already
// be a capital.
bool source_shows(char letter, const std::string& path) {
  const Pane& p = source_pane();
  return p.state == kPaneValid && std::toupper(static_cast<unsigned char>(p.drive)) == letter &&
         compare_ci(p.path, path.c_str()) == 0;
}

std::string plain_name(const DirEntry& e) {
  std::string n = e.name;
  if (e.ext[0]) n += std::string(".") + e.ext;
  return n;
}

}  // namespace

// Each directory record opens a new element and the file records after it are appended to that
// element. On an error the directories read so far stay in `out`, so the result code has to be
// checked first.
int read_journal_dirs(JournalIo& io, std::vector<JournaledDir>& out, bool& too_long) {
  out.clear();
  too_long = false;
  StreamReader* r = new StreamReader;
  // Clusters are numbered from 2, so the highest is cluster_count + 1: a volume of 100 clusters
  // uses 2 to 101.
  reader_start(*r, io.kvu, stream_offset(io.geo.sectors_per_fat), static_cast<uint16_t>(io.geo.cluster_count + 1));
  Record rec;
  bool skipping = false, any_dir = false;
  int m = 0;
  while (!(m = read_record(*r, rec)) && rec.type != kRecEnd) {
    if (rec.type == kRecDir) {
      any_dir = true;
      skipping = std::strlen(rec.path()) >= static_cast<size_t>(kPathMax);
      if (skipping) too_long = true;
      else out.push_back({rec.path(), {}});
      continue;
    }
    // A file record before the first directory record has no owner, and out.back() on an empty
    // vector would be undefined.
    if (!any_dir) {
      m = 3613;
      break;
    }
    // The files of a left-out directory must go too, or they would be appended to the directory
    // before it.
    if (skipping) continue;
    DirEntry e;
    std::memcpy(&e, rec.data, sizeof e);
    e.size_high = 0;  // a journal keeps files of a FAT volume: their size is 32 bits
    out.back().files.push_back(e);
  }
  delete r;
  return m;
}

int make_path(char letter, const std::string& path) {
  std::string whole = full_dir(letter, path);
  uint8_t attr;
  // The root is accepted whatever attribute byte is reported for it; any other existing path needs
  // the directory bit 0x10.
  if (fs_get_attributes(whole.c_str(), &attr) == 0) return (attr & 0x10) || path == "\\" ? 0 : 3611;
  // Starts behind the leading backslash and grows the prefix by one part per pass: "\A\B" gives
  // "\A" (j = 2), then "\A\B" (j = 4), and i = 5 ends the loop.
  size_t i = 1;
  while (i <= path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    std::string prefix = path.substr(0, j);
    std::string full = full_dir(letter, prefix);
    if (fs_get_attributes(full.c_str(), &attr) == 0) {
      if (!(attr & 0x10)) return 3611;
    } else {
      if (fs_make_dir(full.c_str()) != 0) return 2028;
      size_t k = prefix.rfind('\\');
      std::string parent = k == 0 ? "\\" : prefix.substr(0, k);
      if (source_shows(letter, parent)) note_path(source_pane(), full.c_str(), true, true);
    }
    i = j + 1;
  }
  return 0;
}

// Works in two phases: the chain and the slot plan are settled first, then FAT entries, directory
// entry and flush follow. An early error therefore returns before the first entry_set.
int restore_file(JournalIo& io, const std::string& dir_path, const DirLoc& loc, const DirEntry& rec) {
  const Geometry& g = io.geo;
  std::string name = plain_name(rec);
  std::string full = path_with(full_dir(g.letter, dir_path), name);
  if (fs_exists(full.c_str()) == 0) return 2029;
  cache_empty(io.disk);
  uint16_t first = rec.extra;
  uint32_t k = g.clusters_of(rec.size);
  // The whole chain first, read only: every cluster free, kept by the journal for this very
  // file, linked as long as the size says and no longer.
  std::vector<uint16_t> chain;
  // Indexed by cluster number, hence two more elements than there are clusters. It catches a chain
  // that loops and later tells this file's clusters from others.
  std::vector<bool> mine(size_t(g.cluster_count) + 2, false);
  if (k > 0) {
    if (k > g.cluster_count || !g.cluster_ok(first)) return 3612;
    uint32_t c = first;
    for (uint32_t i = 0; i < k; ++i) {
      if (!g.cluster_ok(c) || mine[c]) return 3612;
      uint16_t fat, owner, link;
      if (int m = entry_get(io, kDriveFat, c, fat)) return m;
      if (fat != 0) return 3607;
      if (int m = entry_get(io, kOwnerArea, c, owner)) return m;
      if (int m = entry_get(io, kChainArea, c, link)) return m;
      if (owner != first) return 3612;
      // The end mark must come exactly at the last cluster: with k = 3 the first two links must
      // lie below kChainEnd and the third at or above it.
      if ((i + 1 == k) != (link >= kChainEnd)) return 3612;
      mine[c] = true;
      chain.push_back(link);
      c = link;
    }
  } else if (first != 0) {
    // An empty file has no chain, so its record must carry first cluster 0.
    return 3612;
  }
  DosSlot slot = dos_form(rec);
  SlotPlan plan;
  // The file's own clusters count as taken because the FAT still shows them free at this point. An
  // owner entry that cannot be read also counts as taken.
  auto taken = [&](uint16_t c) {
    if (mine[c]) return true;
    uint16_t owner;
    return entry_get(io, kOwnerArea, c, owner) != 0 || owner != 0;
  };
  if (int m = plan_slot(io, loc, slot, taken, plan)) {
    disk_discard(io);
    return m;
  }
  // Only now the disk changes: the chain, then the entry.
  uint32_t c = first;
  // chain[i] is the link stored for the i-th cluster, not its number. With first = 5 and links 6,
  // 9, end, this writes 5 to 6, 6 to 9 and 9 to the end mark.
  for (uint32_t i = 0; i < k; ++i) {
    if (int m = entry_set(io, kDriveFat, c, chain[i])) return m;
    c = chain[i];
  }
  if (int m = apply_slot(io, plan, slot)) return m;
  if (int m = disk_flush(io)) return m;
  if (source_shows(g.letter, dir_path)) {
    DirEntry e;
    make_placeholder(e, rec.name, rec.ext, false);
    pane_add_entry(source_pane(), e);
  }
  return 0;
}

}  // namespace kv::recovery
