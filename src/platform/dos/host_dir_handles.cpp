/*
 * Caches directory descriptors by path and trusts one only while it matches the device and inode
 * the caller expects. A lookup returns a match; otherwise it opens the path, checks what was
 * opened and fills a free or the least recently used slot. The cache owns the descriptors, so
 * callers must not close them.
 */
#include "platform/dos/host_dir_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::dos {

DirHandles::~DirHandles() {
  for (Handle& h : handles_)
    if (h.fd >= 0) ::close(h.fd);
}

int DirHandles::get(const std::string& path, dev_t dev, ino_t ino) {
  Handle* slot = nullptr;
  for (Handle& h : handles_) {
    if (h.fd < 0 || h.path != path) continue;
    if (h.dev == dev && h.ino == ino) {
      h.used = ++tick_;
      return h.fd;
    }
    ::close(h.fd);  // another directory has that path now
    h.fd = -1;
    slot = &h;
    break;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  // Checked on the descriptor itself, since the path may have changed after the caller looked at
  // it.
  if (fstat(fd, &st) != 0 || st.st_dev != dev || st.st_ino != ino) {
    ::close(fd);
    return -1;
  }
  if (!slot) {
    for (Handle& h : handles_)
      if (h.fd < 0) slot = &h;
  }
  if (!slot && handles_.size() < limit_) slot = &handles_.emplace_back();
  if (!slot) {
    slot = &handles_[0];
    // The smallest tick goes: of 5, 3 and 9, the entry with 3.
    for (Handle& h : handles_)
      if (h.used < slot->used) slot = &h;
    ::close(slot->fd);
  }
  *slot = Handle{path, fd, dev, ino, ++tick_};
  return fd;
}

void DirHandles::drop(const std::string& path) {
  for (Handle& h : handles_) {
    if (h.fd < 0) continue;
    const std::string& p = h.path;
    // Dropping "/a/b" also closes "/a/b/c" but not "/a/bc".
    if (p == path || (p.size() > path.size() && p.compare(0, path.size(), path) == 0 && p[path.size()] == '/')) {
      ::close(h.fd);
      h.fd = -1;
      h.path.clear();
    }
  }
}

size_t DirHandles::open_count() const {
  size_t n = 0;
  for (const Handle& h : handles_) n += h.fd >= 0;
  return n;
}

std::string path_via(int dfd, const std::string& name, const std::string& full) {
  static const bool proc = access("/proc/self/fd", X_OK) == 0;
  // AT_FDCWD is no real descriptor, so it has no entry under /proc.
  if (dfd == AT_FDCWD || !proc) return full;
  return "/proc/self/fd/" + std::to_string(dfd) + "/" + name;
}

}  // namespace kv::dos
