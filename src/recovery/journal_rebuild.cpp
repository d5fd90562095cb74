// Checking, creating, cleaning and rebuilding the journal file. Each rewrite renames the
// journal to UNDELETE.$$$, builds a new UNDELETE.KVU from it, and puts the old one back
// when anything fails, so a journal is never lost to a failed rewrite.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "fileops/walk.h"
#include "panes/pane_model.h"
#include "recovery/journal.h"
#include "recovery/journal_stream.h"
#include "services/fs.h"
#include "services/names.h"

namespace kv::recovery {

namespace {

constexpr uint8_t kJournalAttr = 0x22;  // hidden and archive
constexpr unsigned kCopyPiece = 10240;

// Low byte first: 0x34 0x12 is read as 0x1234.
uint16_t rec16(const uint8_t* r, size_t at) { return static_cast<uint16_t>(r[at] | (r[at + 1] << 8)); }
// Copied bytewise because the list position lies at byte 26 of a record, which is not a multiple
// of four.
uint32_t rec32(const uint8_t* r, size_t at) {
  uint32_t v;
  std::memcpy(&v, r + at, 4);
  return v;
}

// UNDELETE.KVU becomes UNDELETE.$$$ and a new UNDELETE.KVU starts with the header and both
// areas of the old one.
int start_rewrite(JournalIo& io) {
  // Changed area blocks still belong to the old file and must reach it before the names change.
  if (int m = area_flush(io)) return m;
  fs_delete_forced(io.temp.c_str(), true);
  if (fs_rename(io.kvu.c_str(), io.temp.c_str()) != 0) return 3605;
  int out = fs_create_new(io.kvu.c_str());
  if (out < 0) {
    // Nothing has been copied yet, so giving the old journal its name back undoes the whole step.
    fs_rename(io.temp.c_str(), io.kvu.c_str());
    return 3605;
  }
  fs_close(out);
  // The header and both areas end where the stream begins. With 200 sectors per FAT that is 512 *
  // 401 = 205312 bytes, copied as 20 full pieces and one of 512 bytes.
  uint32_t total = stream_offset(io.geo.sectors_per_fat);
  std::vector<uint8_t> piece(kCopyPiece);
  for (uint32_t off = 0; off < total;) {
    unsigned n = total - off < kCopyPiece ? total - off : kCopyPiece;
    // A failure from here on leaves both files in place; clean_journal and rebuild_journal answer
    // it with restore_previous.
    if (int m = file_read_at(io.temp, off, piece.data(), n)) return m;
    if (int m = file_write_at(io.kvu, off, piece.data(), n)) return m;
    off += n;
  }
  return 0;
}

int finish_rewrite(JournalIo& io, bool drop_previous) {
  // The area changes made during the rewrite may still be only in the cache, and the previous
  // journal must not go before they are in the file.
  if (int m = area_flush(io)) return m;
  // The new journal is complete: a work copy that cannot be removed stays behind harmlessly.
  if (drop_previous) fs_delete_forced(io.temp.c_str(), true);
  return fs_set_attributes(io.kvu.c_str(), kJournalAttr) == 0 ? 0 : 3605;
}

// The chain of a journaled file, read without changing anything: every link inside the
// volume and the walk no longer than the volume has clusters.
int check_chain(JournalIo& io, uint16_t first) {
  uint32_t c = first;
  for (uint32_t n = 0;; ++n) {
    // The step count ends a chain that runs in a circle. A link of 0 is refused as well, since
    // clusters are numbered from 2.
    if (!io.geo.cluster_ok(c) || n > io.geo.cluster_count) return 3612;
    uint16_t next;
    if (int m = entry_get(io, kChainArea, c, next)) return m;
    if (next >= kChainEnd) return 0;
    c = next;
  }
}

// Clears the chain and owner entries of each cluster of one file. It changes the areas, so it runs
// after start_rewrite, when UNDELETE.KVU is the new copy.
int erase_chain(JournalIo& io, uint16_t first) {
  uint32_t c = first;
  for (uint32_t n = 0;; ++n) {
    if (!io.geo.cluster_ok(c) || n > io.geo.cluster_count) return 3612;
    uint16_t next;
    // The link has to be read before it is cleared, or the rest of the chain could not be found.
    if (int m = entry_get(io, kChainArea, c, next)) return m;
    if (int m = entry_set(io, kChainArea, c, 0)) return m;
    if (int m = entry_set(io, kOwnerArea, c, 0)) return m;
    if (next >= kChainEnd) return 0;
    c = next;
  }
}

// One bit for each 16-bit cluster number: 8192 * 8 = 65536. Cluster 19 is bit 3 of byte 2.
struct Bits {
  std::vector<uint8_t> b = std::vector<uint8_t>(8192, 0);
  bool get(uint16_t c) const { return (b[c >> 3] >> (c & 7)) & 1; }
  void set(uint16_t c) { b[c >> 3] = static_cast<uint8_t>(b[c >> 3] | (1 << (c & 7))); }
};

// Copies the stream from the work copy to the new journal without the files whose first cluster is
// in `dead` and without those in `restored`, which may be null. A directory record is held back
// until one of its files is kept, so a directory that loses all its files disappears too.
int clean_stream(JournalIo& io, const Bits& dead, const std::vector<RestoredFile>* restored) {
  StreamReader* r = new StreamReader;
  StreamWriter* w = new StreamWriter;
  uint32_t start = stream_offset(io.geo.sectors_per_fat);
  reader_start(*r, io.temp, start, static_cast<uint16_t>(io.geo.cluster_count + 1));
  writer_start(*w, io.kvu, start);
  Record rec, dir;
  bool have_dir = false, dir_written = false;
  int m = 0;
  while (!m) {
    if ((m = read_record(*r, rec))) break;
    if (rec.type == kRecEnd) break;
    if (rec.type == kRecDir) {
      dir = rec;
      have_dir = true;
      dir_written = false;
      continue;
    }
    if (!have_dir) {  // a file record where a directory is expected
      m = 3613;
      break;
    }
    // An empty file with first cluster 0 is never dropped here, as only valid cluster numbers are
    // put into `dead`.
    if (dead.get(rec16(rec.data, kRecFirstCluster))) continue;
    bool back = false;
    // Directory and all 32 bytes of the record must match, so another deleted file of the same
    // name stays listed.
    for (size_t i = 0; restored && !back && i < restored->size(); ++i)
      back = compare_ci((*restored)[i].dir.c_str(), dir.path()) == 0 &&
             std::memcmp(&(*restored)[i].record, rec.data, kFileRecordSize) == 0;
    if (back) continue;
    if (!dir_written) {
      if ((m = write_record(*w, kRecDir, dir.data, dir.length))) break;
      dir_written = true;
    }
    m = write_record(*w, kRecFile, rec.data, rec.length);
  }
  if (!m) m = write_record(*w, kRecEnd, nullptr, 0);
  if (!m) m = writer_flush(*w);
  delete r;
  delete w;
  return m;
}

// The file records of a table entry, in walk order (or the single record).
int write_files(StreamWriter& w, const JournalDir& d, const DirEntry* single) {
  auto one = [&](const DirEntry& e) -> int {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&e);
    // These are the same tests as in journaled(), so a record listed here also gets its chain from
    // write_chain.
    if ((e.flags & (kFlagDirectory | kFlagWalkMarks)) != 0) return 0;
    if (rec16(b, kRecDirNumber) != d.number) return 0;
    return write_record(w, kRecFile, b, kFileRecordSize);
  };
  if (single) return one(*single);
  for (size_t i = 0; i < walk_count(); ++i)
    if (int m = one(walk_list().records[i])) return m;
  return 0;
}

// `with_record` is false when merge_stream has already copied this directory's record from the old
// stream and only the new files are to follow.
int write_dir(StreamWriter& w, const JournalDir& d, const DirEntry* single, bool with_record) {
  if (d.files == 0) return 0;
  if (with_record) {
    // The length counts the NUL and has to fit in one byte: 254 characters pass, 255 do not.
    if (d.path.size() + 1 > 255) return 3606;
    if (int m = write_record(w, kRecDir, d.path.c_str(), static_cast<uint8_t>(d.path.size() + 1))) return m;
  }
  return write_files(w, d, single);
}

// Merges the old stream with this run's directories, which must be sorted by compare_ci. With \A
// and \C in the old stream and \B and \C new, it writes \A, \B and one \C holding the old files
// followed by the new ones.
int merge_stream(JournalIo& io, const std::vector<JournalDir>& dirs, const DirEntry* single) {
  StreamReader* r = new StreamReader;
  StreamWriter* w = new StreamWriter;
  uint32_t start = stream_offset(io.geo.sectors_per_fat);
  reader_start(*r, io.temp, start, static_cast<uint16_t>(io.geo.cluster_count + 1));
  writer_start(*w, io.kvu, start);
  size_t i = 0;
  bool pending = false, seen_dir = false;
  Record rec;
  int m = 0;
  while (!m) {
    if ((m = read_record(*r, rec))) break;
    if (rec.type == kRecEnd) break;
    if (rec.type == kRecFile) {
      if (!seen_dir) m = 3613;
      else m = write_record(*w, kRecFile, rec.data, rec.length);
      continue;
    }
    seen_dir = true;
    // The old files of the directory dirs[i] shares with the stream end at this next directory
    // record, so its new files go in now.
    if (pending) {
      if ((m = write_dir(*w, dirs[i], single, false))) break;
      ++i;
      pending = false;
    }
    while (!m && i < dirs.size() && compare_ci(dirs[i].path.c_str(), rec.path()) < 0)
      m = write_dir(*w, dirs[i++], single, true);
    if (m) break;
    if ((m = write_record(*w, kRecDir, rec.data, rec.length))) break;
    if (i < dirs.size() && compare_ci(dirs[i].path.c_str(), rec.path()) == 0) pending = true;
  }
  // The shared directory was the last one in the old stream, so no further directory record has
  // released its new files.
  if (!m && pending) {
    m = write_dir(*w, dirs[i], single, false);
    ++i;
  }
  while (!m && i < dirs.size()) m = write_dir(*w, dirs[i++], single, true);
  if (!m) m = write_record(*w, kRecEnd, nullptr, 0);
  if (!m) m = writer_flush(*w);
  delete r;
  delete w;
  return m;
}

// The chains of this run's files from the work file into both areas.
int write_chain(DeleteJournal& j, const DirEntry& e) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&e);
  uint16_t first = rec16(b, kRecFirstCluster);
  uint32_t k = j.io.geo.clusters_of(e.size);
  if (k == 0) return 0;
  uint32_t pos = rec32(b, kRecListPos);
  uint32_t c = first;
  uint16_t links[100];
  for (uint32_t done = 0; done < k;) {
    // A file of 250 clusters is read as 100, 100 and 50 links, at 0, 200 and 400 bytes from its
    // list position.
    uint32_t n = k - done < 100 ? k - done : 100;
    if (int m = file_read_at(j.work_file, pos + done * 2, links, n * 2)) return m;
    for (uint32_t x = 0; x < n; ++x) {
      // For a file in clusters 5, 6 and 9 the chain entries become 5 to 6, 6 to 9 and 9 to the end
      // mark, and all three owner entries become 5. The end mark also lands in c, but the loop is
      // over before it would be tested.
      if (!j.io.geo.cluster_ok(c)) return 3612;
      if (int m = entry_set(j.io, kChainArea, c, links[x])) return m;
      if (int m = entry_set(j.io, kOwnerArea, c, first)) return m;
      c = links[x];
    }
    done += n;
  }
  return 0;
}

