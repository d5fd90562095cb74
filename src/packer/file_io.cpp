/*
 * Connects the packer to the file system: it compresses and expands single files and supplies
 * file-backed part targets, part sources, contents, scratch files and unpacking targets. Calls
 * return 0 or a message number, and a handle_ of -1 means that nothing is open, which makes
 * repeated closing harmless. Sinks and sources handed out belong to the object that made them and
 * end when it closes or reopens its file. An unpacking target goes through create(), writing and
 * complete(), and an existing file is replaced only in that last step.
 */
#include "packer/file_io.h"

#include <chrono>
#include <climits>
#include <cstdio>

#include "packer/lzhuf.h"
#include "panes/dir_entry.h"
#include "services/fs.h"

namespace kv::packer {

namespace {
constexpr int kMsgOpenRead = 2017, kMsgRead = 2018, kMsgClose = 2020, kMsgCreate = 2022,
              kMsgWrite = 2023, kMsgTime = 2024, kMsgAttr = 2013, kMsgCancel = 3670;

// Adapts the hooks to the plain function and context pointer that Progress takes. Hooks and name
// are borrowed and must outlive the coding run. Text beyond 63 characters is cut, and either hook
// may be null; without a cancelled hook the run goes on.
struct LineProgress {
  const ProgressHooks* hooks;
  const char* name;
  const char* arrows;
  static bool fn(void* ctx, uint64_t count) {
    auto* p = static_cast<LineProgress*>(ctx);
    if (p->hooks->line) {
      char text[64];
      std::snprintf(text, sizeof text, "%s %s %lu", p->name, p->arrows, static_cast<unsigned long>(count));
      p->hooks->line(p->hooks->ctx, text);
    }
    return !(p->hooks->cancelled && p->hooks->cancelled(p->hooks->ctx));
  }
};

// Drops the directory and end-mark bits, so only the four plain file attributes reach the file
// system.
uint8_t dos_attributes(const ArchiveRecord& r) {
  return kv::dos_from_flags(uint8_t(r.attr & (kAttrArchive | kAttrHidden | kAttrReadOnly | kAttrSystem)), false);
}
}  // namespace

ArchiveStamp archive_stamp_now() {
  kv::NowFields now{};
  kv::fs_now_fields(&now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // The tick count is cut to 32 bits and so repeats after about 49.7 days; the date beside it
  // helps to tell such series apart.
  return ArchiveStamp{uint32_t(ms.count()), uint16_t(now.year + 1980), uint8_t(now.day), uint8_t(now.month)};
}

long FsSource::read(uint8_t* buf, std::size_t n) {
  // Caps one request at 128 MiB; a shorter read is within the contract of ByteSource.
  unsigned k = n > 0x8000000u ? 0x8000000u : unsigned(n);
  return kv::fs_read(handle_, buf, k);
}

bool FsSink::write(const uint8_t* buf, std::size_t n) {
  while (n) {
    unsigned k = n > 0x8000000u ? 0x8000000u : unsigned(n);
    // A short write counts as a failure and is not retried.
    if (kv::fs_write(handle_, buf, k) != long(k)) return false;
    buf += k;
    n -= k;
  }
  return true;
}

// The length stays 0 unless the whole run succeeds. On any failure after the destination was
// created, a cancel included, that file is deleted.
int compress_file(const uint8_t* data_file, const char* source, const char* destination,
                  const char* display_name, const ProgressHooks& hooks, uint32_t* length) {
  *length = 0;
  int in = kv::fs_open_read(source);
  if (in < 0) return kMsgOpenRead;
  int out = kv::fs_create(destination);
  if (out < 0) {
    kv::fs_close(in);
    return kMsgWrite;
  }
  FsSource src(in);
  FsSink sink(out);
  LineProgress lp{&hooks, display_name, ">>"};
  uint64_t len = 0;
  int rc = lzhuf_compress(data_file, src, sink, Progress{&LineProgress::fn, &lp}, &len);
  // The caller receives the length in 32 bits, so a longer result is refused instead of being cut.
  if (rc == 0 && len > UINT32_MAX) rc = kMsgWrite;
  kv::fs_close(in);
  // Both files are closed before the delete below, and a close error does not hide an earlier one.
  if (kv::fs_close(out) != 0 && rc == 0) rc = kMsgClose;
  if (rc) {
    kv::fs_delete(destination);
    return rc;
  }
  *length = uint32_t(len);
  return 0;
}

// *created tells the caller whether an output file was made at all. If expanding fails, the
// target's destructor removes a temporary file and leaves the old destination alone, but a partial
// file made directly under the destination name stays there.
int expand_file(const uint8_t* data_file, const char* source, const char* destination, uint32_t size,
                const ArchiveRecord& record, const char* display_name, const ProgressHooks& hooks,
                bool* created) {
  *created = false;
  int in = kv::fs_open_read(source);
  if (in < 0) return kMsgOpenRead;
  FsTarget target(destination, record);
  ByteSink* sink = nullptr;
  int rc = target.create(&sink);
  if (rc) {
    kv::fs_close(in);
    return kMsgWrite;
  }
  *created = true;
  FsSource src(in);
  LineProgress lp{&hooks, display_name, "<<"};
  rc = lzhuf_expand(data_file, src, *sink, size, Progress{&LineProgress::fn, &lp});
  kv::fs_close(in);
  // Time and attributes are set only after the last byte, since further writing would change the
  // time again.
  if (rc == 0) rc = target.complete(record);
  return rc;
}

// ---------------------------------------------------------------------------------------

std::string DirPartTarget::part_path(uint32_t n) const {
  return dir_ + "\\" + part_file_name(prefix_, n);
}

int DirPartTarget::open_part(uint32_t n) {
  std::string path = part_path(n);
  // The hook hears the name before the file is created, so it is told even of a part that then
  // fails to open.
  if (on_open) on_open(ctx, part_file_name(prefix_, n).c_str());
  handle_ = kv::fs_create(path.c_str());
  if (handle_ < 0) return kMsgCreate;
  kv::dos::FileId id;
  // Remembers the file by identity, so that is_part() recognises it under any spelling of its
  // path. A failure here does not fail the part.
  if (kv::fs_identity(path.c_str(), &id) == 0) made_.push_back(id);
  return 0;
}

int DirPartTarget::write_part(const uint8_t* data, std::size_t n) {
  FsSink s(handle_);
  return s.write(data, n) ? 0 : kMsgWrite;
}

int DirPartTarget::close_part() {
  if (handle_ < 0) return 0;
  int rc = kv::fs_close(handle_);
  handle_ = -1;
  return rc ? kMsgClose : 0;
}

// Tells whether a path is a part of this run, first by the identity of the parts already made,
// then by name and directory. A path whose identity cannot be read is not a part.
bool DirPartTarget::is_part(const char* path) const {
  kv::dos::FileId id;
  if (kv::fs_identity(path, &id) != 0) return false;
  for (const auto& m : made_)
    if (m == id) return true;
  // A file of this series' name pattern in the parts' directory is or will be replaced by
  // a part of this run (possibly while it is being read).
  std::string p = path;
  std::size_t cut = p.find_last_of("\\:");
  if (cut == std::string::npos) return false;
  std::string name = p.substr(cut + 1), dir = p.substr(0, cut);
  // For "C:\ABCD0001.KVC" the cut leaves "C:", which would mean the current directory of that
  // drive; the backslash makes it the root.
  if (dir.size() == 2 && dir[1] == ':') dir += "\\";
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  // Four characters of prefix, four of part number and ".KVC" make 12. The name was upper-cased
  // above because the comparison is exact.
  if (name.size() != 12 || name.compare(0, 4, prefix_) != 0 || name.compare(8, 4, ".KVC") != 0) return false;
  for (int i = 4; i < 8; ++i)
    if (!((name[std::size_t(i)] >= '0' && name[std::size_t(i)] <= '9') ||
          (name[std::size_t(i)] >= 'A' && name[std::size_t(i)] <= 'Z')))
      return false;
  kv::dos::FileId a, b;
  // The directories are compared by identity too, so a relative or differently spelled path still
  // matches.
  return kv::fs_identity(dir.c_str(), &a) == 0 && kv::fs_identity(dir_.c_str(), &b) == 0 && a == b;
}

int DirPartSource::open_part(uint32_t n) {
  // Only one part is open at a time; a failure to close the previous one is not reported here.
  close_part();
  std::string path = dir_ + "\\" + part_file_name(prefix_, n);
  handle_ = kv::fs_open_read(path.c_str());
  return handle_ < 0 ? kMsgOpenRead : 0;
}

long DirPartSource::read_part(uint8_t* buf, std::size_t n) {
  if (handle_ < 0) return -1;
  return kv::fs_read(handle_, buf, unsigned(n));
}

int DirPartSource::close_part() {
  if (handle_ < 0) return 0;
  int rc = kv::fs_close(handle_);
  handle_ = -1;
  return rc ? kMsgClose : 0;
}

int FsContent::open(ByteSource** src) {
  // Opening again starts from the beginning of the file and ends the source handed out before.
  close();
  handle_ = kv::fs_open_read(path_.c_str());
  if (handle_ < 0) return kMsgOpenRead;
  src_.reset(new FsSource(handle_));
  *src = src_.get();
  return 0;
}

void FsContent::close() {
  if (handle_ >= 0) kv::fs_close(handle_);
  handle_ = -1;
  src_.reset();
}

// The order of use is create(), write, close_write(), open_read() and finally remove(). A second
// create() first deletes the earlier scratch file.
int FsScratch::create(ByteSink** sink) {
  remove();
  char buf[260];
  if (kv::make_temp_name(buf) != 0) return kMsgCreate;
  // Kept before the file is created, so that remove() knows the name even if creating fails.
  path_ = buf;
  handle_ = kv::fs_create(path_.c_str());
  if (handle_ < 0) return kMsgCreate;
  sink_.reset(new FsSink(handle_));
  *sink = sink_.get();
  return 0;
}

int FsScratch::close_write() {
  if (handle_ < 0) return 0;
  int rc = kv::fs_close(handle_);
  handle_ = -1;
  sink_.reset();
  return rc ? kMsgClose : 0;
}

int FsScratch::open_read(ByteSource** src) {
  // Also closes a handle left from an earlier open_read(), so the file can be read repeatedly from
  // its start.
  if (handle_ >= 0) close_write();
  handle_ = kv::fs_open_read(path_.c_str());
  if (handle_ < 0) return kMsgOpenRead;
  src_.reset(new FsSource(handle_));
  *src = src_.get();
  return 0;
}

void FsScratch::remove() {
  // Closed before the delete, because an open file can block its own deletion on Windows.
  if (handle_ >= 0) kv::fs_close(handle_);
  handle_ = -1;
  sink_.reset();
  src_.reset();
  if (!path_.empty()) kv::fs_delete(path_.c_str());
  path_.clear();
}

// The file is made without the read-only attribute; complete() adds it at the end if the record
// has it.
FsTarget::FsTarget(std::string path, const ArchiveRecord& record, Existing existing)
    : path_(std::move(path)),
      made_attr_(uint8_t(dos_attributes(record) & ~kv::dos::kAttrReadOnly)),
      existing_(existing) {}

FsTarget::~FsTarget() {
  if (handle_ >= 0) kv::fs_close(handle_);
  // temp_ is still set only when the replacement did not happen, so the file at path_ is not
  // touched here.
  if (!temp_.empty()) kv::fs_delete_forced(temp_.c_str(), true);  // never left behind
}

namespace {
// A new empty file "KV_xxxxx.TMP" beside `path`, made with `attr`: its handle or -1, its
// name in tmp.
int create_beside(const std::string& path, uint8_t attr, std::string& tmp) {
  std::size_t cut = path.find_last_of("\\:");
  // The separator stays in dir. A path without one gives an empty dir, and the file goes into the
  // current directory.
  std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  static unsigned counter = 0;
  for (int tries = 0; tries < 64; ++tries) {
    char name[16];
    // The counter lives on between calls. The factor is odd, so the 20-bit value does not repeat
    // within 2^20 steps; the first names are KV_0000B.TMP and KV_0BC9A.TMP.
    std::snprintf(name, sizeof name, "KV_%05X.TMP", (counter++ * 48271u + 11u) & 0xFFFFF);
    tmp = dir + name;
    // Any failure moves on to the next name, not just a name already taken, so a directory that
    // cannot be written costs all 64 tries.
    int h = kv::fs_create_new_with(tmp.c_str(), attr);
    if (h != -1) return h;
  }
  tmp.clear();
  return -1;
}
}  // namespace

int FsTarget::create(ByteSink** sink) {
  // The file system is asked only if the caller did not already say whether the file exists.
  if (existing_ == Existing::Unknown) existing_ = kv::fs_exists(path_.c_str()) == 0 ? Existing::Yes : Existing::No;
  if (existing_ == Existing::Yes) {
    // Writing beside the existing file keeps its content intact until complete() swaps the new one
    // in.
    handle_ = create_beside(path_, made_attr_, temp_);
  } else {
    handle_ = kv::fs_create_with(path_.c_str(), made_attr_);
  }
  if (handle_ < 0) return kMsgCreate;
  sink_.reset(new FsSink(handle_));
  *sink = sink_.get();
  return 0;
}

// Sets time and attributes, closes the file and moves a temporary one into place. The first error
// is kept, but the handle is closed in any case.
int FsTarget::complete(const ArchiveRecord& record) {
  uint16_t t, d;
  unpack_stamp(record.stamp, &t, &d);
  int rc = 0;
  if (kv::fs_set_file_time(handle_, t, d) != 0) rc = kMsgTime;
  // A written file keeps what it was made with and gains the archive bit: only other
  // attributes need setting, on the open file where its drive can.
  const uint8_t attr = dos_attributes(record);
  // A hidden record with the archive bit needs no call, since writing added that bit to a file
  // made hidden. A record without the archive bit, or with read-only, does need one.
  const bool as_made = attr == uint8_t(made_attr_ | kv::dos::kAttrArchive) && !(attr & kv::dos::kAttrReadOnly);
  bool by_path = false;
  if (!as_made) {
    int a = kv::fs_set_open_attributes(handle_, attr);
    // A result of 1 puts the change off until the file is closed, when it is made by name.
    if (a == 1) by_path = true;
    else if (a != 0 && rc == 0) rc = kMsgAttr;
  }
  if (kv::fs_close(handle_) != 0 && rc == 0) rc = kMsgClose;
  handle_ = -1;
  sink_.reset();
  const std::string& made = temp_.empty() ? path_ : temp_;
  if (rc == 0 && by_path && kv::fs_set_attributes(made.c_str(), attr) != 0) rc = kMsgAttr;
  if (rc == 0 && !temp_.empty()) {
    // If this fails, temp_ keeps its name, so discard() or the destructor can still delete the
    // temporary file.
    if (kv::fs_replace(temp_.c_str(), path_.c_str()) != 0) rc = kMsgCreate;
    else temp_.clear();
  }
  return rc;
}

int FsTarget::discard() {
  if (handle_ >= 0) kv::fs_close(handle_);
  handle_ = -1;
  sink_.reset();
  // With a temporary file pending, the old file survives. Otherwise the file at path_ is deleted,
  // even after a successful complete().
  const std::string& made = temp_.empty() ? path_ : temp_;
  int rc = kv::fs_delete_forced(made.c_str(), true) == 0 ? 0 : 2015;
  temp_.clear();
  return rc;
}

}  // namespace kv::packer
