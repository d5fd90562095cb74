#include "search/checksum.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kv {
namespace {

// tables[k][b]: the CRC of the byte b followed by k zero bytes, so that sixteen bytes are
// taken in one round of lookups.
using Tables = std::array<std::array<uint16_t, 256>, 16>;

const Tables& tables() {
  static const Tables t = [] {
    Tables x{};
    for (int b = 0; b < 256; ++b) {
      uint16_t c = static_cast<uint16_t>(b << 8);
      for (int i = 0; i < 8; ++i) c = static_cast<uint16_t>(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
      x[0][size_t(b)] = c;
    }
    for (size_t k = 1; k < 16; ++k)
      for (size_t b = 0; b < 256; ++b) {
        const uint16_t p = x[k - 1][b];
        x[k][b] = static_cast<uint16_t>((p << 8) ^ x[0][p >> 8]);
      }
    return x;
  }();
  return t;
}

}  // namespace

const uint16_t* crc16_table() { return tables()[0].data(); }

uint16_t crc16_update(uint16_t crc, const uint8_t* p, size_t n) {
  const Tables& t = tables();
  while (n >= 16) {
    uint32_t c = t[15][p[0] ^ (crc >> 8)] ^ t[14][p[1] ^ (crc & 0xFF)];
    for (size_t i = 2; i < 16; ++i) c ^= t[15 - i][p[i]];
    crc = static_cast<uint16_t>(c);
    p += 16;
    n -= 16;
  }
  for (; n > 0; --n, ++p) crc = static_cast<uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ *p]);
  return crc;
}

namespace {

// The CRCs of four whole pieces side by side, each from 0: the four chains of lookups are
// independent, so the processor overlaps them.
void crc16_four(const uint8_t* p, uint16_t out[4]) {
  const Tables& t = tables();
  uint32_t c[4] = {0, 0, 0, 0};
  for (size_t at = 0; at < kChecksumPiece; at += 16) {
    for (size_t k = 0; k < 4; ++k) {
      const uint8_t* b = p + k * kChecksumPiece + at;
      uint32_t x = t[15][b[0] ^ (c[k] >> 8)] ^ t[14][b[1] ^ (c[k] & 0xFF)];
      for (size_t i = 2; i < 16; ++i) x ^= t[15 - i][b[i]];
      c[k] = x;
    }
  }
  for (size_t k = 0; k < 4; ++k) out[k] = static_cast<uint16_t>(c[k]);
}

}  // namespace

uint16_t shift_update(uint16_t q, const uint8_t* p, size_t n) {
  // Each byte moves one bit up per later byte: only the last fifteen bytes (and q only
  // when fewer follow) are left in the 16 bits.
  if (n >= 16) {
    q = 0;
    p += n - 16;
    n = 16;
  }
  for (; n > 0; --n, ++p) q = static_cast<uint16_t>((q ^ *p) << 1);
  return q;
}

uint32_t checksum_piece(const uint8_t* p, size_t n) {
  return uint32_t(shift_update(0, p, n)) << 16 | crc16_update(0, p, n);
}

void FileChecksum::add(const uint8_t* p, size_t n) {
  while (n > 0) {
    if (in_piece_ == 0 && n >= 4 * kChecksumPiece) {
      uint16_t crc[4];
      crc16_four(p, crc);
      for (size_t k = 0; k < 4; ++k)
        done_ ^= uint32_t(shift_update(0, p + k * kChecksumPiece, kChecksumPiece)) << 16 | crc[k];
      p += 4 * kChecksumPiece;
      n -= 4 * kChecksumPiece;
      continue;
    }
    const size_t take = std::min(n, kChecksumPiece - in_piece_);
    crc_ = crc16_update(crc_, p, take);
    q_ = shift_update(q_, p, take);
    in_piece_ += take;
    p += take;
    n -= take;
    if (in_piece_ == kChecksumPiece) {
      done_ ^= uint32_t(q_) << 16 | crc_;
      crc_ = q_ = 0;
      in_piece_ = 0;
    }
  }
}

void FileChecksum::add_zeros(uint64_t n) {
  static const uint8_t kZeros[kChecksumPiece] = {};
  if (in_piece_ > 0) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, kChecksumPiece - in_piece_));
    add(kZeros, take);
    n -= take;
  }
  if (n == 0) return;
  // From the start of a piece zeros leave both values at 0.
  in_piece_ = static_cast<size_t>(n % kChecksumPiece);
}

uint32_t FileChecksum::value() const { return done_ ^ (uint32_t(q_) << 16 | crc_); }

uint32_t file_checksum(const uint8_t* p, size_t n) {
  FileChecksum c;
  c.add(p, n);
  return c.value();
}

void checksum_key(const char* name, const char* ext, char out[11]) {
  std::memset(out, ' ', 11);
  std::memcpy(out, name, strnlen(name, 8));
  std::memcpy(out + 8, ext, strnlen(ext, 3));
}

int checksum_table_parse(const uint8_t* bytes, size_t n, ChecksumTable& t) {
  t.records.clear();
  t.modified = false;
  if (n % sizeof(ChecksumRecord)) return 2106;
  t.records.resize(n / sizeof(ChecksumRecord));
  if (n) std::memcpy(t.records.data(), bytes, n);
  t.index.clear();
  for (size_t i = 0; i < t.records.size(); ++i) t.index.emplace(std::string(t.records[i].name, 11), i);
  return 0;
}

// A name stored twice is found at its first record, as a search from the start finds it.
const ChecksumRecord* checksum_find(const ChecksumTable& t, const char key[11]) {
  auto it = t.index.find(std::string(key, 11));
  return it == t.index.end() ? nullptr : &t.records[it->second];
}

void checksum_store(ChecksumTable& t, const char key[11], uint32_t checksum) {
  t.modified = true;
  auto it = t.index.find(std::string(key, 11));
  if (it != t.index.end()) {
    t.records[it->second].checksum = checksum;
    return;
  }
  ChecksumRecord r{};
  std::memcpy(r.name, key, 11);
  r.checksum = checksum;
  t.index.emplace(std::string(key, 11), t.records.size());
  t.records.push_back(r);
}

}  // namespace kv