bool journaled(const DirEntry& e) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&e);
  return (e.flags & (kFlagDirectory | kFlagWalkMarks)) == 0 && rec16(b, kRecDirNumber) != kNotJournaled;
}

// Changes the pane only when it shows the root of the journal's drive, where the rewrite has
// replaced the file.
void show_in_source_pane(const JournalIo& io) {
  Pane& p = source_pane();
  if (p.state != kPaneValid || std::toupper(static_cast<unsigned char>(p.drive)) != io.geo.letter ||
      std::strcmp(p.path, "\\") != 0)
    return;
  int i = pane_find_entry(p, "UNDELETE", "$$$");
  if (i >= 0) pane_remove_entry(p, i, false);
  if (pane_find_entry(p, "UNDELETE", "KVU") < 0) {
    DirEntry e;
    make_placeholder(e, "UNDELETE", "KVU", false);
    pane_add_entry(p, e);
  }
}

}  // namespace

// Works on whatever path io.kvu holds; prepare passes a copy that points to the work name to test
// a leftover journal.
int check_journal(JournalIo& io) {
  uint8_t attr;
  if (fs_get_attributes(io.kvu.c_str(), &attr) != 0) return 3614;
  uint8_t head[kHeaderUsed];
  if (int m = file_read_at(io.kvu, 0, head, kHeaderUsed)) return m;
  return check_header(head, io.geo);
}

