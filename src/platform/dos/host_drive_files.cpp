// Open files: opening and making them, reads, writes, positions, times, and copies in the
// kernel that keep the holes of sparse files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dos/dos_names.h"
#include "platform/dos/host_read.h"
#include "platform/dos/host_drive_impl.h"

namespace kv::dos::host_detail {

int HostDrive::open_as(const std::string& path, OpenMode mode, unsigned how, int& fh) {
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

int HostDrive::create(const std::string& path, uint8_t attr, bool exclusive, int& fh) {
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
  const bool applied = apply_attr(p, st, attr, fd, fresh, &state) == kOk;
  fh = add_file(fd, p.path);
  files_[fh].wrote = true;
  if (applied) {
    files_[fh].mode_known = true;
    files_[fh].mode = mode_with(st.st_mode & 07777, attr);
  }
  ++writes_;
  if (state.known) {
    files_[fh].xattr_known = true;
    files_[fh].xattr_had = state.had;
    files_[fh].xattr_bits = state.bits;
  }
  return kOk;
}

int HostDrive::read(int fh, void* buf, size_t n, size_t& got) {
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

int HostDrive::write(int fh, const void* buf, size_t n, size_t& put) {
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

int HostDrive::seek(int fh, int64_t off, Whence whence, uint64_t& pos) {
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

int HostDrive::close(int fh) {
  OpenFile* f = file(fh);
  if (!f) return kErrInvalidHandle;
  int rc = kOk;
  // The time set on the handle wins over the writes made after it (a write through any
  // handle of this drive counts: it may be the same file).
  if (f->time_set && f->writes_at_stamp != writes_) {
    struct timespec ts[2] = {{0, UTIME_OMIT}, {f->stamp, 0}};
    futimens(f->fd, ts);
  }
  if (f->wrote && !f->attr_set) {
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

int HostDrive::get_time(int fh, uint16_t& time, uint16_t& date) {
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

int HostDrive::set_time(int fh, uint16_t time, uint16_t date) {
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

int HostDrive::stretch(int fh, uint64_t at, uint64_t& hole, uint64_t& data) {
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

int HostDrive::copy_range(int fh, Drive& dst, int dst_fh, uint64_t max, uint64_t& copied) {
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

bool HostDrive::find_data(int fd, off_t at, uint64_t& hole, uint64_t& data) {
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

bool HostDrive::block(OpenFile& f) {
  if (!f.nonblock) return false;
  f.nonblock = false;
  int fl = fcntl(f.fd, F_GETFL);
  return fl >= 0 && fcntl(f.fd, F_SETFL, fl & ~O_NONBLOCK) == 0;
}

time_t HostDrive::host_time(uint16_t time, uint16_t date) {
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

void HostDrive::forget_attr_state(const std::string& host) {
  for (OpenFile& f : files_)
    if (f.fd >= 0 && f.host == host) f.xattr_known = f.mode_known = false;
}

void HostDrive::note_cut(const std::string& host, uint64_t size) {
  for (OpenFile& f : files_)
    if (f.fd >= 0 && f.read_only && f.host == host && f.size > size) f.size = size;
}

int HostDrive::add_file(int fd, const std::string& host) {
  size_t i = 0;
  while (i < files_.size() && files_[i].fd >= 0) ++i;
  if (i == files_.size()) files_.emplace_back();
  files_[i] = OpenFile{};
  files_[i].fd = fd;
  files_[i].host = host;
  ++open_count_;
  return static_cast<int>(i);
}

int HostDrive::open_fd(int dfd, const std::string& at, const std::string& path, int flags, int& fh,
                       const LastPlain* expect, unsigned how) {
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
  files_[fh].mode_known = true;
  files_[fh].mode = st.st_mode & 07777;
  files_[fh].read_only = (flags & O_ACCMODE) == O_RDONLY;
  return kOk;
}

}  // namespace kv::dos::host_detail
