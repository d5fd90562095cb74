// The directory-reading core of every walk (the walk list, the pane refresh before it and
// the directories-only walk of the tree choosers): one directory listed through the DOS find
// calls, in the order DOS gives.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

#include "panes/dir_entry.h"

namespace kv {

// The find mask of the file walks: read-only, hidden, system, directory and archive.
constexpr uint8_t kWalkFindMask = 0x37;

// Lists dir\*.* with the DOS attribute mask, "." and ".." and names with an extension over
// 3 characters left out, walk marks cleared. fn returns 0 to go on; anything else stops the
// listing and is returned. Result: 0 at the normal end of the listing, -1 when the listing
// failed, else fn's value.
using DirEntryFn = int (*)(const DirEntry& e, void* ctx);
int read_directory(const std::string& dir, uint8_t mask, DirEntryFn fn, void* ctx);
template <class F>
int read_directory(const std::string& dir, uint8_t mask, F&& f) {
  using Fn = std::remove_reference_t<F>;
  return read_directory(dir, mask, [](const DirEntry& e, void* c) { return (*static_cast<Fn*>(c))(e); }, &f);
}

}  // namespace kv
