#include "platform/dos/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host_dir_handles.h"
#include "platform/dos/host_names.h"
#include "platform/dos/host_read.h"
#include "platform/dos/lookup_scope.h"

namespace kv::dos {
namespace {

// Host files of 4 GiB and more are handled whole, up to what the records carry.
constexpr uint64_t kMaxSize = kMaxHostFileSize;
// Sources from this size on are copied with their holes kept.
constexpr uint64_t kHoleCheckMin = 1u << 20;

int map_errno(int e, int fallback = kErrAccessDenied) {
  switch (e) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES: case EPERM: case EEXIST: case ENOTEMPTY: case EISDIR: case EBUSY:
    case ELOOP:
      return kErrAccessDenied;
    case EROFS: return kErrWriteProtect;
    case EMFILE: case ENFILE: return kErrTooManyOpen;
    case ENOSPC: case EDQUOT: return kErrDiskFull;
    case EXDEV: return kErrNotSameDevice;
    case EIO: return kErrGeneralFailure;
    case ENOMEM: return kErrNoMemory;
    default: return fallback;
  }
}

std::vector<std::string> split_dos(const std::string& p) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < p.size()) {
    if (p[i] == '\\') { ++i; continue; }
    size_t j = p.find('\\', i);
    if (j == std::string::npos) j = p.size();
    out.push_back(p.substr(i, j - i));
    i = j;
  }
  return out;
}

// The DOS bits kept in user.DOSATTRIB, as the text "0x.." (the form Samba reads too; a
// Samba-written value starts with the same text).
// An entry the value is read from or written to: an open descriptor of it when there is
// one, else its path (a link itself, never what it points to).
struct XattrOf {
  int fd = -1;
  const std::string* path = nullptr;
};
XattrOf xattr_of(const std::string& path, int fd = -1) { return XattrOf{fd, &path}; }

// `err` learns the errno of a failed read (ENODATA: the entry carries no value).
bool read_xattr(XattrOf e, uint8_t& bits, int* err = nullptr) {
  char buf[64];
  ssize_t n = e.fd >= 0 ? fgetxattr(e.fd, kDosAttribXattr, buf, sizeof buf - 1)
                        : lgetxattr(e.path->c_str(), kDosAttribXattr, buf, sizeof buf - 1);
  if (err) *err = n < 0 ? errno : 0;
  if (n <= 2) return false;
  buf[n] = 0;
  if (buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(buf + 2, &end, 16);
  if (end == buf + 2) return false;
  bits = static_cast<uint8_t>(v & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
  return true;
}

// True when the value was written; a failed write leaves no value behind.
bool remove_xattr(XattrOf e) {
  return (e.fd >= 0 ? fremovexattr(e.fd, kDosAttribXattr) : lremovexattr(e.path->c_str(), kDosAttribXattr)) == 0;
}

bool write_xattr(XattrOf e, uint8_t bits, bool had) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", bits);
  const size_t n = std::strlen(buf) + 1;
  if ((e.fd >= 0 ? fsetxattr(e.fd, kDosAttribXattr, buf, n, 0)
                 : lsetxattr(e.path->c_str(), kDosAttribXattr, buf, n, 0)) == 0)
    return true;
  if (had) remove_xattr(e);
  return false;
}

// The process's umask, read without changing it (umask(2) can only set it).
mode_t process_umask() {
  FILE* f = std::fopen("/proc/self/status", "re");
  mode_t m = 022;
  bool found = false;
  if (f) {
    char line[128];
    unsigned v = 0;
    while (!found && std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &v) == 1) found = true;
    std::fclose(f);
    if (found) m = static_cast<mode_t>(v);
  }
  if (!found) {
    m = umask(022);
    umask(m);
  }
  return m & 0777;
}

struct DirCache {
  HostNameTable names;
  bool scanned = false;
  bool stale = false;        // changed here without its new time read: read again at the next look
  uint64_t checked_in = 0;   // the lookup scope of the last look at the directory
  uint64_t used = 0;         // when the table was last asked for (the drive's count)
  struct timespec mtim {};
  dev_t dev = 0;
  ino_t ino = 0;
};

struct OpenFile {
  int fd = -1;
  std::string host;
  bool wrote = false;
  bool time_set = false;
  uint16_t time = 0, date = 0;
  time_t stamp = 0;              // the host time of `time`/`date`
  uint64_t writes_at_stamp = 0;  // the drive's write count when the time was set
  uint64_t size = 0;             // at the open
  bool read_only = false;        // opened for reading only: `size` is what must come
  bool at_start = true;          // no read, write, seek or copy yet: the position is 0
  // The handle's position, and where the descriptor's offset is: a seek only moves `pos`,
  // the offset follows at the next transfer (a seek that changes nothing costs nothing).
  uint64_t pos = 0, kpos = 0;
  bool nonblock = false;  // opened with O_NONBLOCK, still set
  // For a file this drive just made: whether it carries the attribute value, and which.
  bool xattr_known = false;
  bool xattr_had = false;
  uint8_t xattr_bits = 0;
};

// Where a DOS path lands on the host.
struct Place {
  std::string dir;        // host directory holding the entry ("" for the root itself)
  std::string leaf_dos;   // DOS name of the entry
  std::string leaf_host;  // host name (bound, or the one a new entry would get)
  std::string path;       // dir + "/" + leaf_host (the root: the root)
  bool root = false;
  bool exists = false;
  struct stat st {};
  std::string dir_key;     // DOS path of `dir` below the root ("" for the root)
  bool dir_known = false;  // the identity of `dir` below, when it is not the drive's root
  dev_t dir_dev = 0;
  ino_t dir_ino = 0;
  // The entry for the *at calls: a descriptor of `dir` and the host name, or AT_FDCWD and
  // `path` (the root's entries, or when no descriptor could be had).
  int dfd = AT_FDCWD;
  std::string at;
  // For the calls that take a path only: one that goes through `dfd`.
  std::string via() const { return path_via(dfd, at, path); }
};

class HostDrive final : public Drive {
 public:
  HostDrive(std::string root, const HostDriveOptions& opt)
      : root_(std::move(root)), opt_(opt), new_file_mode_(opt.file_mode & 07777 & ~process_umask()) {}
  ~HostDrive() override {
    for (auto& f : files_)
      if (f.fd >= 0) ::close(f.fd);
  }

  DriveKind kind() const override { return DriveKind::Host; }