// Writes a journal without files: with 9 sectors per FAT it is 512 bytes of header, 18 zero
// sectors and the 2-byte end record, 9730 bytes in all.
int create_journal(JournalIo& io) {
  int h = fs_create_new(io.kvu.c_str());
  if (h < 0) return 3605;
  JournalHeader head;
  header_from_geometry(io.geo, head);
  bool ok = fs_write(h, &head, sizeof head) == static_cast<long>(sizeof head);
  uint8_t zero[kSector] = {};
  for (uint32_t b = 0; ok && b < 2u * io.geo.sectors_per_fat; ++b)
    ok = fs_write(h, zero, kSector) == kSector;
  const uint8_t end[2] = {kRecEnd, 0};
  ok = ok && fs_write(h, end, 2) == 2;
  // The close stands first so that the handle is given back even after a failed write.
  ok = fs_close(h) == 0 && ok;
  ok = ok && fs_set_attributes(io.kvu.c_str(), kJournalAttr) == 0;
  if (!ok) {
    fs_delete_forced(io.kvu.c_str(), true);
    return 3605;
  }
  return 0;
}

// The area cache is emptied without writing, because its dirty blocks belong to the failed rewrite
// and must not get into the old journal. Without a work copy there is nothing to put back, and
// UNDELETE.KVU is left as it is.
void restore_previous(JournalIo& io) {
  cache_empty(io.areas);
  uint8_t attr;
  if (fs_get_attributes(io.temp.c_str(), &attr) != 0) return;
  fs_delete_forced(io.kvu.c_str(), true);
  fs_rename(io.temp.c_str(), io.kvu.c_str());
}

