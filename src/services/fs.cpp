/*
 * Wraps the current Machine in plain functions that take paths and handles and answer with small
 * result codes. A typical call fetches the machine, passes its DOS error code through note() and
 * turns it into 0, -1 or a number such as 2015. The last code stays in one shared variable, so
 * fs_last_error() and fs_failure_text() must be asked before another call replaces it.
 * scan_drives() fills the drive table and clears the current directories, which
 * fs_get_current_dir() then fills one drive at a time.
 */
#include "services/fs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos/lookup_scope.h"
#include "services/dialogs.h"
#include "services/fs_bfname.h"
#include "services/fs_state.h"
#include "services/messages.h"

namespace kv {

using namespace kv::dos;

DriveTable g_drives;
DriveCurrentDirs g_current_dirs;

namespace {

// Shared by the whole file, and not set on every failing path: several functions return early
// without a machine and leave the older code here.
int g_last_error = 0;

// Pieces of a huge read or write. DOS moved at most 30000 bytes per call; the machine
// moves any amount, so a piece only bounds one call.
constexpr uint64_t kHugePiece = 1u << 20;

Machine* machine() { return Machine::current(); }

// Stores success as well, so a good call wipes an earlier error. The code is handed back so that
// the call can stand inside a condition.
int note(int dos_error) {
  g_last_error = dos_error;
  return dos_error;
}

}  // namespace

int fs_note_error(int dos_error) { return note(dos_error); }

void fs_step_scope(bool open) {
  if (open) kv::dos::open_lookup_scope();
  else kv::dos::close_lookup_scope();
}

int fs_last_error() { return g_last_error; }

void fs_show_names(const void* holder, const char* path) {
  if (Machine* m = machine()) m->show_names(holder, path ? path : "");
}

// Two errors have a text of their own; for the others the caller's fallback is used. Call it right
// after the failure, before another call overwrites the code.
int fs_failure_text(int fallback) {
  if (g_last_error == kErrTooLarge) return kMsgFileTooLarge;
  if (g_last_error == kErrNameNotInCodePage) return kMsgNameNotInCodePage;
  return fallback;
}

int fs_stretch(int handle, uint64_t at, uint64_t* hole, uint64_t* data) {
  Machine* m = machine();
  // The comma records the error first and then returns -1.
  if (!m) return note(kErrInvalidDrive), -1;
  return note(m->stretch(handle, at, *hole, *data)) ? -1 : 0;
}

// Length of the hole at `at`, or 0 when the bytes there must be read. data_until remembers how far
// the known data reaches, so positions below it cost no query: at 4096 with 8192 bytes of data it
// becomes 12288. After going back to an earlier position, 0 may also be the answer for a hole.
uint64_t HoleFinder::hole_at(uint64_t at) {
  if (at < data_until) return 0;
  uint64_t hole = 0, data = 0;
  if (fs_stretch(handle, at, &hole, &data) != 0) {
    data_until = UINT64_MAX;  // no more asking: everything is read
    return 0;
  }
  if (hole) return hole;
  // The comparison keeps at + data from wrapping round. A data length of 0 counts as 1, so that
  // data_until still moves past `at` and the same position is not asked again.
  data_until = data > UINT64_MAX - at ? UINT64_MAX : at + (data ? data : 1);
  return 0;
}

// The limit depends on the path. A size above it is recorded as kErrTooLarge, for which
// fs_failure_text() has its own message.
int fs_size_fits(const char* path, uint64_t size) {
  Machine* m = machine();
  if (!m || !path) return note(kErrInvalidDrive), -1;
  if (size > m->max_file_size(path)) return note(kErrTooLarge), -1;
  return 0;
}

// Shared by the read and read-write opens: the handle, or -1 with the reason recorded.
static int open_with(const char* path, OpenMode mode) {
  Machine* m = machine();
  if (!m || !path) return note(kErrInvalidDrive), -1;
  int h = -1;
  if (note(m->open(path, mode, h))) return -1;
  return h;
}

int fs_open_read(const char* path) { return open_with(path, OpenMode::Read); }

int fs_open_read_with(const char* path, unsigned how) {
  Machine* m = machine();
  if (!m || !path) return note(kErrInvalidDrive), -1;
  int h = -1;
  if (note(m->open_read(path, how, h))) return -1;
  return h;
}
int fs_open_rw(const char* path) { return open_with(path, OpenMode::ReadWrite); }

int fs_create(const char* path) { return fs_create_with(path, 0); }

int fs_create_with(const char* path, uint8_t attr) {
  Machine* m = machine();
  if (!m || !path) return note(kErrInvalidDrive), -1;
  int h = -1;
  if (note(m->create(path, attr, h))) return -1;
  return h;
}

int fs_create_new(const char* path) {
  Machine* m = machine();
  if (!m || !path) return note(kErrInvalidDrive), -1;
  int h = -1;
  if (note(m->create_new(path, 0, h))) return -1;
  return h;
}

int fs_seek(int handle, uint32_t offset) {
  Machine* m = machine();
  if (!m) return -1;
  uint64_t pos = 0;
  return note(m->seek(handle, offset, Whence::Set, pos)) ? -1 : 0;
}

int fs_seek64(int handle, uint64_t offset) {
  Machine* m = machine();
  // The machine takes a signed offset, so anything above INT64_MAX is refused before the cast
  // could turn it negative. This refusal does not touch the last error.
  if (!m || offset > uint64_t(INT64_MAX)) return -1;
  uint64_t pos = 0;
  return note(m->seek(handle, static_cast<int64_t>(offset), Whence::Set, pos)) ? -1 : 0;
}

// Returns the bytes actually read. Fewer than n is not an error here; only -1 is.
long fs_read(int handle, void* buf, unsigned n) {
  Machine* m = machine();
  if (!m) return -1;
  size_t got = 0;
  if (note(m->read(handle, buf, n, got))) return -1;
  return static_cast<long>(got);
}

// A short write returns its count and records no error, so the caller must compare the result with
// n, as fs_write_line() does.
long fs_write(int handle, const void* buf, unsigned n) {
  Machine* m = machine();
  if (!m) return -1;
  size_t put = 0;
  if (note(m->write(handle, buf, n, put))) return -1;
  return static_cast<long>(put);
}

// Reads in pieces of at most 1048576 bytes: for n = 2500000 two full pieces and one of 402848. A
// short piece ends the loop and the total so far is returned.
long long fs_read_huge(int handle, void* buf, uint64_t n) {
  Machine* m = machine();
  if (!m) return -1;
  uint64_t done = 0;
  char* b = static_cast<char*>(buf);
  while (done < n) {
    size_t want = static_cast<size_t>(n - done < kHugePiece ? n - done : kHugePiece);
    size_t got = 0;
    // An error in a later piece gives -1 and drops the count, although earlier pieces are already
    // in the buffer.
    if (note(m->read(handle, b + done, want, got))) return -1;
    done += got;
    if (got < want) break;
  }
  return static_cast<long long>(done);
}

// Works like fs_read_huge(). A total below n means a piece was written short, with no error
// recorded, so the caller has to check for it.
long long fs_write_huge(int handle, const void* buf, uint64_t n) {
  Machine* m = machine();
  if (!m) return -1;
  uint64_t done = 0;
  const char* b = static_cast<const char*>(buf);
  while (done < n) {
    size_t want = static_cast<size_t>(n - done < kHugePiece ? n - done : kHugePiece);
    size_t put = 0;
    if (note(m->write(handle, b + done, want, put))) return -1;
    done += put;
    if (put < want) break;
  }
  return static_cast<long long>(done);
}

int fs_close(int handle) {
  Machine* m = machine();
  if (!m) return -1;
  return note(m->close(handle)) ? -1 : 0;
}

// Two separate writes, text and then CR LF. If the second fails, the text is already in the file
// without its line end.
int fs_write_line(int handle, const char* text) {
  unsigned n = static_cast<unsigned>(std::strlen(text));
  if (fs_write(handle, text, n) != static_cast<long>(n)) return -1;
  if (fs_write(handle, "\r\n", 2) != 2) return -1;
  return 0;
}

int fs_set_file_time(int handle, uint16_t time, uint16_t date) {
  Machine* m = machine();
  if (!m) return -1;
  return note(m->set_file_time(handle, time, date)) ? -1 : 0;
}

int fs_rename(const char* from, const char* to) {
  Machine* m = machine();
  if (!m || !from || !to) return 2021;
  return note(m->rename(from, to)) ? 2021 : 0;
}

int fs_replace(const char* from, const char* to) {
  Machine* m = machine();
  if (!m || !from || !to) return 2021;
  return note(m->replace(from, to)) ? 2021 : 0;
}

int fs_set_attributes(const char* path, uint8_t attr) {
  Machine* m = machine();
  if (!m || !path) return 2013;
  return note(m->set_attr(path, attr)) ? 2013 : 0;
}

// 1 sets apart a machine that answers kErrInvalidFunction from a failed change, which is 2013.
int fs_set_open_attributes(int handle, uint8_t attr) {
  Machine* m = machine();
  if (!m) return 2013;
  int r = note(m->set_open_attr(handle, attr));
  if (r == kErrInvalidFunction) return 1;
  return r ? 2013 : 0;
}

// *attr is written only on success and may be null when just the result matters.
int fs_get_attributes(const char* path, uint8_t* attr) {
  Machine* m = machine();
  uint8_t a = 0;
  if (!m || !path || note(m->get_attr(path, a))) return -1;
  if (attr) *attr = a;
  return 0;
}

int fs_delete(const char* path) {
  Machine* m = machine();
  if (!m || !path) return 2015;
  return note(m->remove(path)) ? 2015 : 0;
}

// With `clear`, the attributes are zeroed first, and a failure there stops before the delete. The
// result tells the steps apart: 2013 for the attributes, 2015 for the delete. When the delete
// fails after clearing, the attributes stay zeroed.
int fs_delete_forced(const char* path, bool clear) {
  if (clear && fs_set_attributes(path, 0) != 0) return 2013;
  return fs_delete(path);
}

int fs_remove_dir(const char* path) {
  Machine* m = machine();
  if (!m || !path) return 2016;
  return note(m->remove_dir(path)) ? 2016 : 0;
}

int fs_make_dir(const char* path) {
  Machine* m = machine();
  if (!m || !path) return -1;
  return note(m->make_dir(path)) ? -1 : 0;
}

int fs_change_dir(const char* path) {
  Machine* m = machine();
  if (!m || !path) return -1;
  return note(m->change_dir(path)) ? -1 : 0;
}

// n counts from 1 while the machine counts from 0: 3 is passed on as 2.
void fs_change_drive(int n) {
  if (Machine* m = machine()) m->set_current_drive(n - 1);
}

// Works by reading the attributes, so a missing path also leaves its error in g_last_error.
int fs_exists(const char* path) {
  Machine* m = machine();
  if (!m || !path) return -1;
  uint8_t attr = 0;
  return note(m->get_attr(path, attr)) ? -1 : 0;
}

int fs_identity(const char* path, FileId* out) {
  Machine* m = machine();
  if (!m || !path || !out) return -1;
  return note(m->identity(path, *out)) ? -1 : 0;
}

// After a find: DOS's code mapped to 0 / 2 / -1, and a name no directory may hold replaced.
static int find_result(int r, FindRecord* rec) {
  note(r);
  // The end of a listing gets its own code, so callers can tell it from a failure; a loop that
  // runs while the result is 0 stops on both.
  if (r == kErrNoMoreFiles) return 2;
  if (r != kOk) return -1;
  // Forces a terminator, so that the searches below cannot run past the field.
  rec->name[sizeof rec->name - 1] = 0;
  // A backslash or colon inside a name would change the meaning of any path built from it.
  if (std::strchr(rec->name, '\\') || std::strchr(rec->name, ':')) {
    BadNameProc proc(rec->name);
    run_dialog("BFNAME", proc);
    // The zeroed field supplies the terminator that the 12 copied characters lack.
    std::memset(rec->name, 0, sizeof rec->name);
    std::memcpy(rec->name, "????????.err", 12);
  }
  return 0;
}

int fs_find_first(const char* pattern, uint8_t mask, FindRecord* rec) {
  Machine* m = machine();
  if (!m || !pattern || !rec) return -1;
  return find_result(m->find_first(pattern, mask, *rec), rec);
}

int fs_find_next(FindRecord* rec) {
  Machine* m = machine();
  if (!m || !rec) return -1;
  return find_result(m->find_next(*rec), rec);
}

int fs_volume_label(char letter, char* out) {
  char root[4] = {letter, ':', '\\', 0};
  // Testing the root first separates a missing drive, 1, from a drive without a label.
  if (fs_exists(root) != 0) return 1;
  char pattern[8] = {letter, ':', '\\', '*', '.', '*', 0};
  FindRecord rec{};
  int r = fs_find_first(pattern, kAttrVolume, &rec);
  // No label is a success, but `out` is not written, so the caller has to preset it.
  if (r == 2) return 0;
  if (r != 0) return 1;
  int j = 0;
  // The label comes back in 8.3 form, and dropping the dot joins it again: "BACKUP_D.ISK" becomes
  // "BACKUP_DISK".
  for (int i = 0; i < 13 && rec.name[i]; ++i)
    if (rec.name[i] != '.') out[j++] = rec.name[i];
  out[j] = 0;
  return 0;
}

int fs_get_current_dir(int i) {
  if (i < 0 || i >= 26) return 1;
  char* e = g_current_dirs.dir[i];
  // The entry is set to the root before the machine is asked, so it holds a valid path even when
  // the call returns 1.
  e[0] = '\\';
  e[1] = 0;
  Machine* m = machine();
  std::string cur;
  if (!m || i < 0 || i >= 26 || note(m->current_dir(i + 1, cur))) return 1;
  // Two bytes are reserved, for the leading backslash and the terminator.
  if (cur.size() > sizeof g_current_dirs.dir[0] - 2) return 1;
  std::memcpy(e + 1, cur.c_str(), cur.size() + 1);
  return 0;
}

void fs_now_fields(NowFields* out) {
  time_t t = time(nullptr);
  struct tm tm {};
  localtime_r(&t, &tm);
  out->hour = static_cast<uint16_t>(tm.tm_hour);
  out->minute = static_cast<uint16_t>(tm.tm_min);
  // DOS counts seconds in steps of two. A leap second, 60, is held at 59 so that the result stays
  // at most 29.
  out->second2 = static_cast<uint16_t>((tm.tm_sec > 59 ? 59 : tm.tm_sec) / 2);
  out->day = static_cast<uint16_t>(tm.tm_mday);
  out->month = static_cast<uint16_t>(tm.tm_mon + 1);
  // DOS years count from 1980: for 2024, tm_year is 124 and the result 44.
  out->year = static_cast<uint16_t>(tm.tm_year + 1900 - 1980);
}

namespace {
// DOS 36h for drive `letter`: false for no drive.
bool disk_free_of(char letter, DiskFree& f) {
  unsigned char c = static_cast<unsigned char>(letter);
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
  Machine* m = machine();
  // The letter and the machine are tested before the query is made; `f` is meaningful only when
  // the result is true. Drive A is number 1.
  return c >= 'A' && c <= 'Z' && m && note(m->disk_free(c - 'A' + 1, f)) == 0;
}
}  // namespace

int fs_free_room(char letter, uint32_t* free_bytes, uint32_t* unit) {
  *free_bytes = 0;
  *unit = 0;
  DiskFree f;
  // Both outputs are still zero when this returns 1.
  if (!disk_free_of(letter, f)) return 1;
  const uint32_t cluster = static_cast<uint32_t>(f.sectors_per_cluster) * f.bytes_per_sector;
  *free_bytes = cluster * f.free_clusters;
  *unit = std::max(cluster, f.block_bytes);
  return 0;
}

// Has no result of its own: a failure shows as 0xFFFF in sectors_per_cluster, the DOS sign for an
// invalid drive, with the other fields zero. Check it before multiplying, as fs_free_bytes() does.
void fs_disk_space(int n, DiskSpace* out) {
  Machine* m = machine();
  DiskFree f;
  if (!m || note(m->disk_free(n, f))) {
    out->free_clusters = out->total_clusters = out->bytes_per_sector = 0;
    out->sectors_per_cluster = 0xFFFF;
    return;
  }
  out->free_clusters = f.free_clusters;
  out->total_clusters = f.total_clusters;
  out->bytes_per_sector = f.bytes_per_sector;
  out->sectors_per_cluster = f.sectors_per_cluster;
}

int fs_free_bytes(char letter, uint32_t* out) {
  unsigned char c = static_cast<unsigned char>(letter);
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
  *out = 0;
  if (c < 'A' || c > 'Z') return 1;
  DiskSpace s;
  fs_disk_space(c - 'A' + 1, &s);
  if (s.sectors_per_cluster == 0xFFFF) return 1;
  *out = static_cast<uint32_t>(s.sectors_per_cluster) * s.bytes_per_sector * s.free_clusters;
  return 0;
}

// Major version in the low byte and minor in the high byte, the order DOS returns them in: 5.0 is
// the value 5.
uint16_t fs_dos_version() { return 5 | (0 << 8); }

// Each slot is reset before the machine is looked at, so without a machine the tables end up empty
// rather than stale. Flag 1 marks a drive that exists and is what the file-selection box lists by;
// flag 2 is added for drives other than floppies.
void scan_drives() {
  Machine* m = machine();
  for (int i = 0; i < 26; ++i) {
    g_drives.drive_flags[i] = 0;
    g_drives.floppy_kind[i] = 0;
    g_current_dirs.dir[i][0] = 0;
    if (!m) continue;
    // An alias keeps its flags at 0, so it is not listed as a drive, but its kind of 5 still
    // counts in any_floppy().
    if (m->is_alias(i)) {
      // Only another name of a physical drive: not a drive of its own.
      g_drives.floppy_kind[i] = 5;
      continue;
    }
    Drive* d = m->drive(i);
    if (!d) continue;
    g_drives.drive_flags[i] = 1;
    const DriveSpec* s = m->drive_spec(static_cast<char>('A' + i));
    if (s && s->kind == "floppy") {
      const std::string& t = s->floppy_type;
      // Types other than the three named ones get 4, so a floppy never ends up with 0, which means
      // no floppy.
      g_drives.floppy_kind[i] = t == "360" ? 1 : t == "1200" ? 2 : t == "720" ? 3 : 4;
      // A floppy unit reports its change line.
    } else {
      // A fixed or network drive has no change line.
      g_drives.drive_flags[i] |= 2;
    }
  }
}

// Shows message 3536 itself before returning 0, so the caller need not report it again.
int any_floppy() {
  for (int i = 0; i < 26; ++i)
    if (g_drives.floppy_kind[i] != 0) return 1;
  show_error(3536);
  return 0;
}

}  // namespace kv
