/*
 * Presents a host file as numbered 512-byte sectors, with injected media faults laid over it.
 * Opening takes the lock and loads the fault rules before it fills the members, so a failed open
 * leaves the object closed. A transfer first asks check how many leading sectors may move, moves
 * just those and passes on the status. A valid fd_ is what marks an image as open.
 */
#include "platform/dos/fat/image_file.h"

#include "platform/dos/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::dos {

ImageFile::~ImageFile() { close(); }

int ImageFile::open(const std::string& path, bool read_only, std::string& why) {
  close();
  int fd = -1;
  bool ro = read_only;
  if (!ro) {
    fd = open_regular(path, O_RDWR, why);
    // Missing write permission falls back to a read-only open; other errors end here. errno must
    // be tested before another call can change it.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) ro = true;
    else if (fd < 0) return -1;
  }
  if (fd < 0) fd = open_regular(path, O_RDONLY, why);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    why = path + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (flock(fd, (ro ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    why = path + ": the image is in use by another program";
    ::close(fd);
    return -1;
  }
  FaultSet faults;
  if (faults.load(path, why) != 0) {
    ::close(fd);
    return -1;
  }
  fd_ = fd;
  path_ = path;
  read_only_ = ro;
  bytes_ = static_cast<uint64_t>(st.st_size);
  // A trailing partial sector cannot be addressed: 1000 bytes give one sector, while bytes_ keeps
  // the exact size.
  uint64_t n = bytes_ / kSector;
  sectors_ = n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
  identity_ = (static_cast<uint64_t>(st.st_dev) << 40) ^ static_cast<uint64_t>(st.st_ino) ^
              0x4B56000000000000ull;
  if (identity_ == 0) identity_ = 1;
  faults_ = faults;
  return 0;
}

// Closing twice does nothing. path_, identity_ and faults_ keep the values of the last image.
void ImageFile::close() {
  if (fd_ < 0) return;
  if (!read_only_) fsync(fd_);
  flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  sectors_ = 0;
  bytes_ = 0;
}

uint8_t ImageFile::check(FaultOp op, uint32_t lba, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  if (fd_ < 0) return 0x80;
  bool writing = op == FaultOp::Write || op == FaultOp::Format;
  if (writing && write_protected()) return 0x03;
  // The request is clipped at the end of the image: with 2880 sectors, lba 2878 and count 4 leave
  // two sectors and status 04h. Comparing with sectors_ - lba avoids the overflow that lba + count
  // could have.
  uint32_t in_range = count;
  uint8_t st = 0;
  if (lba >= sectors_) {
    in_range = 0;
    st = 0x04;
  } else if (count > sectors_ - lba) {
    in_range = sectors_ - lba;
    st = 0x04;
  }
  uint32_t bad = 0;
  // A fault inside the clipped range replaces the 04h because it lies earlier. A range clipped to
  // zero uses up no heal count.
  uint8_t f = faults_.hit(op, lba, in_range, &bad);
  if (f) {
    if (done) *done = bad - lba;
    return f;
  }
  if (done) *done = in_range;
  return st;
}

uint8_t ImageFile::read(uint32_t lba, uint32_t count, void* buf, uint32_t* done, FaultOp op) {
  uint32_t ok = 0;
  uint8_t st = check(op, lba, count, &ok);
  if (ok) {
    size_t want = static_cast<size_t>(ok) * kSector;
    size_t got = 0;
    auto* p = static_cast<char*>(buf);
    off_t at = static_cast<off_t>(lba) * kSector;
    while (got < want) {
      ssize_t r = pread(fd_, p + got, want - got, at + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        // Only whole sectors count as done: 1300 bytes read give two.
        ok = static_cast<uint32_t>(got / kSector);
        st = 0x20;
        break;
      }
      got += static_cast<size_t>(r);
    }
  }
  if (done) *done = ok;
  return st;
}

uint8_t ImageFile::write(uint32_t lba, uint32_t count, const void* buf, uint32_t* done,
                         FaultOp op) {
  uint32_t ok = 0;
  uint8_t st = check(op, lba, count, &ok);
  if (ok) {
    size_t want = static_cast<size_t>(ok) * kSector;
    size_t put = 0;
    const auto* p = static_cast<const char*>(buf);
    off_t at = static_cast<off_t>(lba) * kSector;
    while (put < want) {
      ssize_t r = pwrite(fd_, p + put, want - put, at + static_cast<off_t>(put));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        ok = static_cast<uint32_t>(put / kSector);
        st = 0x20;
        break;
      }
      put += static_cast<size_t>(r);
    }
  }
  if (done) *done = ok;
  return st;
}

int ImageFile::resize(uint32_t sectors) {
  if (fd_ < 0 || write_protected()) return -1;
  if (ftruncate(fd_, static_cast<off_t>(sectors) * kSector) != 0) return -1;
  // The size members follow only after ftruncate has succeeded, so the range check keeps matching
  // the file.
  sectors_ = sectors;
  bytes_ = static_cast<uint64_t>(sectors) * kSector;
  return 0;
}

}  // namespace kv::dos
