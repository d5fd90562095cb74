// The file checksum and the records of CHECKSUM.KV2, against a bit-by-bit reference in
// Python.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "search/checksum.h"
#include "support/oracle.h"

namespace {

// Compares the checksum code with fixed values and with this script, which works the sum out bit
// by bit without a table. Each piece of 10240 bytes yields a CRC with polynomial 0x1021 in the low
// 16 bits and a shift-and-xor sum in the high 16; both start from zero for every piece, and the
// pieces are joined by exclusive or. The tests take sum_of as the one-shot value and hold the
// incremental kv::FileChecksum against it. The table tests then check the 16-byte records as
// stored, parsed and looked up.
const char* kReference = R"(
import sys
def crc_byte(b):
    c = b << 8
    for _ in range(8):
        c = ((c << 1) ^ 0x1021) if c & 0x8000 else (c << 1)
        c &= 0xFFFF
    return c
if sys.argv[1] == 'table':
    print(' '.join('%04X' % crc_byte(b) for b in range(256)))
else:
    for name in sys.argv[2:]:
        data = open(name, 'rb').read()
        total = 0
        for start in range(0, len(data), 10240):
            p = q = 0
            for b in data[start:start + 10240]:
                p ^= b << 8
                for _ in range(8):
                    p = ((p << 1) ^ 0x1021) if p & 0x8000 else (p << 1)
                    p &= 0xFFFF
                q = ((q ^ b) << 1) & 0xFFFF
            total ^= (q << 16) | p
        print('%08X' % total)
)";

