// The file checksum of the checksum tables: per piece of 10240 bytes a CRC-16 (polynomial
// 0x1021, MSB first, from 0) and a shift value, the pieces' values XORed together. It only
// shows that a file changed by accident; anyone can make a different file with the same
// value.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kv {

constexpr size_t kChecksumPiece = 10240;   // each piece starts from 0: part of the format

// The byte table of the CRC: entry b is the CRC of the single byte b.
const uint16_t* crc16_table();
// The CRC of n bytes continuing from crc.
uint16_t crc16_update(uint16_t crc, const uint8_t* p, size_t n);
// The shift value continuing from q: q = (q XOR byte) * 2 for each byte (16-bit).
uint16_t shift_update(uint16_t q, const uint8_t* p, size_t n);
// The value of one piece: shift value * 65536 + CRC.
uint32_t checksum_piece(const uint8_t* p, size_t n);

// The checksum of a file fed in any pieces of any sizes.
class FileChecksum {
 public:
  void add(const uint8_t* p, size_t n);
  // The same as add() of n zero bytes. A whole piece of zeros adds nothing (its CRC and
  // shift value are 0), so only the piece under way is computed.
  void add_zeros(uint64_t n);
  uint32_t value() const;

 private:
  uint32_t done_ = 0;      // XOR of the finished pieces
  uint16_t crc_ = 0, q_ = 0;
  size_t in_piece_ = 0;    // bytes of the current piece so far
};

uint32_t file_checksum(const uint8_t* p, size_t n);

// CHECKSUM.KV2: one 16-byte record a file, in the order they were added.
constexpr const char* kChecksumFileName = "CHECKSUM.KV2";
#pragma pack(push, 1)
struct ChecksumRecord {
  char name[8];      // upper case as DOS lists it, padded with blanks
  char ext[3];
  uint32_t checksum;  // little-endian
  uint8_t unused;     // written as 0, never read
};
#pragma pack(pop)
static_assert(sizeof(ChecksumRecord) == 16, "a checksum record is 16 bytes");
static_assert(std::endian::native == std::endian::little, "the file is little-endian");

// The table of one directory.
struct ChecksumTable {
  std::vector<ChecksumRecord> records;
  std::string dir;         // the directory it belongs to
  bool loaded = false;
  bool modified = false;
  std::unordered_map<std::string, size_t> index;   // 11 name bytes -> first record
};

// The 11 name bytes of a file: name and extension padded with blanks.
void checksum_key(const char* name, const char* ext, char out[11]);
// Takes the bytes of a file; 0, or 2106 when its length is not a multiple of 16.
int checksum_table_parse(const uint8_t* bytes, size_t n, ChecksumTable& t);
// The record of a file (the 11 bytes compared exactly), or nullptr.
const ChecksumRecord* checksum_find(const ChecksumTable& t, const char key[11]);
// Overwrites the record's checksum or appends a record; marks the table modified.
void checksum_store(ChecksumTable& t, const char key[11], uint32_t checksum);

}  // namespace kv
