#include "platform/dos/host_read.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/drive.h"

namespace kv::dos {

int open_host_file_at(int dfd, const char* name, int flags, unsigned how, bool& noatime) {
  noatime = (how & kReadKeepAccessTime) != 0;
  if (noatime) {
    int fd = ::openat(dfd, name, flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    noatime = false;  // not the file's owner: read it the ordinary way
  }
  return ::openat(dfd, name, flags);
}

int open_host_file(const char* path, int flags, unsigned how, bool& noatime) {
  return open_host_file_at(AT_FDCWD, path, flags, how, noatime);
}

void drop_host_page_cache(int fd) {
  // Dirty pages cannot be dropped: write them first (also on a read-only descriptor).
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

}  // namespace kv::dos
