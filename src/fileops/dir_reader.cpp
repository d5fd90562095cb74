/*
 * Lists one directory by passing each converted find record to a callback, until the callback
 * returns nonzero or the find calls stop.
 */
#include "fileops/dir_reader.h"

#include "services/fs.h"

namespace kv {

int read_directory(const std::string& dir, uint8_t mask, DirEntryFn fn, void* ctx) {
  std::string pattern = dir;
  if (pattern.empty() || pattern.back() != '\\') pattern.push_back('\\');
  pattern += "*.*";
  FindRecord fr{};
  int r = fs_find_first(pattern.c_str(), mask, &fr);
  while (r == 0) {
    DirEntry e;
    if (entry_from_find(fr, e) == 0) {
      e.flags &= uint8_t(~kFlagWalkMarks);
      if (int stop = fn(e, ctx)) return stop;
    }
    r = fs_find_next(&fr);
  }
  // A find result of 2 is the normal end; other codes give -1.
  return r == 2 ? 0 : -1;
}

}  // namespace kv
