// The 1368-byte table file kstdata2.bin: seven tables at fixed offsets.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv::packer {

constexpr std::size_t kDataFileSize = 1368;

struct DataTableSlot {
  uint16_t offset;
  uint16_t size;
};

// Table n (0-6): offset and size inside the file.
//   0: code length of each upper-position value (64)     4: password table A (257)
//   1: code of each upper-position value, left-aligned   5: password table B (263)
//   2: code length for each 8-bit prefix (256)          6: boot-sector start (208)
//   3: upper-position value for each 8-bit prefix (256)
constexpr DataTableSlot kDataTables[7] = {
    {728, 64}, {792, 64}, {856, 256}, {1112, 256}, {0, 257}, {257, 263}, {520, 208}};

// Copies table n whole into out (at least its size); false for an unknown n.
bool data_table(const uint8_t* file, int n, uint8_t* out);
// Pointer to table n inside the file block.
inline const uint8_t* data_table_ptr(const uint8_t* file, int n) {
  return file + kDataTables[n].offset;
}

// The file as this installation ships it.
void build_kstdata(uint8_t out[kDataFileSize]);

// 0 when tables 0-3 form a valid position code: a prefix code for the 64 values, each
// code 2-8 bits long, and the two 256-entry decoding tables agree with the coding tables.
// Otherwise the number of the first table found wrong plus 1.
int validate_lzhuf_tables(const uint8_t* file);

}  // namespace kv::packer
