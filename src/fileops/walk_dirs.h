// The directories-only walk: the subtree of one directory as a sequence of DirEntry records
// in walk order, depth first. A directory record (directory flag, not the end mark) opens a
// level, its subtree follows, and a closing record (directory flag and end mark, same name)
// closes it. Links are never followed: the DOS layer lists them as files.
#pragma once
#include <string>
#include <vector>

#include "panes/dir_entry.h"

namespace kv {

constexpr int kWalkMaxDepth = 60;

struct WalkDirsOptions {
  int max_depth = kWalkMaxDepth;    // levels below the start directory
  bool (*cancelled)() = nullptr;    // polled once per directory read
};

// Walks the subdirectories of `full_dir` (drive letter, ':', path). 0; 2071 when the list
// cannot grow; 3670 when cancelled (the list holds what was walked); -1 when the start
// directory cannot be read. Subdirectories that cannot be read, or whose path would pass
// 120 characters, stay in the list without a subtree.
int walk_dirs(const char* full_dir, std::vector<DirEntry>& out, const WalkDirsOptions& opt = {});

}  // namespace kv