  int list(const std::string& dir, std::vector<DirItem>& out) override {
    out.clear();
    Place p;
    int r = locate(dir, p);
    if (r) return r == kErrFileNotFound ? kErrPathNotFound : r;
    if (!p.root && !S_ISDIR(p.st.st_mode)) return kErrPathNotFound;
    DirCache* c = nullptr;
    std::vector<std::string> names;  // sorted
    DIR* d = nullptr;  // the directory read, kept for the looks at its entries
    // The listed directory is the one found (not a link put in its place since).
    const int self = p.root ? -1 : handles_.get(p.path, p.st.st_dev, p.st.st_ino);
    r = cache(p.path, true, c, p.root ? nullptr : &p.st, false, &names, &d, self);
    if (r) return r;
    if (!d) return kErrPathNotFound;
    const int dfd = dirfd(d);
    out.reserve(names.size() + 2);
    if (!p.root) {
      DirItem dot;
      fill_item(p.path, ".", p.st, dot);
      out.push_back(dot);
      struct stat pst {};
      if ((p.dfd != AT_FDCWD ? fstat(p.dfd, &pst) : lstat(p.dir.c_str(), &pst)) != 0) pst = p.st;
      DirItem dotdot;
      fill_item(p.dir, "..", pst, dotdot);
      out.push_back(dotdot);
    }
    for (const std::string& h : names) {
      const std::string* dn = c->names.dos_of(h);
      if (!dn) continue;
      struct stat st {};
      if (fstatat(dfd, h.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
      DirItem it;
      // The value is read by the path from the top: through /proc/self/fd it takes twice as
      // long, and a link put on the way since the look at the directory shows no more than
      // another entry's attribute bits.
      fill_item(p.path + "/" + h, *dn, st, it, c->names.memo_of(h), dfd, h);
      out.push_back(std::move(it));
    }
    closedir(d);
    return kOk;
  }

  int stat(const std::string& path, DirItem& out) override {
    Place p;
    int r = locate(path, p);
    if (r) return r;
    if (p.root) {
      out = DirItem{};
      out.name.assign(1, '\\');
      out.attr = kAttrDirectory;
      to_dos_time(p.st.st_mtime, out.time, out.date);
      out.id = FileId{static_cast<uint64_t>(p.st.st_dev), static_cast<uint64_t>(p.st.st_ino)};
      return kOk;
    }
    if (!S_ISREG(p.st.st_mode) && !S_ISDIR(p.st.st_mode) && !S_ISLNK(p.st.st_mode))
      return kErrFileNotFound;
    fill_item(p.via(), p.leaf_dos, p.st, out, nullptr, p.dfd, p.at);
    return kOk;
  }

  int open(const std::string& path, OpenMode mode, int& fh) override {
    return open_as(path, mode, kReadPlain, fh);
  }

  int open_read(const std::string& path, unsigned how, int& fh) override {
    return open_as(path, OpenMode::Read, how, fh);
  }

  int open_as(const std::string& path, OpenMode mode, unsigned how, int& fh) {
    // The file just asked about (is it a link?) is read next: its host file is opened at
    // once, and taken when it is still the same file.
    if (mode == OpenMode::Read && !last_plain_.dos.empty() && last_plain_.dos == path) {
      LastPlain lp = std::move(last_plain_);
      last_plain_ = LastPlain{};
      int dfd = AT_FDCWD;
      if (plain_dir_holds(lp, dfd) &&
          open_fd(dfd, dfd == AT_FDCWD ? lp.host : lp.leaf, lp.host, O_RDONLY, fh, &lp, how) == kOk)
        return kOk;
    }
    Place p;
    int r = locate(path, p);
    if (r) return r;
    if (p.root || S_ISDIR(p.st.st_mode)) return kErrAccessDenied;
    int flags = O_RDONLY;
    if (mode != OpenMode::Read) {
      if (opt_.read_only) return kErrWriteProtect;
      // Writing through a link would reach a file outside the drive's tree.
      if (S_ISLNK(p.st.st_mode)) return kErrAccessDenied;
      if (read_only(p, p.st)) return kErrAccessDenied;
      flags = mode == OpenMode::Write ? O_WRONLY : O_RDWR;
    }
    return open_fd(p.dfd, p.at, p.path, flags, fh, nullptr, how);
  }

  int create(const std::string& path, uint8_t attr, bool exclusive, int& fh) override {
    if (opt_.read_only) return kErrWriteProtect;
    if (attr & kAttrVolume) return kErrAccessDenied;  // a host directory keeps no label
    Place p;
    int r = locate(path, p, true, exclusive);
    if (r) return r;
    if (p.root) return kErrAccessDenied;
    if (p.exists) {
      if (exclusive) return kErrFileExists;
      if (S_ISDIR(p.st.st_mode)) return kErrAccessDenied;
      if (S_ISLNK(p.st.st_mode)) {
        // The link is the file DOS sees: a new file takes its place, the target stays.
        if (unlinkat(p.dfd, p.at.c_str(), 0) != 0) return map_errno(errno);
        p.exists = false;
      } else if (!S_ISREG(p.st.st_mode)) {
        return kErrAccessDenied;
      } else if (read_only(p, p.st)) {
        return kErrAccessDenied;
      }
    }
    int fd;
    const bool fresh = !p.exists;
    if (!fresh) {
      forget_attr_state(p.path);
      note_cut(p.path, 0);
      fd = ::openat(p.dfd, p.at.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } else {
      fd = ::openat(p.dfd, p.at.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, opt_.file_mode);
      // A host entry of that name made since the last look.
      if (fd < 0 && errno == EEXIST && exclusive) return kErrFileExists;
    }
    if (fd < 0) return map_errno(errno);
    struct stat st {};
    if (fresh && !(attr & kAttrReadOnly) && (new_file_mode_ & S_IWUSR)) {
      // Made here with O_EXCL: a regular file of the mode new files get, writable by its
      // owner, so no mode change follows and its own stat data are not needed.
      st.st_mode = S_IFREG | new_file_mode_;
    } else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return kErrAccessDenied;
    }
    // O_NONBLOCK is the only status flag set here; F_SETFL leaves the access mode alone.
    if (!fresh) fcntl(fd, F_SETFL, 0);
    note_new_name(p);
    // A file made here (exclusively) starts without the attribute value.
    AttrState state;
    apply_attr(p, st, attr, fd, fresh, &state);
    fh = add_file(fd, p.path);
    files_[fh].wrote = true;
    ++writes_;
    if (state.known) {
      files_[fh].xattr_known = true;
      files_[fh].xattr_had = state.had;
      files_[fh].xattr_bits = state.bits;
    }
    return kOk;
  }

  int read(int fh, void* buf, size_t n, size_t& got) override {
    got = 0;
    OpenFile* f = file(fh);
    if (!f) return kErrInvalidHandle;
    f->at_start = false;
    if (!sync_pos(*f)) return kErrSeek;
    char* b = static_cast<char*>(buf);
    while (got < n) {
      ssize_t k = ::read(f->fd, b + got, n - got);
      if (k < 0) {
        if (errno == EINTR || (errno == EAGAIN && block(*f))) continue;
        return errno == EBADF ? kErrAccessDenied : kErrReadFault;
      }
      if (k == 0) return ended_early(*f) ? kErrReadFault : kOk;
      got += static_cast<size_t>(k);
      moved(*f, static_cast<uint64_t>(k));
    }
    return kOk;
  }

  int write(int fh, const void* buf, size_t n, size_t& put) override {
    put = 0;
    OpenFile* f = file(fh);
    if (!f) return kErrInvalidHandle;
    f->at_start = false;
    if (!sync_pos(*f)) return kErrSeek;
    const off_t pos = static_cast<off_t>(f->pos);
    if (n == 0) {
      // DOS: a write of 0 bytes sets the size to the current position.
      if (ftruncate(f->fd, pos) != 0) return map_errno(errno, kErrWriteFault);
      note_cut(f->host, static_cast<uint64_t>(pos));
      f->wrote = true;
      ++writes_;
      return kOk;
    }
    // A file cannot grow past what the size fields of the records hold.
    if (static_cast<uint64_t>(pos) >= kMaxSize) return kOk;
    if (static_cast<uint64_t>(pos) + n > kMaxSize) n = kMaxSize - static_cast<uint64_t>(pos);
    const char* b = static_cast<const char*>(buf);
    while (put < n) {
      ssize_t k = ::write(f->fd, b + put, n - put);
      if (k < 0) {
        if (errno == EINTR || (errno == EAGAIN && block(*f))) continue;
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;  // short write
        if (put) break;
        return errno == EBADF ? kErrAccessDenied : kErrWriteFault;
      }
      if (k == 0) break;
      put += static_cast<size_t>(k);
      moved(*f, static_cast<uint64_t>(k));
      f->wrote = true;
      ++writes_;
    }
    return kOk;
  }

  int seek(int fh, int64_t off, Whence whence, uint64_t& pos) override {
    OpenFile* f = file(fh);
    if (!f) return kErrInvalidHandle;
    const bool fresh = f->at_start;
    f->at_start = false;
    int64_t base = 0;
    if (whence == Whence::Cur) {
      base = static_cast<int64_t>(f->pos);
    } else if (whence == Whence::End) {
      // Right after the open of a file for reading, its end is the size the open found.
      if (!(fresh && f->read_only)) {
        off_t r = lseek(f->fd, static_cast<off_t>(off), SEEK_END);
        if (r < 0) return kErrSeek;
        f->pos = f->kpos = static_cast<uint64_t>(r);
        pos = f->pos;
        return kOk;
      }
      base = static_cast<int64_t>(f->size);
    }
    if ((off < 0 && (off == INT64_MIN || base < -off)) || (off > 0 && base > INT64_MAX - off)) return kErrSeek;
    f->pos = static_cast<uint64_t>(base + off);
    pos = f->pos;
    return kOk;
  }

  int close(int fh) override {
    OpenFile* f = file(fh);
    if (!f) return kErrInvalidHandle;
    int rc = kOk;
    // The time set on the handle wins over the writes made after it (a write through any
    // handle of this drive counts: it may be the same file).
    if (f->time_set && f->writes_at_stamp != writes_) {
      struct timespec ts[2] = {{0, UTIME_OMIT}, {f->stamp, 0}};
      futimens(f->fd, ts);
    }
    if (f->wrote) {
      // DOS marks a written file for the next backup.
      uint8_t bits = 0;
      const XattrOf self = xattr_of(f->host, f->fd);
      bool had = f->xattr_known ? f->xattr_had : read_xattr(self, bits);
      if (f->xattr_known) bits = f->xattr_bits;
      if (had && !(bits & kAttrArchive)) write_xattr(self, bits | kAttrArchive, true);
    }
    if (::close(f->fd) != 0 && errno != EINTR) rc = kErrWriteFault;
    f->fd = -1;
    f->host.clear();
    --open_count_;
    return rc;
  }

  int get_time(int fh, uint16_t& time, uint16_t& date) override {
    OpenFile* f = file(fh);
    if (!f) return kErrInvalidHandle;
    if (f->time_set) {
      time = f->time;
      date = f->date;
      return kOk;
    }
    struct stat st {};
    if (fstat(f->fd, &st) != 0) return kErrAccessDenied;
    to_dos_time(st.st_mtime, time, date);
    return kOk;
  }

  int set_time(int fh, uint16_t time, uint16_t date) override {
    OpenFile* f = file(fh);
    if (!f) return kErrInvalidHandle;
    if (opt_.read_only) return kErrWriteProtect;
    time_t t = host_time(time, date);
    if (t == -1) return kErrInvalidFunction;
    struct timespec ts[2] = {{0, UTIME_OMIT}, {t, 0}};
    if (futimens(f->fd, ts) != 0) return map_errno(errno);
    // Kept until the close, so that later writes do not stamp the file again.
    f->time_set = true;
    f->time = time;
    f->date = date;
    f->stamp = t;
    f->writes_at_stamp = writes_;
    return kOk;
  }

  int get_attr(const std::string& path, uint8_t& attr) override {
    Place p;
    int r = locate(path, p);
    if (r) return r;
    attr = p.root ? static_cast<uint8_t>(kAttrDirectory) : attr_of(p.via(), p.leaf_host, p.st);
    return kOk;
  }

  int set_attr(const std::string& path, uint8_t attr) override {
    if (opt_.read_only) return kErrWriteProtect;
    Place p;
    int r = locate(path, p);
    if (r) return r;
    if (p.root) return kErrAccessDenied;
    forget_attr_state(p.path);
    return apply_attr(p, p.st, attr, -1);
  }

  int remove(const std::string& path) override {
    if (opt_.read_only) return kErrWriteProtect;
    Place p;
    int r = locate(path, p);
    if (r) return r;
    if (p.root || S_ISDIR(p.st.st_mode)) return kErrAccessDenied;
    if (read_only(p, p.st)) return kErrAccessDenied;
    if (unlinkat(p.dfd, p.at.c_str(), 0) != 0) return map_errno(errno);
    forget_attr_state(p.path);
    note_gone(p);
    return kOk;
  }

  int make_dir(const std::string& path) override {
    if (opt_.read_only) return kErrWriteProtect;
    Place p;
    int r = locate(path, p, true);
    if (r) return r;
    if (p.root || p.exists) return kErrAccessDenied;
    if (mkdirat(p.dfd, p.at.c_str(), opt_.dir_mode) != 0) return map_errno(errno);
    note_new_name(p);
    return kOk;
  }

  int remove_dir(const std::string& path) override {
    if (opt_.read_only) return kErrWriteProtect;
    Place p;
    int r = locate(path, p);
    if (r) return r == kErrFileNotFound ? kErrPathNotFound : r;
    if (p.root) return kErrAccessDenied;
    if (!S_ISDIR(p.st.st_mode)) return kErrPathNotFound;
    if (unlinkat(p.dfd, p.at.c_str(), AT_REMOVEDIR) != 0) return map_errno(errno);
    note_gone(p);
    dirs_.erase(p.path);
    handles_.drop(p.path);
    places_.clear();
    return kOk;
  }

  int rename(const std::string& from, const std::string& to) override {
    return move(from, to, false);
  }

  int replace(const std::string& from, const std::string& to) override {
    return move(from, to, true);
  }

  uint64_t max_file_size() const override { return kMaxSize; }

  int disk_free(DiskFree& out) override {
    struct statvfs vs {};
    if (statvfs(root_.c_str(), &vs) != 0) return kErrInvalidDrive;
    uint64_t frsize = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    uint64_t total = static_cast<uint64_t>(vs.f_blocks) * frsize;
    uint64_t avail = static_cast<uint64_t>(vs.f_bavail) * frsize;
    // DOS figures: 512-byte sectors, at most 64 per cluster and 65535 clusters, so a big
    // host file system shows as DOS shows a big network drive (about 2 GB at most).
    out = DiskFree{};
    out.bytes_per_sector = 512;
    uint64_t spc = 1;
    while (spc < 64 && total / (512 * spc) > 65535) spc *= 2;
    uint64_t cl = 512 * spc;
    out.sectors_per_cluster = static_cast<uint16_t>(spc);
    out.total_clusters = static_cast<uint16_t>(std::min<uint64_t>(total / cl, 65535));
    out.free_clusters = static_cast<uint16_t>(
        std::min<uint64_t>(std::min<uint64_t>(avail / cl, 65535), out.total_clusters));
    out.media_id = 0xF8;
    return kOk;
  }

  int label(std::string& out) override {
    out.clear();
    return kOk;
  }

  std::string host_path(const std::string& dos_path) override {
    Place p;
    if (locate(dos_path, p, true)) return {};
    return p.path;
  }

  bool busy() const override { return open_count_ > 0; }

  int read_link(const std::string& path, std::string& target, FileId* reached) override {
    Place p;
    int r = locate(path, p);
    if (r) return r;
    if (!p.root && S_ISREG(p.st.st_mode)) remember_plain(path, p);
    if (p.root || !S_ISLNK(p.st.st_mode)) return kErrInvalidFunction;
    std::vector<char> buf(static_cast<size_t>(p.st.st_size > 0 ? p.st.st_size : 255) + 1);
    for (;;) {
      ssize_t n = readlinkat(p.dfd, p.at.c_str(), buf.data(), buf.size());
      if (n < 0) return map_errno(errno);
      if (static_cast<size_t>(n) < buf.size()) {
        target.assign(buf.data(), static_cast<size_t>(n));
        break;
      }
      buf.resize(buf.size() * 2);  // the link changed meanwhile: read it whole
    }
    if (reached) {
      struct stat t {};
      *reached = fstatat(p.dfd, p.at.c_str(), &t, 0) == 0
                     ? FileId{static_cast<uint64_t>(t.st_dev), static_cast<uint64_t>(t.st_ino)}
                     : FileId{};
    }
    return kOk;
  }

  int make_link(const std::string& path, const std::string& target, bool replace) override {
    if (opt_.read_only) return kErrWriteProtect;
    if (target.empty() || target.find('\0') != std::string::npos) return kErrAccessDenied;
    Place p;
    int r = locate(path, p, true);
    if (r) return r;
    if (p.root) return kErrAccessDenied;
    if (!p.exists) {
      if (symlinkat(target.c_str(), p.dfd, p.at.c_str()) != 0) return map_errno(errno);
      note_new_name(p);
      return kOk;
    }
    if (!replace || S_ISDIR(p.st.st_mode)) return kErrAccessDenied;
    if (read_only(p, p.st)) return kErrAccessDenied;
    // The new link is made under a fresh name beside the old entry and put in its place in
    // one rename, so the old entry stays until the new one exists.
    for (int attempt = 0; attempt < 64; ++attempt) {
      char tail[32];
      std::snprintf(tail, sizeof tail, ".kv_link_%06x", static_cast<unsigned>(std::rand()) & 0xFFFFFF);
      std::string tmp = p.dfd == AT_FDCWD ? p.dir + "/" + tail : std::string(tail);
      if (symlinkat(target.c_str(), p.dfd, tmp.c_str()) != 0) {
        if (errno == EEXIST) continue;
        return map_errno(errno);
      }
      if (renameat(p.dfd, tmp.c_str(), p.dfd, p.at.c_str()) != 0) {
        int e = errno;
        unlinkat(p.dfd, tmp.c_str(), 0);
        return map_errno(e);
      }
      note_new_name(p);
      return kOk;
    }
    return kErrCannotMake;
  }

  int stretch(int fh, uint64_t at, uint64_t& hole, uint64_t& data) override {
    OpenFile* f = file(fh);
    if (!f) return kErrInvalidHandle;
    if (at > kMaxSize) return kErrSeek;
    // The look moves the descriptor's offset; the handle's position stays where it was.
    const bool known = find_data(f->fd, static_cast<off_t>(at), hole, data);
    f->kpos = known ? at : UINT64_MAX;
    if (!known) {
      hole = 0;
      data = UINT64_MAX;
    }
    return kOk;
  }

  int copy_rest(int fh, Drive& dst, int dst_fh, uint64_t& copied) override {
    return copy_range(fh, dst, dst_fh, UINT64_MAX, copied);
  }

  int copy_part(int fh, Drive& dst, int dst_fh, uint64_t max, uint64_t& copied) override {
    return copy_range(fh, dst, dst_fh, max, copied);
  }

 private:
  // Up to `max` bytes from the position of `fh` into `dst_fh`, in the kernel. A large source
  // with holes (a sparse file) keeps them: a hole is passed over on both sides instead of
  // being copied as zeros, when nothing of the target lies beyond its position.
  int copy_range(int fh, Drive& dst, int dst_fh, uint64_t max, uint64_t& copied) {
    copied = 0;
    auto* other = dynamic_cast<HostDrive*>(&dst);
    OpenFile* a = file(fh);
    OpenFile* b = other ? other->file(dst_fh) : nullptr;
    if (!a || !b) return kErrInvalidFunction;
    if (!sync_pos(*a) || !sync_pos(*b)) return kErrInvalidFunction;
    const uint64_t src_start = a->pos, dst_start = b->pos;
    // Holes are looked for only in files of some size (a few calls more each).
    bool holes = false;
    if (a->size >= kHoleCheckMin) {
      struct stat ts {};
      holes = fstat(b->fd, &ts) == 0 && static_cast<uint64_t>(ts.st_size) <= dst_start;
    }
    a->at_start = b->at_start = false;
    // Read-ahead only pays for files of some size.
    if (a->size >= (1u << 20)) posix_fadvise(a->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    bool moved_data = false;  // the kernel copied bytes (not only holes passed over)
    uint64_t data_left = 0;   // bytes of data known to follow at the source position
    int rc = kOk;
    while (copied < max) {
      uint64_t room = kMaxSize - std::min<uint64_t>(kMaxSize, dst_start + copied);
      if (room == 0) {
        rc = kErrDiskFull;
        break;
      }
      if (holes && data_left == 0) {
        uint64_t hole = 0;
        if (!find_data(a->fd, static_cast<off_t>(a->pos), hole, data_left)) {
          holes = false;  // the file system cannot tell: everything is copied
          a->kpos = UINT64_MAX;
        }
        if (!sync_pos(*a)) {
          rc = kErrSeek;
          break;
        }
        if (hole > 0) {
          const uint64_t skip = std::min(hole, max - copied);
          a->pos += skip;
          b->pos += skip;
          copied += skip;
          if (!sync_pos(*a) || !sync_pos(*b)) {
            rc = kErrSeek;
            break;
          }
          continue;
        }
      }
      uint64_t want = std::min(room, max - copied);
      if (holes && data_left > 0) want = std::min(want, data_left);
      ssize_t k = copy_file_range(a->fd, nullptr, b->fd, nullptr, static_cast<size_t>(want), 0);
      if (k < 0) {
        if (errno == EINTR || (errno == EAGAIN && (block(*a) || block(*b)))) continue;
        if (!moved_data && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                            errno == EOPNOTSUPP || errno == EBADF)) {
          // No such path here: both positions go back where the caller left them.
          a->pos = src_start;
          b->pos = dst_start;
          copied = 0;
          return kErrInvalidFunction;
        }
        rc = map_errno(errno, kErrWriteFault);
        break;
      }
      if (k == 0) {
        if (ended_early(*a)) rc = kErrReadFault;
        break;
      }
      moved_data = true;
      copied += static_cast<uint64_t>(k);
      moved(*a, static_cast<uint64_t>(k));
      moved(*b, static_cast<uint64_t>(k));
      if (holes) data_left -= std::min<uint64_t>(data_left, static_cast<uint64_t>(k));
      b->wrote = true;
      ++other->writes_;
    }
    // A hole at the end of what moved: the target reaches its position all the same.
    if (holes && copied > 0) {
      struct stat ts {};
      const uint64_t end = dst_start + copied;
      if (fstat(b->fd, &ts) == 0 && static_cast<uint64_t>(ts.st_size) < end) {
        if (ftruncate(b->fd, static_cast<off_t>(end)) != 0 && rc == kOk) rc = map_errno(errno, kErrWriteFault);
        b->wrote = true;
        ++other->writes_;
      }
    }
    return rc;
  }

  // At `at` of `fd`: `hole` bytes of a hole first (0 when data start there), then `data`
  // bytes of data (0 at the end of the file). The descriptor's offset is left at `at`.
  // False when the file system cannot tell.
  static bool find_data(int fd, off_t at, uint64_t& hole, uint64_t& data) {
    hole = data = 0;
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (at >= st.st_size) return true;
    off_t d = lseek(fd, at, SEEK_DATA);
    if (d < 0) {
      if (errno != ENXIO) return false;
      d = st.st_size;  // only a hole follows
    }
    if (d > at) {
      hole = static_cast<uint64_t>(d - at);
    } else {
      off_t h = lseek(fd, at, SEEK_HOLE);
      if (h < 0) return false;
      data = static_cast<uint64_t>(std::max<off_t>(h, at + 1) - at);
    }
    return lseek(fd, at, SEEK_SET) >= 0;
  }

  // A file opened only for reading that ends before the size it had at the open was cut
  // short by someone else: what came is not the whole file.
  bool ended_early(const OpenFile& f) const {
    return f.read_only && f.pos < f.size;
  }

  // The descriptor's offset brought to the handle's position.
  static bool sync_pos(OpenFile& f) {
    if (f.pos == f.kpos) return true;
    if (lseek(f.fd, static_cast<off_t>(f.pos), SEEK_SET) < 0) return false;
    f.kpos = f.pos;
    return true;
  }
  static void moved(OpenFile& f, uint64_t n) {
    f.pos += n;
    f.kpos = f.pos;
  }
  // A transfer on a regular file answered "try again": the descriptor still had O_NONBLOCK
  // from its open (some file systems heed it). True when it was taken off.
  static bool block(OpenFile& f) {
    if (!f.nonblock) return false;
    f.nonblock = false;
    int fl = fcntl(f.fd, F_GETFL);
    return fl >= 0 && fcntl(f.fd, F_SETFL, fl & ~O_NONBLOCK) == 0;
  }

  std::string root_;
  HostDriveOptions opt_;
  DirHandles handles_;
  mode_t new_file_mode_;  // of a file made here, after the umask
  std::unordered_map<std::string, DirCache> dirs_;
  std::vector<OpenFile> files_;
  int open_count_ = 0;
  uint64_t writes_ = 0;  // writes through any handle of this drive

  // A copy of many files sets the same few times over and over; the local-time conversion
  // looks at the zone file each time, so the last one is kept for a second.
  struct LastTime {
    uint16_t time = 0, date = 0;
    time_t t = -1;
    struct timespec when {};
  };
  LastTime last_time_;

  time_t host_time(uint16_t time, uint16_t date) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    LastTime& l = last_time_;
    if (l.t != -1 && l.time == time && l.date == date && now.tv_sec - l.when.tv_sec < 1 &&
        now.tv_sec >= l.when.tv_sec)
      return l.t;
    time_t t = from_dos_time(time, date);
    l = LastTime{time, date, t, now};
    return t;
  }

  // The attribute value of `host` may change by a path: open handles read it again.
  void forget_attr_state(const std::string& host) {
    for (OpenFile& f : files_)
      if (f.fd >= 0 && f.xattr_known && f.host == host) f.xattr_known = false;
  }

  // The program itself cut `host` to `size`: its readers expect no more than that.
  void note_cut(const std::string& host, uint64_t size) {
    for (OpenFile& f : files_)
      if (f.fd >= 0 && f.read_only && f.host == host && f.size > size) f.size = size;
  }

  OpenFile* file(int fh) {
    if (fh < 0 || static_cast<size_t>(fh) >= files_.size() || files_[fh].fd < 0) return nullptr;
    return &files_[fh];
  }

  int add_file(int fd, const std::string& host) {
    size_t i = 0;
    while (i < files_.size() && files_[i].fd >= 0) ++i;
    if (i == files_.size()) files_.emplace_back();
    files_[i] = OpenFile{};
    files_[i].fd = fd;
    files_[i].host = host;
    ++open_count_;
    return static_cast<int>(i);
  }

  // A regular file found by locate and not a link: its DOS path, host path and identity,
  // and the identity of its directory.
  struct LastPlain {
    std::string dos, host, dir, dir_key, leaf;
    dev_t dev = 0, dir_dev = 0;
    ino_t ino = 0, dir_ino = 0;
  };
  LastPlain last_plain_;

  void remember_plain(const std::string& dos, const Place& p) {
    if (p.dir != root_ && !p.dir_known) return;
    last_plain_ = LastPlain{dos,         p.path,   p.dir,       p.dir_key, p.leaf_host,
                            p.st.st_dev, p.dir_dev, p.st.st_ino, p.dir_ino};
  }

  // The file's directory is still the one it was found in (not a link put in its place).
  // `dfd` learns a descriptor of it (AT_FDCWD for the root).
  bool plain_dir_holds(const LastPlain& lp, int& dfd) {
    dfd = AT_FDCWD;
    if (lp.dir == root_) return true;
    std::string host;
    struct stat ds {};
    bool trusted = false;
    if (!reach_known_dir(lp.dir_key, host, ds, &trusted) || host != lp.dir) return false;
    if (trusted) {
      const KnownStep& last = places_[lp.dir_key].chain.back();
      ds.st_dev = last.dev;
      ds.st_ino = last.ino;
    }
    if (ds.st_dev != lp.dir_dev || ds.st_ino != lp.dir_ino) return false;
    int fd = handles_.get(lp.dir, lp.dir_dev, lp.dir_ino);
    if (fd >= 0) dfd = fd;
    return true;
  }

  // The host file `at` in the directory of `dfd` (see Place); `path` is its path.
  // `expect`: the file must be that one (else kErrInvalidFunction, nothing opened).
  // `how`: kReadFromMedium, kReadKeepAccessTime (drive.h).
  int open_fd(int dfd, const std::string& at, const std::string& path, int flags, int& fh,
              const LastPlain* expect = nullptr, unsigned how = kReadPlain) {
    bool noatime = false;
    int fd = open_host_file_at(dfd, at.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, how,
                               noatime);
    if (fd < 0) return expect ? kErrInvalidFunction : map_errno(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (expect && (st.st_dev != expect->dev || st.st_ino != expect->ino))) {
      ::close(fd);
      return expect ? kErrInvalidFunction : kErrAccessDenied;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxSize) {
      ::close(fd);
      return kErrTooLarge;
    }
    (void)noatime;  // kept by the descriptor
    if (how & kReadFromMedium) drop_host_page_cache(fd);
    fh = add_file(fd, path);
    // O_NONBLOCK (against a FIFO put in the file's place) stays: a regular file's reads and
    // writes do not heed it, and a file system that does gets it taken off (see block()).
    files_[fh].nonblock = true;
    files_[fh].size = static_cast<uint64_t>(st.st_size);
    files_[fh].read_only = (flags & O_ACCMODE) == O_RDONLY;
    return kOk;
  }

  // The names of a host directory, read again when it changed since the last look (or
  // always with `force`).
  // `known`: the directory's stat data when the caller has just read them.
  // `listing`: receives the host names read (sorted); only with `force`.
  // `keep`: receives the directory read (with `force`), for looks at its entries.
  // `dir_fd`: a descriptor of `host_dir` (stays the caller's), -1 for none.
  // Inside a lookup scope a table checked earlier in the scope is taken as it is (`trusted`
  // says so for a table whose directory was reached by a way checked in the scope).
  int cache(const std::string& host_dir, bool force, DirCache*& out,
            const struct stat* known = nullptr, bool trusted = false,
            std::vector<std::string>* listing = nullptr, DIR** keep = nullptr, int dir_fd = -1) {
    const uint64_t scope = lookup_scope();
    if (!force) {
      auto it = dirs_.find(host_dir);
      if (it != dirs_.end() && it->second.scanned &&
          (trusted || (scope != 0 && it->second.checked_in == scope))) {
        out = &it->second;
        out->used = ++table_tick_;
        return kOk;
      }
    }
    struct stat st {};
    if (known) st = *known;
    else if ((dir_fd >= 0 ? fstat(dir_fd, &st) : ::stat(host_dir.c_str(), &st)) != 0)
      return map_errno(errno, kErrPathNotFound);
    auto found = dirs_.find(host_dir);
    if (found == dirs_.end()) {
      limit_dir_tables();
      found = dirs_.emplace(host_dir, DirCache{}).first;
    }
    DirCache& c = found->second;
    out = &c;
    c.used = ++table_tick_;
    if (!force && c.scanned && !c.stale && c.dev == st.st_dev && c.ino == st.st_ino &&
        c.mtim.tv_sec == st.st_mtim.tv_sec && c.mtim.tv_nsec == st.st_mtim.tv_nsec) {
      c.checked_in = scope;
      return kOk;
    }
    DIR* d = nullptr;
    if (dir_fd >= 0) {
      int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0 && !(d = fdopendir(fd))) ::close(fd);
    } else {
      d = opendir(host_dir.c_str());
    }
    if (!d) return map_errno(errno, kErrPathNotFound);
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      names.emplace_back(e->d_name);
    }
    if (keep)
      *keep = d;
    else
      closedir(d);
    std::sort(names.begin(), names.end());
    c.names.update(names);
    if (listing) *listing = std::move(names);
    c.scanned = true;
    c.stale = false;
    c.checked_in = scope;
    c.dev = st.st_dev;
    c.ino = st.st_ino;
    c.mtim = st.st_mtim;
    return kOk;
  }

  // Host name of a DOS name in a host directory; kErrFileNotFound when it has none.
  // `probe_exact` false: the caller makes the entry exclusively under the host name the
  // DOS name gives, so a host file of that very name needs no look here.
  // `trusted`: the listing read (or kept up to date) earlier in this lookup scope holds.
  // `dir_fd`: a descriptor of `host_dir`, or AT_FDCWD.
  int find_leaf(const std::string& host_dir, const std::string& dos, std::string& host,
                const struct stat* dir_st = nullptr, bool probe_exact = true,
                bool trusted = false, int dir_fd = AT_FDCWD) {
    DirCache* c = nullptr;
    const int fd = dir_fd == AT_FDCWD ? -1 : dir_fd;
    const uint64_t scope = lookup_scope();
    auto seen = dirs_.find(host_dir);
    // Inside a scope a table checked earlier in it holds: a host file made since is not
    // looked for.
    const bool held = scope != 0 && seen != dirs_.end() && seen->second.scanned &&
                      seen->second.checked_in == scope;
    int r = cache(host_dir, false, c, dir_st, trusted, nullptr, nullptr, fd);
    if (r) return r;
    if (const std::string* h = c->names.host_of(dos)) {
      host = *h;
      return kOk;
    }
    if (held) return kErrFileNotFound;
    // A host file made within the same clock tick as the last look leaves the directory's
    // time unchanged: look for the likely host names before saying "not found".
    std::string up = kv::cp::ansi_to_utf8(dos);
    std::string low = kv::cp::ansi_to_utf8(lower(dos));
    auto there = [&](const std::string& name) {
      struct stat st {};
      std::string at = fd >= 0 ? name : host_dir + "/" + name;
      return fstatat(dir_fd, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !c->names.dos_of(name);
    };
    bool unseen = (probe_exact && there(up)) || (low != up && there(low));
    if (unseen) {
      r = cache(host_dir, true, c, nullptr, false, nullptr, nullptr, fd);
      if (r) return r;
      if (const std::string* h = c->names.host_of(dos)) {
        host = *h;
        return kOk;
      }
    }
    return kErrFileNotFound;
  }

  static std::string lower(const std::string& s) {
    std::string out = s;
    for (char& ch : out) ch = static_cast<char>(kv::cp::ansi_lower(static_cast<unsigned char>(ch)));
    return out;
  }

  // Resolves a DOS path. With `for_new`, a missing last entry is not an error: the place
  // then holds the host name a new entry gets.
  // `exclusive`: for a new entry made with O_EXCL (see find_leaf).
  int locate(const std::string& dos_path, Place& p, bool for_new = false, bool exclusive = false) {
    std::vector<std::string> comps = split_dos(dos_path);
    if (comps.empty()) {
      p.root = true;
      p.path = root_;
      p.at = root_;
      if (::stat(root_.c_str(), &p.st) != 0) return kErrPathNotFound;
      p.exists = true;
      return kOk;
    }
    std::string dir = root_;
    // The stat data of `dir` once a component has been looked at (a directory reached
    // without a link: lstat and stat agree), so it is not read twice.
    struct stat dir_st {};
    bool have_dir_st = false;
    bool trusted_listing = false;  // the directory and its listing were checked in this scope
    const size_t dirs = comps.size() - 1;
    if (dirs > 0) {
      std::string key = comps[0];
      for (size_t i = 1; i < dirs; ++i) (key += '\\') += comps[i];
      p.dir_key = key;
      bool trusted = false;
      if (reach_known_dir(key, dir, dir_st, &trusted)) {
        if (trusted) {
          const KnownStep& last = places_[key].chain.back();
          trusted_listing = true;
          p.dir_known = true;
          p.dir_dev = last.dev;
          p.dir_ino = last.ino;
        } else {
          have_dir_st = true;
        }
      } else {
        std::string prefix;
        std::vector<KnownStep> chain;
        for (size_t i = 0; i < dirs; ++i) {
          std::string h;
          if (find_leaf(dir, comps[i], h, have_dir_st ? &dir_st : nullptr)) return kErrPathNotFound;
          std::string next = dir + "/" + h;
          // Symbolic links are plain files here: a path never goes through one.
          if (lstat(next.c_str(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) return kErrPathNotFound;
          have_dir_st = true;
          dir = next;
          if (i) prefix += '\\';
          prefix += comps[i];
          chain.push_back(KnownStep{dir, dir_st.st_dev, dir_st.st_ino});
          remember_dir(prefix, chain);
        }
      }
    }
    p.dir = dir;
    if (have_dir_st) {
      p.dir_known = true;
      p.dir_dev = dir_st.st_dev;
      p.dir_ino = dir_st.st_ino;
    }
    if (p.dir_known && dir != root_) {
      int fd = handles_.get(dir, p.dir_dev, p.dir_ino);
      if (fd >= 0) p.dfd = fd;
    }
    p.leaf_dos = comps.back();
    std::string h;
    int r = find_leaf(dir, p.leaf_dos, h, have_dir_st ? &dir_st : nullptr, !exclusive,
                      trusted_listing, p.dfd);
    if (r && r != kErrFileNotFound) return r;
    if (r == kErrFileNotFound) {
      if (!for_new) return kErrFileNotFound;
      p.leaf_host = kv::cp::ansi_to_utf8(p.leaf_dos);
      p.path = dir + "/" + p.leaf_host;
      p.at = p.dfd == AT_FDCWD ? p.path : p.leaf_host;
      p.exists = false;
      return kOk;
    }
    p.leaf_host = h;
    p.path = dir + "/" + h;
    p.at = p.dfd == AT_FDCWD ? p.path : p.leaf_host;
    if (fstatat(p.dfd, p.at.c_str(), &p.st, AT_SYMLINK_NOFOLLOW) == 0) {
      p.exists = true;
      return kOk;
    }
    // The name stands for a host file that is gone.
    if (!for_new) return kErrFileNotFound;
    p.exists = false;
    return kOk;
  }

  // Directories reached before, by their DOS path below the root: a path is resolved from
  // the host directories found last time instead of name by name from the root. An entry
  // holds while every directory on its way is still the same one (device and inode, and a
  // directory, not a link put in its place); renaming or removing a directory here drops
  // them all. The names the DOS components stand for never change while their host
  // entries stay, so only the entries themselves need looking at.
  struct KnownStep {
    std::string host;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  // Inside a lookup scope, a way checked earlier in the same scope is taken as it is.
  struct KnownDir {
    std::vector<KnownStep> chain;
    uint64_t checked_in = 0;  // the lookup scope of the last check
  };
  std::unordered_map<std::string, KnownDir> places_;

  // `st` is filled unless `trusted` comes back true (then the way was not looked at again).
  bool reach_known_dir(const std::string& key, std::string& host, struct stat& st,
                       bool* trusted = nullptr) {
    auto it = places_.find(key);
    if (it == places_.end()) return false;
    KnownDir& k = it->second;
    const uint64_t scope = lookup_scope();
    if (scope != 0 && k.checked_in == scope) {
      host = k.chain.back().host;
      if (trusted) {
        *trusted = true;
        return true;
      }
    }
    for (const KnownStep& step : k.chain) {
      if (lstat(step.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != step.dev ||
          st.st_ino != step.ino) {
        places_.erase(it);
        return false;
      }
    }
    k.checked_in = scope;
    host = k.chain.back().host;
    return true;
  }

  void remember_dir(const std::string& key, const std::vector<KnownStep>& chain) {
    if (places_.size() >= 4096) places_.clear();
    places_[key] = KnownDir{chain, lookup_scope()};
  }

  // A directory renamed through DOS keeps the names handed out inside it (and below it).
  void rekey(const std::string& from, const std::string& to) {
    std::vector<std::pair<std::string, DirCache>> moved;
    for (auto it = dirs_.begin(); it != dirs_.end();) {
      const std::string& k = it->first;
      if (k == from || (k.size() > from.size() && k.compare(0, from.size(), from) == 0 &&
                        k[from.size()] == '/')) {
        moved.emplace_back(to + k.substr(from.size()), std::move(it->second));
        it = dirs_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [k, c] : moved) {
      c.scanned = false;  // read again at the next look, with the names kept
      dirs_[k] = std::move(c);
    }
    for (auto& [holder, dir] : shown_)
      if (dir == from || (dir.size() > from.size() && dir.compare(0, from.size(), from) == 0 &&
                          dir[from.size()] == '/'))
        dir = to + dir.substr(from.size());
  }

  // The name tables of directories looked at, at most this many. Past it, the tables that
  // making again from the directory gives alike go first; then the ones used longest ago,
  // except those of directories on show (their names keep their meaning while a pane shows
  // them), down to three quarters of the limit.
  static constexpr size_t kDirTables = 256;
  void limit_dir_tables() {
    if (dirs_.size() < kDirTables) return;
    auto shown = [&](const std::string& dir) {
      for (const auto& [holder, d] : shown_)
        if (d == dir) return true;
      return false;
    };
    for (auto it = dirs_.begin(); it != dirs_.end();)
      it = it->second.names.remade_alike() ? dirs_.erase(it) : std::next(it);
    const size_t keep = kDirTables * 3 / 4;
    if (dirs_.size() <= keep) return;
    std::vector<std::pair<uint64_t, std::string>> by_use;
    for (const auto& [dir, c] : dirs_)
      if (!shown(dir)) by_use.emplace_back(c.used, dir);
    std::sort(by_use.begin(), by_use.end());
    for (size_t i = 0; i < by_use.size() && dirs_.size() > keep; ++i) dirs_.erase(by_use[i].second);
  }

  // Host directories on show, by holder (a pane).
  std::unordered_map<const void*, std::string> shown_;
  uint64_t table_tick_ = 0;

 public:
  void show_names(const void* holder, const std::string* dir) override {
    if (!dir) {
      shown_.erase(holder);
      return;
    }
    Place p;
    if (locate(*dir, p) == kOk && (p.root || S_ISDIR(p.st.st_mode)))
      shown_[holder] = p.path;
    else
      shown_.erase(holder);
  }

 private:

  // After this drive made an entry under a new name.
  void note_new_name(const Place& p) {
    auto it = dirs_.find(p.dir);
    if (it == dirs_.end()) return;
    DirCache& c = it->second;
    c.names.bind(p.leaf_dos, p.leaf_host);
    note_dir_time(p, c);
  }

  // The directory's time after a change made here, so that the change needs no new read.
  // Inside a scope that checked the table it is not asked for: the first look after the
  // scope reads the directory again.
  void note_dir_time(const Place& p, DirCache& c) {
    const uint64_t scope = lookup_scope();
    if (scope != 0 && c.checked_in == scope) {
      c.stale = true;
      return;
    }
    struct stat st {};
    if ((p.dfd != AT_FDCWD ? fstat(p.dfd, &st) : ::stat(p.dir.c_str(), &st)) == 0) c.mtim = st.st_mtim;
  }

  // After this drive removed an entry.
  void note_gone(const Place& p) {
    auto it = dirs_.find(p.dir);
    if (it == dirs_.end()) return;
    DirCache& c = it->second;
    c.names.forget(p.leaf_host);
    note_dir_time(p, c);
  }

  static bool dot_name(const std::string& host_leaf) {
    return !host_leaf.empty() && host_leaf[0] == '.';
  }

  // Read-only of an entry: a file's lives in its permissions alone, so only a directory
  // needs its extended attribute read.
  bool read_only(const Place& p, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return (attr_of(p.via(), p.leaf_host, st) & kAttrReadOnly) != 0;
    return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
  }

  // The attribute value of an entry (lstat data `st`). A file system that keeps no
  // extended attributes is asked once; a memo that still holds answers without asking.
  bool dos_bits(const std::string& path, const struct stat& st, uint8_t& bits,
                HostNameTable::AttrMemo* memo = nullptr) {
    const int64_t ctime = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (memo && memo->ctime == ctime && memo->ino == static_cast<uint64_t>(st.st_ino)) {
      bits = memo->bits;
      return memo->have;
    }
    bool have = false;
    if (!no_xattrs_on(st.st_dev)) {
      int err = 0;
      have = read_xattr(xattr_of(path), bits, &err);
      if (err == ENOTSUP) no_xattr_devs_.push_back(st.st_dev);
    }
    if (memo) {
      memo->ino = static_cast<uint64_t>(st.st_ino);
      memo->ctime = ctime;
      memo->have = have;
      memo->bits = have ? bits : 0;
    }
    return have;
  }

  // Devices whose file system answered that it keeps no user extended attributes.
  std::vector<dev_t> no_xattr_devs_;
  bool no_xattrs_on(dev_t dev) const {
    return std::find(no_xattr_devs_.begin(), no_xattr_devs_.end(), dev) != no_xattr_devs_.end();
  }

  // DOS attributes of a host entry (lstat data).
  // `memo`: what was read of the entry before, taken while it still holds.
  uint8_t attr_of(const std::string& path, const std::string& leaf, const struct stat& st,
                  HostNameTable::AttrMemo* memo = nullptr) {
    uint8_t bits = 0;
    bool have = dos_bits(path, st, bits, memo);
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode)) {
      a = kAttrDirectory;
      if (have) a |= bits & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
    } else {
      a = have ? (bits & (kAttrHidden | kAttrSystem | kAttrArchive)) : kAttrArchive;
      if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
    }
    if (dot_name(leaf)) a |= kAttrHidden;
    return a;
  }

  struct AttrState {
    bool known = false, had = false;
    uint8_t bits = 0;
  };

  // `fresh`: the entry was just made here and carries no attribute value yet. `state`, when
  // given, learns what the entry carries afterwards.
  // `fd`: a descriptor of the file, -1 for none.
  int apply_attr(const Place& p, const struct stat& st, uint8_t attr, int fd, bool fresh = false,
                 AttrState* state = nullptr) {
    const std::string path = p.via();
    const std::string& leaf = p.leaf_host;
    const XattrOf target = xattr_of(path, fd);
    attr &= kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
    bool dir = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode)) {
      mode_t m = st.st_mode & 07777;
      mode_t want = m;
      if (attr & kAttrReadOnly)
        want &= ~static_cast<mode_t>(0222);
      else if (!(m & S_IWUSR))
        want |= S_IWUSR;
      if (want != m) {
        int r = fd >= 0 ? fchmod(fd, want) : fchmodat(p.dfd, p.at.c_str(), want, 0);
        if (r != 0) return map_errno(errno);
      }
    }
    // Read-only of a file lives in its permissions; the rest (and a directory's read-only)
    // in the extended attribute. A leading dot already makes an entry hidden.
    uint8_t keep = attr & (kAttrHidden | kAttrSystem | kAttrArchive);
    if (dir) keep |= attr & kAttrReadOnly;
    if (dot_name(leaf)) keep &= ~kAttrHidden;
    uint8_t dflt = dir ? 0 : kAttrArchive;
    uint8_t old = 0;
    bool had = !fresh && read_xattr(target, old);
    AttrState after;
    after.known = true;
    if (keep == dflt) {
      if (had) after.known = remove_xattr(target);
    } else if (!had || old != keep) {
      // Where the file system keeps no extended attributes the bits cannot be kept; DOS
      // programs do not depend on them, so this is not a failure.
      after.had = write_xattr(target, keep, had);
      after.bits = keep;
    } else {
      after.had = true;
      after.bits = old;
    }
    if (state) *state = after;
    return kOk;
  }

  // `path`: for the attribute value; `dfd` and `at`: for what a link shows (AT_FDCWD and
  // an empty `at`: `path`).
  void fill_item(const std::string& path, const std::string& dos, const struct stat& lst,
                 DirItem& it, HostNameTable::AttrMemo* memo = nullptr, int dfd = AT_FDCWD,
                 const std::string& at = std::string()) {
    it = DirItem{};
    it.name = dos;
    it.id = FileId{static_cast<uint64_t>(lst.st_dev), static_cast<uint64_t>(lst.st_ino)};
    std::string leaf = path.substr(path.rfind('/') + 1);
    if (dos == "." || dos == "..") leaf = dos;
    it.attr = attr_of(path, dos == "." || dos == ".." ? std::string("x") : leaf, lst, memo);
    time_t mt = lst.st_mtime;
    it.link = S_ISLNK(lst.st_mode);
    if (S_ISLNK(lst.st_mode)) {
      struct stat t {};
      if (fstatat(dfd, at.empty() ? path.c_str() : at.c_str(), &t, 0) == 0 && S_ISREG(t.st_mode)) {
        it.size = static_cast<uint64_t>(t.st_size);
        mt = t.st_mtime;
      }
    } else if (S_ISREG(lst.st_mode)) {
      it.size = static_cast<uint64_t>(lst.st_size);
    }
    to_dos_time(mt, it.time, it.date);
  }

  int move(const std::string& from, const std::string& to, bool replacing) {
    if (opt_.read_only) return kErrWriteProtect;
    Place a, b;
    int r = locate(from, a);
    if (r) return r;
    if (a.root) return kErrAccessDenied;
    r = locate(to, b, true);
    if (r) return r;
    if (b.root) return kErrAccessDenied;
    bool is_dir = S_ISDIR(a.st.st_mode);
    if (is_dir && (replacing || a.dir != b.dir)) return kErrAccessDenied;  // DOS moves no directory
    if (b.exists) {
      if (!replacing) return kErrAccessDenied;  // DOS rename never replaces
      if (S_ISDIR(b.st.st_mode)) return kErrAccessDenied;
      if (a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino) return kErrAccessDenied;
    }
    if (replacing) {
      // The new contents keep the replaced file's permission bits and group, so a private
      // file does not become readable by others through its replacement. Read-only is the
      // new entry's own attribute (as on a FAT drive): it decides the write bits.
      if (b.exists) {
        mode_t want = b.st.st_mode & 07777;
        if (S_ISREG(a.st.st_mode)) {
          if (!(a.st.st_mode & S_IWUSR))
            want &= ~static_cast<mode_t>(0222);
          else
            want |= S_IWUSR;
        }
        if (fchmodat(a.dfd, a.at.c_str(), want, 0) != 0) return map_errno(errno);
        if (fchownat(a.dfd, a.at.c_str(), static_cast<uid_t>(-1), b.st.st_gid, 0) != 0) {
          // Not every user may give a file another group; the permission bits still hold.
        }
      }
      if (renameat(a.dfd, a.at.c_str(), b.dfd, b.at.c_str()) != 0) return map_errno(errno);
    } else {
      if (renameat2(a.dfd, a.at.c_str(), b.dfd, b.at.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return map_errno(errno);
        struct stat st {};
        if (fstatat(b.dfd, b.at.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return kErrAccessDenied;
        if (renameat(a.dfd, a.at.c_str(), b.dfd, b.at.c_str()) != 0) return map_errno(errno);
      }
    }
    forget_attr_state(a.path);
    forget_attr_state(b.path);
    note_gone(a);
    if (is_dir) {
      rekey(a.path, b.path);
      handles_.drop(a.path);
      places_.clear();
    }
    note_new_name(b);
    return kOk;
  }
};

}  // namespace

std::unique_ptr<Drive> make_host_drive(const std::string& root, const HostDriveOptions& opt,
                                       std::string& why) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = "not a directory: " + root;
    return nullptr;
  }
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return std::make_unique<HostDrive>(r, opt);
}

}  // namespace kv::dos