// Sums the whole string in one call, which gives the value that the tests feeding data in parts
// must reach.
uint32_t sum_of(const std::string& s) {
  return kv::file_checksum(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(Checksum, KnownValues) {
  // The high half can be followed by hand: 0x61 doubled is 0xC2, xor 0x62 and doubled is 0x140,
  // xor 0x63 and doubled is 0x246.
  EXPECT_EQ(sum_of("abc"), 0x02469DD6u);
  EXPECT_EQ(sum_of(""), 0u);
  EXPECT_EQ(sum_of(std::string(20480, 'z')), 0u);   // two equal pieces cancel out
  const std::string piece(10240, '\x5A');
  EXPECT_EQ(sum_of(piece), kv::checksum_piece(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
  // The extra byte opens a second piece, whose high half is 0xC2, so the joined value has to
  // change.
  EXPECT_NE(sum_of(piece + "a"), sum_of(piece));
}

// Zeros after data within a piece still shift both halves, so add_zeros cannot just ignore them. A
// piece holding nothing but zeros adds 0, and so do zeros at the start of a piece.
TEST(Checksum, ZerosPassedOverGiveTheValueOfZerosRead) {
  // Runs of zeros (the holes of a sparse file) between data, starting and ending inside a
  // piece, on a piece boundary, and spanning many pieces.
  struct Case {
    size_t before, zeros, after;
  };
  std::mt19937 rng(7);
  // The second case ends its zeros exactly at 3 + 10237 = 10240, the third runs 3 bytes into the
  // next piece, and the fourth covers two whole pieces.
  for (Case k : {Case{0, 5, 3}, Case{3, 10237, 4}, Case{3, 10240, 4}, Case{10240, 20480, 1},
                 Case{5000, 3 * 10240 + 77, 6000}, Case{1, 0, 1}, Case{0, 100000, 0}}) {
    std::string a(k.before, '\0'), b(k.after, '\0');
    // Setting the low bit keeps every data byte nonzero, so the run of zeros has exactly the
    // length the case gives.
    for (char& c : a) c = char(rng() | 1);
    for (char& c : b) c = char(rng() | 1);
    kv::FileChecksum skipped;
    skipped.add(reinterpret_cast<const uint8_t*>(a.data()), a.size());
    skipped.add_zeros(k.zeros);
    skipped.add(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    EXPECT_EQ(skipped.value(), sum_of(a + std::string(k.zeros, '\0') + b))
        << k.before << " " << k.zeros << " " << k.after;
  }
}

TEST(Checksum, TableAndFilesAgreeWithTheReference) {
  if (!kvtest::require_tool("python3")) return;
  kvtest::TempDir tmp;
  kvtest::write_file(tmp / "ref.py", kReference);
  std::string out;
  ASSERT_EQ(kvtest::run("python3 '" + (tmp / "ref.py") + "' table", &out), 0);
  std::string ours;
  char b[16];
  for (int i = 0; i < 256; ++i) {
    // The first entry goes without a leading blank, because the script joins its entries with
    // single blanks; print adds the final line feed.
    std::snprintf(b, sizeof b, i ? " %04X" : "%04X", kv::crc16_table()[i]);
    ours += b;
  }
  EXPECT_EQ(out, ours + "\n");

  std::mt19937 rng(63);
  std::string names, want;
  // The sizes lie on both sides of 16 and of the 10240-byte piece, and 40960 is exactly four
  // pieces.
  for (size_t size : {size_t(1), size_t(3), size_t(15), size_t(16), size_t(17), size_t(10239), size_t(10240),
                      size_t(10241), size_t(30000), size_t(40960)}) {
    std::string data(size, '\0');
    for (char& c : data) c = char(rng());
    const std::string name = tmp / ("f" + std::to_string(size));
    kvtest::write_file(name, data);
    // The script prints one sum per name in argument order, so names and want must grow together.
    names += " '" + name + "'";
    // Fed in odd pieces, as reads of any size bring them.
    kv::FileChecksum c;
    // 777 does not divide 10240: the call starting at 10101 carries bytes of two pieces, so add
    // has to split it at the boundary.
    for (size_t i = 0; i < size; i += 777)
      c.add(reinterpret_cast<const uint8_t*>(data.data()) + i, std::min<size_t>(777, size - i));
    EXPECT_EQ(c.value(), sum_of(data)) << size;
    std::snprintf(b, sizeof b, "%08X", c.value());
    want += std::string(b) + "\n";
  }
  ASSERT_EQ(kvtest::run("python3 '" + (tmp / "ref.py") + "' files" + names, &out), 0);
  EXPECT_EQ(out, want);
}

TEST(ChecksumTable, RecordsOnDiskAndTheirLookup) {
  kv::ChecksumTable t;
  // Eight bytes of name and three of extension, padded with blanks; README with TXT fills all 11,
  // leaving no room for a terminator.
  char key[11];
  kv::checksum_key("ABC", "", key);
  kv::checksum_store(t, key, 0x02469DD6);
  kv::checksum_key("README", "TXT", key);
  kv::checksum_store(t, key, 1);
  kv::checksum_store(t, key, 7);   // overwritten in place, not appended
  ASSERT_EQ(t.records.size(), 2u);
  // This points into the vector of t, so t must not gain records while bytes is in use.
  const auto* bytes = reinterpret_cast<const uint8_t*>(t.records.data());
  // The checksum follows the 11 name bytes with its lowest byte first, and a zero byte fills the
  // record to 16.
  const uint8_t want[16] = {'A', 'B', 'C', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0xD6, 0x9D, 0x46, 0x02, 0};
  EXPECT_EQ(std::memcmp(bytes, want, 16), 0);
  EXPECT_EQ(std::memcmp(bytes + 16, "README  TXT\x07\0\0\0\0", 16), 0);

  kv::ChecksumTable back;
  ASSERT_EQ(kv::checksum_table_parse(bytes, 32, back), 0);
  kv::checksum_key("README", "TXT", key);
  ASSERT_NE(kv::checksum_find(back, key), nullptr);
  const uint32_t stored = kv::checksum_find(back, key)->checksum;   // a copy: the field is packed
  EXPECT_EQ(stored, 7u);
  // TX is padded to "TX ", which differs from TXT in the last byte, so a lookup must compare the
  // whole key.
  kv::checksum_key("README", "TX", key);
  EXPECT_EQ(kv::checksum_find(back, key), nullptr);
  EXPECT_FALSE(back.modified);
  EXPECT_EQ(kv::checksum_table_parse(bytes, 17, back), 2106);
  // An empty table is valid, and parsing it leaves none of the two records read into back earlier.
  EXPECT_EQ(kv::checksum_table_parse(bytes, 0, back), 0);
  EXPECT_TRUE(back.records.empty());
}

// Tables of any bytes and lengths, as a damaged or foreign file brings them: refused unless
// whole records, and every record found again by its own name bytes.
TEST(ChecksumTable, AnyBytesParseSafely) {
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes(rng() % 200);
    // Three bytes in four come from A, B and C, the rest from the full range, so names also hold
    // zeros and high bytes.
    for (auto& b : bytes) b = uint8_t(rng() % 4 ? 'A' + rng() % 3 : rng());
    kv::ChecksumTable t;
    const int rc = kv::checksum_table_parse(bytes.data(), bytes.size(), t);
    // Of the 200 possible lengths 13 are multiples of 16, so most rounds test the refusal and
    // about 20 reach the lookups with success.
    ASSERT_EQ(rc, bytes.size() % 16 ? 2106 : 0);
    for (const kv::ChecksumRecord& r : t.records) {
      const kv::ChecksumRecord* found = kv::checksum_find(t, r.name);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(std::memcmp(found->name, r.name, 11), 0);
      EXPECT_LE(found, &r);   // a name stored twice is found at its first record
    }
  }
}

}  // namespace