// Drops files that can no longer be recovered whole. If cluster 7 is owned by the file starting at
// 5 and the drive's FAT shows 7 in use, that file goes with all its clusters. prepare runs this
// before the deletions, while the files to be deleted still hold their clusters, so older chains
// make room for theirs.
int clean_journal(JournalIo& io, const std::vector<RestoredFile>* restored) {
  cache_empty(io.disk);
  cache_empty(io.areas);
  Bits dead;
  std::vector<uint16_t> owners;
  // Which journaled files have a cluster that belongs to a file again: read only.
  for (uint32_t c = 2; io.geo.cluster_ok(c); ++c) {
    uint16_t owner, fat;
    if (int m = entry_get(io, kOwnerArea, c, owner)) return m;
    if (owner == 0) continue;
    if (int m = entry_get(io, kDriveFat, c, fat)) return m;
    if (fat == 0) continue;
    if (!io.geo.cluster_ok(owner)) return 3612;
    // Each owner is listed once; a second erase_chain would meet the cleared link 0 and fail with
    // 3612.
    if (dead.get(owner)) continue;
    if (int m = check_chain(io, owner)) return m;
    dead.set(owner);
    owners.push_back(owner);
  }
  int m = start_rewrite(io);
  for (size_t i = 0; !m && i < owners.size(); ++i) m = erase_chain(io, owners[i]);
  // The cleared entries go to the file before the new stream is written behind the areas.
  if (!m) m = area_flush(io);
  if (!m) m = clean_stream(io, dead, restored);
  // The journal as it was before cleaning stays behind as UNDELETE.$$$ until the next
  // start_rewrite removes it.
  if (!m) m = finish_rewrite(io, false);
  if (m) restore_previous(io);
  return m;
}

// Adds this run's files to the journal, either the one in `single` or, when that is null, those of
// the walk list. The stream comes first and the chains follow into the areas of the new file.
int rebuild_journal(DeleteJournal& j, const DirEntry* single) {
  JournalIo& io = j.io;
  // A copy is sorted because store() uses a directory's number as its index in j.dirs; the copies
  // keep their numbers, by which write_files finds their records.
  std::vector<JournalDir> dirs = j.dirs;
  std::stable_sort(dirs.begin(), dirs.end(), [](const JournalDir& a, const JournalDir& b) {
    return compare_ci(a.path.c_str(), b.path.c_str()) < 0;
  });
  cache_empty(io.areas);
  int m = start_rewrite(io);
  if (!m) m = merge_stream(io, dirs, single);
  if (single) {
    if (!m && journaled(*single)) m = write_chain(j, *single);
  } else {
    for (size_t i = 0; !m && i < walk_count(); ++i)
      if (journaled(walk_list().records[i])) m = write_chain(j, walk_list().records[i]);
  }
  if (!m) m = finish_rewrite(io, true);
  if (m) {
    restore_previous(io);
    return m;
  }
  show_in_source_pane(io);
  return 0;
}

}  // namespace kv::recovery
