// The calls delete makes into the journal.
#include <cstring>

#include "fileops/recovery_journal.h"
#include "fileops/walk.h"
#include "recovery/journal.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv::recovery {

namespace {

int fail(int m) {
  if (m > 0) show_error(m);
  return 1;
}

void close_run();

// A preparation that fails leaves nothing held or made.
int fail_prepare(int m) {
  close_run();
  return fail(m);
}

void close_run() {
  DeleteJournal& j = delete_journal();
  if (!j.work_file.empty()) fs_delete(j.work_file.c_str());
  medium_release(j.io.hold);
  j.work_file.clear();
  j.dirs.clear();
  j.depths.clear();
  j.open = false;
}

int prepare(char drive) {
  DeleteJournal& j = delete_journal();
  close_run();
  j.io = JournalIo{};
  if (int m = read_geometry(drive, j.io.geo)) return fail_prepare(m);
  // The disk stays in its drive until the run has written its journal.
  if (int m = medium_hold(j.io.geo.letter - 'A', j.io.hold)) return fail_prepare(m);
  journal_paths(j.io, drive);
  j.dirs.reserve(kMaxDirs);
  uint8_t attr;
  if (fs_get_attributes(j.io.kvu.c_str(), &attr) != 0) {
    // A journal left under its work name by an interrupted rewrite comes back, when it is
    // one of this drive; otherwise a new, empty journal is made.
    JournalIo old = j.io;
    old.kvu = j.io.temp;
    if (fs_get_attributes(j.io.temp.c_str(), &attr) == 0 && check_journal(old) == 0) {
      if (fs_rename(j.io.temp.c_str(), j.io.kvu.c_str()) != 0) return fail_prepare(3605);
    } else if (int m = create_journal(j.io)) {
      return fail_prepare(m);
    }
  }
  if (int m = check_journal(j.io)) return fail_prepare(m);
  if (int m = clean_journal(j.io)) return fail_prepare(m);
  char name[300];
  if (make_temp_name(name) != 0) return fail_prepare(3605);
  j.work_file = name;
  cache_empty(j.io.disk);
  cache_empty(j.io.areas);
  j.io.counter = 0;
  j.list_pos = 0;
  j.open = true;
  return 0;
}

int register_dir(const std::string& path, int depth) {
  DeleteJournal& j = delete_journal();
  if (!j.open || depth < 0) return fail(3608);
  if (j.dirs.size() >= kMaxDirs) return fail(3608);
  JournalDir d;
  d.path = path.empty() ? "\\" : path;
  d.number = static_cast<uint16_t>(j.dirs.size());
  j.dirs.push_back(d);
  if (j.depths.size() <= static_cast<size_t>(depth)) j.depths.resize(static_cast<size_t>(depth) + 1);
  j.depths[static_cast<size_t>(depth)].number = d.number;
  // The directory as it is on disk now (earlier deletions went through DOS).
  cache_empty(j.io.disk);
  if (int m = locate_dir(j.io, d.path, j.depths[static_cast<size_t>(depth)].loc)) return fail(m);
  return 0;
}

// The chain of a file of k clusters: the k FAT links met while following it, the last one
// the end mark; a chain that ends early or late, or leaves the volume, is 3612.
int save_chain(DeleteJournal& j, uint16_t first, uint32_t size) {
  const Geometry& g = j.io.geo;
  uint32_t k = g.clusters_of(size);
  if (k == 0) return 0;
  if (k > g.cluster_count || !g.cluster_ok(first)) return 3612;
  int h = fs_open_rw(j.work_file.c_str());
  if (h < 0) return 3605;
  int m = fs_seek(h, j.list_pos) == 0 ? 0 : 3605;
  uint16_t buf[100];
  int n = 0;
  uint32_t c = first;
  for (uint32_t i = 1; i <= k && !m; ++i) {
    uint16_t next;
    if ((m = entry_get(j.io, kDriveFat, c, next))) break;
    bool end = next >= kChainEnd;
    if ((i == k) != end || (!end && !g.cluster_ok(next))) {
      m = 3612;
      break;
    }
    buf[n++] = next;
    if (n == 100 || i == k) {
      if (fs_write(h, buf, static_cast<unsigned>(n * 2)) != n * 2) m = 3605;
      else j.list_pos += static_cast<uint32_t>(n * 2);
      n = 0;
    }
    c = next;
  }
  if (fs_close(h) != 0 && !m) m = 3605;
  return m;
}

int capture(const DirEntry& e, int depth, uint16_t& first_cluster) {
  DeleteJournal& j = delete_journal();
  first_cluster = 0;
  if (!j.open || depth < 0 || static_cast<size_t>(depth) >= j.depths.size()) return 3609;
  DirEntry key_entry = e;
  key_entry.flags &= static_cast<uint8_t>(~kFlagSelected);
  DosSlot key = dos_form(key_entry);
  cache_empty(j.io.disk);
  SlotPos p;
  int m = live_search(j.io, j.depths[static_cast<size_t>(depth)].loc, key, p);
  DosSlot found;
  if (!m) m = slot_read(j.io, p, found);
  if (!m) {
    first_cluster = found.first_cluster;
    uint32_t before = j.list_pos;
    m = save_chain(j, found.first_cluster, found.size);
    if (m) j.list_pos = before;
  }
  if (m) show_error(m);
  return m;
}

uint32_t list_position() { return delete_journal().list_pos; }

void put16(DirEntry& r, size_t at, uint16_t v) {
  std::memcpy(reinterpret_cast<uint8_t*>(&r) + at, &v, 2);
}

void store(DirEntry& rec, int depth, uint32_t list_pos, uint16_t first_cluster, bool ok) {
  DeleteJournal& j = delete_journal();
  bool counted = ok && j.open && depth >= 0 && static_cast<size_t>(depth) < j.depths.size();
  uint16_t number = counted ? j.depths[static_cast<size_t>(depth)].number : kNotJournaled;
  put16(rec, kRecDirNumber, number);
  put16(rec, kRecFirstCluster, first_cluster);
  std::memcpy(reinterpret_cast<uint8_t*>(&rec) + kRecListPos, &list_pos, 4);
  // Only a file really journaled counts, so that a directory never gets a 'D' record
  // without files behind it.
  if (counted) ++j.dirs[number].files;
}

void mark_rest(size_t from) {
  for (size_t i = from; i < walk_count(); ++i) put16(walk_record(i), kRecDirNumber, kNotJournaled);
}

int complete(const DirEntry* single) {
  DeleteJournal& j = delete_journal();
  if (!j.open) return 1;
  if (int m = medium_check(j.io.hold)) return fail(m);
  if (int m = rebuild_journal(j, single)) return fail(m);
  return 0;
}

void release() { close_run(); }

}  // namespace

DeleteJournal& delete_journal() {
  static DeleteJournal j;
  return j;
}

void register_journal() {
  RecoveryJournal r;
  r.prepare = prepare;
  r.register_dir = register_dir;
  r.capture = capture;
  r.list_position = list_position;
  r.store = store;
  r.mark_rest = mark_rest;
  r.complete = complete;
  r.release = release;
  set_recovery_journal(r);
}

}  // namespace kv::recovery
