// Open descriptors of the host directories a drive worked in lately, at most a fixed number.
// Entries are made, opened, looked at and removed relative to their directory's descriptor:
// no path is resolved again from the top, and a directory moved away or replaced by a link
// meanwhile never leads the work elsewhere.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv::dos {

class DirHandles {
 public:
  explicit DirHandles(size_t limit = 16) : limit_(limit < 2 ? 2 : limit) {}
  ~DirHandles();
  DirHandles(const DirHandles&) = delete;
  DirHandles& operator=(const DirHandles&) = delete;

  // A descriptor of the host directory `path`, which must be the directory (dev, ino) found
  // there (its last component is not followed when it is a link); -1 when it cannot be
  // opened or another directory is there now. It stays valid while fewer than `limit - 1`
  // other directories are asked for.
  int get(const std::string& path, dev_t dev, ino_t ino);
  // Closes the descriptors of `path` and of the directories below it.
  void drop(const std::string& path);
  size_t open_count() const;

 private:
  struct Handle {
    std::string path;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t used = 0;
  };
  std::vector<Handle> handles_;
  size_t limit_;
  uint64_t tick_ = 0;
};

// A path for calls that take no directory descriptor (the extended attribute calls) that
// still goes through `dfd`: /proc/self/fd/N/name. With AT_FDCWD, or where /proc is not
// there, `full` (the path from the top).
std::string path_via(int dfd, const std::string& name, const std::string& full);

}  // namespace kv::dos
