// The section scan of the free INI editor.
#include <cstring>

#include "programs/ini_editor.h"
#include "services/fs.h"
#include "services/fs_whole.h"

namespace kv {
namespace {

// Collects the bracketed section names of an INI file in file order, duplicates included.
// scan_ini_sections reads blocks, assembles lines across block borders and passes them to
// section_of through end_line. Any failure empties the list, so a caller gets all names or none; a
// missing file counts as an empty one.
constexpr size_t kSectionBuffer = 5120;
constexpr size_t kLineMax = 152;

// The name of the section a line opens, or false.
bool section_of(const std::string& line, std::string* name) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != '[') return false;
  const size_t close = line.find(']', i + 1);
  if (close == std::string::npos || close == i + 1) return false;
  *name = line.substr(i + 1, close - i - 1);
  return true;
}

}  // namespace

int scan_ini_sections(const char* path, std::vector<std::string>* names) {
  names->clear();
  if (fs_exists(path) != 0) return 0;
  WholeFile f;
  if (fs_open_whole(path, &f) != 0) return 2017;
  std::string line;
  bool cut = false;
  size_t used = 1;  // the final NUL
  int result = 0;
  auto end_line = [&]() {
    std::string name;
    if (section_of(line, &name)) {
      // Each name costs its length plus a NUL: names of 4 and 6 characters bring used to 1 + 5 + 7
      // = 13. A total of exactly 5120 still fits.
      used += name.size() + 1;
      if (used > kSectionBuffer) return false;
      names->push_back(name);
    }
    line.clear();
    cut = false;
    return true;
  };
  char buf[4096];
  for (;;) {
    const long long got = fs_read_whole(&f, buf, sizeof buf);
    if (got < 0) {
      result = 2018;
      break;
    }
    if (got == 0) {
      // A last line without a line feed is still waiting here and has to be ended separately.
      if (!line.empty() && !end_line()) result = 2117;
      break;
    }
    for (long long k = 0; k < got && result == 0; ++k) {
      const char c = buf[k];
      if (c == '\n') {
        if (!end_line()) result = 2117;
      } else if (c == '\r') {
      } else if (line.size() < kLineMax && !cut) {
        line += c;
      } else {
        // The rest of an overlong line is dropped up to its line feed, so a ']' beyond 152
        // characters opens no section.
        cut = true;
      }
    }
    if (result != 0) break;
  }
  fs_close_whole(&f);
  if (result != 0) names->clear();
  return result;
}

}  // namespace kv
