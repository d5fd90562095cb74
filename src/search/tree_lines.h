// The drawn trees of the directory and file tree lists: one line per entry, a 3-character
// cell per level, the entry's own cell a corner when no sibling follows it, else a tee, and
// each outer cell a bar while that level's directory has a further sibling. The siblings
// that follow are found in one backward pass, never by scanning ahead from each entry.
#pragma once
#include <string>
#include <vector>

namespace kv {

struct TreeItem {
  int level = 0;        // 0 for the entries of the top directory
  std::string text;     // ANSI
};

// OEM box-drawing bytes (code page 437), or plain characters with `ascii`.
std::vector<std::string> tree_lines(const std::vector<TreeItem>& items, bool ascii);

}  // namespace kv
