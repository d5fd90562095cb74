// The measures of a text file: longest line and page, lines, pages, a histogram of line
// widths, the byte values used and three warnings; then the lines that report them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct FileAnalysis {
  int tab_width = 8;
  uint64_t width = 0, longest_line = 0;
  uint64_t page_lines = 0, longest_page = 0;
  uint64_t lines = 0, pages = 1;
  std::array<uint64_t, 6> histogram{};   // 0-39, 40-79, ... 160-199, 200 and more
  std::array<bool, 256> present{};
  bool cr_inside = false, eof_inside = false, nul_inside = false;
  uint64_t bytes = 0;
  int last = -1, before_last = -1;        // the last two bytes seen

  void add(const uint8_t* p, size_t n);
  // After the last byte.
  void finish();
  // The report, ANSI lines (the empty line at the end included).
  std::vector<std::string> report() const;

 private:
  void end_line();
};

}  // namespace kv
