#include "fileops/walk_dirs.h"

#include <cstring>
#include <new>
#include <string>

#include "fileops/dir_reader.h"
#include "services/fs.h"
#include "services/names.h"

namespace kv {
namespace {

constexpr uint8_t kDirMask = 0x16;  // directories, with hidden and system ones

// The subdirectories of one directory, in directory order; 0, or -1 when it cannot be read.
int read_subdirs(const char* dir, std::vector<DirEntry>& out) {
  return read_directory(dir, kDirMask, [&](const DirEntry& found) {
    if (!entry_is_dir(found)) return 0;
    DirEntry e = found;
    e.flags &= uint8_t(~kFlagSelected);
    e.pane_index = 0xFFFF;
    out.push_back(e);
    return 0;
  });
}

struct Walker {
  const WalkDirsOptions& opt;
  std::vector<DirEntry>& out;

  int walk(const std::string& dir, int depth) {
    if (opt.cancelled && opt.cancelled()) return 3670;
    std::vector<DirEntry> subs;
    if (read_subdirs(dir.c_str(), subs) != 0) return depth == 0 ? -1 : 0;
    for (const DirEntry& d : subs) {
      out.push_back(d);
      char name[16];
      join_name_ext(name, d.name, d.ext);
      char child[300];
      path_join(dir.c_str(), name, child);
      // "C:" and the path: the path part must stay within 120 characters.
      if (depth + 1 < opt.max_depth && std::strlen(child) - 2 <= size_t(kMaxPathWithName)) {
        int r = walk(child, depth + 1);
        if (r == 3670 || r == 2071) {
          close(d);
          return r;
        }
      }
      close(d);
    }
    return 0;
  }

  void close(const DirEntry& d) {
    DirEntry end = d;
    end.flags = uint8_t(kFlagDirectory | kFlagEndOfDir);
    out.push_back(end);
  }
};

}  // namespace

int walk_dirs(const char* full_dir, std::vector<DirEntry>& out, const WalkDirsOptions& opt) {
  out.clear();
  try {
    Walker w{opt, out};
    return w.walk(full_dir, 0);
  } catch (const std::bad_alloc&) {
    return 2071;
  }
}

}  // namespace kv
