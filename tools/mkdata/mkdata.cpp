// Writes the table file kstdata2.bin as this installation ships it.
// Usage: mkdata <output path>
#include <cstdio>

#include "packer/data_tables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <kstdata2.bin>\n", argv[0]);
    return 2;
  }
  uint8_t data[kv::packer::kDataFileSize];
  kv::packer::build_kstdata(data);
  // Checked before the output is opened, since "wb" truncates: tables that fail leave an existing
  // file untouched.
  if (kv::packer::validate_lzhuf_tables(data) != 0) {
    std::fprintf(stderr, "position tables are not valid\n");
    return 1;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(data, 1, sizeof data, f) == sizeof data;
  // fclose stands left of && so the file is closed even after a short write; buffered bytes may
  // fail only at this flush.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "%s: write failed\n", argv[1]);
    return 1;
  }
  return 0;
}
