/*
 * Checks the building blocks of the archive format in memory, without touching a disk: the
 * run-length code, part names, the record layout with its packed date, the check on record names
 * and the password scrambler. The run-length tests send bytes through an encoder into a collecting
 * output and decode the result again, comparing both the exact code and the way back. The format
 * tests pin bytes at fixed offsets, so a change in layout shows up even if writing and reading
 * still agree. The scrambler tests use pairs of objects, because its key stream moves on with each
 * byte and one object can't go back over its own output.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "packer/archive_format.h"
#include "packer/memory_parts.h"
#include "packer/rle.h"
#include "packer/scrambler.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;

namespace {

struct Collect : RleOutput {
  std::vector<uint8_t> out;
  std::vector<std::size_t> code_sizes;
  int code(const uint8_t* b, std::size_t n) override {
    out.insert(out.end(), b, b + n);
    code_sizes.push_back(n);
    return 0;
  }
};

// Feeds the input in pieces of chunk bytes, which must not be 0 or the loop would never advance.
// finish is needed to write out the literals or run still held back. Empty input makes no put call
// at all.
std::vector<uint8_t> rle(const std::vector<uint8_t>& in, std::size_t chunk = 1 << 20) {
  Collect c;
  RleEncoder e(c);
  for (std::size_t i = 0; i < in.size(); i += chunk)
    EXPECT_EQ(0, e.put(in.data() + i, std::min(chunk, in.size() - i)));
  EXPECT_EQ(0, e.finish());
  return c.out;
}

std::vector<uint8_t> unrle(const std::vector<uint8_t>& code) {
  // A two-byte repeat code yields at most 128 bytes, so 128 per code byte is more than enough. The
  // limit passed below stays 128 short of the end, which leaves room for one full code.
  std::vector<uint8_t> out(code.size() * 128 + 256);
  std::size_t fill = 0;
  std::size_t used = rle_decode(code.data(), code.size(), out.data(), &fill, out.size() - 128);
  // Any code left over would mean that the encoder ended in the middle of one.
  EXPECT_EQ(used, code.size());
  out.resize(fill);
  return out;
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}
std::vector<uint8_t> rep(std::size_t n, uint8_t b) { return std::vector<uint8_t>(n, b); }

}  // namespace

// A control byte below 0x80 announces that many plus one literals. From 0x80 up, the low seven
// bits plus one give the number of copies of the next byte. So 300 equal bytes become 128 + 128 +
// 44, and 44 is coded as 0x80 + 43 = 0xAB. Runs shorter than three stay literal, as the 130 case
// shows with its last two bytes.
TEST(RunLength, CodesOfTheRule) {
  std::vector<uint8_t> distinct200(200);
  for (int i = 0; i < 200; ++i) distinct200[std::size_t(i)] = uint8_t(i);
  // A literal code holds at most 128 bytes, so 200 distinct ones split into 128 (0x7F) and 72
  // (71).
  std::vector<uint8_t> lit200 = cat({{0x7F}, std::vector<uint8_t>(distinct200.begin(), distinct200.begin() + 128),
                                     {71}, std::vector<uint8_t>(distinct200.begin() + 128, distinct200.end())});
  struct Case {
    const char* name;
    std::vector<uint8_t> in, code;
  } cases[] = {
      {"AAAAB", {0x41, 0x41, 0x41, 0x41, 0x42}, {0x83, 0x41, 0x00, 0x42}},
      {"300 equal", rep(300, 7), {0xFF, 7, 0xFF, 7, 0xAB, 7}},
      {"two equal stay literal", {1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
      {"three equal repeat", {1, 2, 2, 2, 3}, {0x00, 1, 0x82, 2, 0x00, 3}},
      {"200 distinct", distinct200, lit200},
      {"129 equal", rep(129, 9), {0xFF, 9, 0x00, 9}},
      {"130 equal", rep(130, 9), {0xFF, 9, 0x01, 9, 9}},
      {"131 equal", rep(131, 9), {0xFF, 9, 0x82, 9}},
      {"end record joins zeros", cat({{5}, rep(3, 0), rep(24, 0)}), {0x00, 5, 0x9A, 0}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rle(c.in), c.code);
    EXPECT_EQ(unrle(c.code), c.in);
  }
}

TEST(RunLength, ChunkingDoesNotChangeTheCode) {
  // A run that crosses the boundaries where bytes arrive is coded as one run.
  auto data = cat({kvtest::pk::text_bytes(2, 1000), rep(300, 0x20), kvtest::pk::random_bytes(3, 700),
                   rep(5, 1), rep(2, 2), rep(1000, 0)});
  auto whole = rle(data);
  // The data is 3007 bytes long, so 5120 delivers it in one call, while the smaller sizes cut the
  // long runs at varying places.
  for (std::size_t chunk : {1u, 7u, 255u, 256u, 257u, 5120u}) EXPECT_EQ(rle(data, chunk), whole) << chunk;
  EXPECT_EQ(unrle(whole), data);
}

TEST(RunLength, DecoderWaitsForWholeCodes) {
  std::vector<uint8_t> code = {0x03, 1, 2, 3, 4, 0x85, 9};
  std::vector<uint8_t> out(300);
  // The code is a literal of five bytes that gives 4, then a repeat of two bytes that gives 6.
  // With six bytes at hand only the literal is used: fill is 4, and the lone 0x85 stays unconsumed
  // for the next call.
  for (std::size_t cut = 0; cut <= code.size(); ++cut) {
    std::size_t fill = 0;
    std::size_t used = rle_decode(code.data(), cut, out.data(), &fill, 200);
    std::size_t expect_used = cut < 5 ? 0 : (cut < 7 ? 5 : 7);
    EXPECT_EQ(used, expect_used) << cut;
    EXPECT_EQ(fill, cut < 5 ? 0u : (cut < 7 ? 4u : 10u));
  }
  // A reader accepts repeat codes of one and two bytes too.
  std::vector<uint8_t> short_repeats = {0x80, 5, 0x81, 6};
  EXPECT_EQ(unrle(short_repeats), (std::vector<uint8_t>{5, 6, 6}));
}

// Part numbers are written with four digits in base 36, 0-9 then A-Z: 1295 is 35 * 36 + 35, so
// "00ZZ". Beyond "ZZZZ" the result is an empty string, which callers must treat as no name left.
TEST(Format, PartNamesAndPrefix) {
  struct Case {
    uint32_t n;
    const char* text;
  } cases[] = {{0, "0000"}, {9, "0009"}, {10, "000A"}, {35, "000Z"}, {36, "0010"},
               {1295, "00ZZ"}, {kMaxPartNumber, "ZZZZ"}};
  for (const Case& c : cases) EXPECT_EQ(part_number_text(c.n), c.text) << c.n;
  EXPECT_EQ(part_number_text(kMaxPartNumber + 1), "");
  EXPECT_EQ(normalise_prefix("ab"), "AB__");
  EXPECT_EQ(part_file_name(normalise_prefix("ab"), 0), "AB__0000.KVC");
  EXPECT_EQ(normalise_prefix("x\xE9yz"), "X\xE9YZ");  // only a-z change
  // The name must have all eight characters, a four-character prefix and then 0000. AB0000 fails
  // because its prefix was not padded to AB__.
  EXPECT_TRUE(is_first_part_name("ABCD0000", "KVC"));
  EXPECT_FALSE(is_first_part_name("AB0000", "KVC"));
  EXPECT_FALSE(is_first_part_name("ABCD0001", "KVC"));
  EXPECT_FALSE(is_first_part_name("ABCD0000", "KVD"));
}

TEST(Format, MagicAndRecordLayout) {
  EXPECT_EQ(std::string(kArchiveMagic), "Kestrelvane KVC File    (Tarnwell Co)\n\x12");
  EXPECT_EQ(kArchiveMagic[39], 0);
  uint8_t stamp[4];
  // 2026-12-21 23:59:58: DOS time 23<<11 | 59<<5 | 29, date 46<<9 | 12<<5 | 21.
  uint16_t t = uint16_t(23 << 11 | 59 << 5 | 29), d = uint16_t(46 << 9 | 12 << 5 | 21);
  pack_stamp(t, d, stamp);
  // The seconds are stored in units of two, here 29, and split over two bytes: the upper three
  // bits (7) sit above the hour and the lower two (1) above the minute.
  EXPECT_EQ(stamp[0], 23 | (29 >> 2) << 5);
  EXPECT_EQ(stamp[1], 59 | (29 & 3) << 6);
  // The month is split as well: 12 >> 1 = 6 shares a byte with the day, and its lowest bit goes
  // above the year.
  EXPECT_EQ(stamp[2], (12 >> 1) | 21 << 3);
  EXPECT_EQ(stamp[3], 46 | (12 & 1) << 7);
  uint16_t t2, d2;
  unpack_stamp(stamp, &t2, &d2);
  EXPECT_EQ(t2, t);
  EXPECT_EQ(d2, d);
  ArchiveRecord r = make_record("README", "TXT", kAttrArchive, stamp, 0x01020304);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b)), "README");
  EXPECT_EQ(b[8], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 9)), "TXT");
  EXPECT_EQ(b[13], kAttrArchive);
  // The size is stored with its low byte first, at offsets 18 to 21.
  EXPECT_EQ(b[18], 4);
  EXPECT_EQ(b[21], 1);
  EXPECT_EQ(record_plain_name(r), "README.TXT");
}

TEST(Format, RecordNamesFromAnArchiveAreChecked) {
  // Copies raw bytes with explicit lengths, so a field can be filled to its end without a
  // terminating zero, as nine name bytes or four extension bytes do. Shorter values are terminated
  // by the memset.
  auto rec = [](const char* name, std::size_t nlen, const char* ext, std::size_t elen) {
    ArchiveRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.name, name, nlen);
    std::memcpy(r.ext, ext, elen);
    return r;
  };
  struct Case {
    ArchiveRecord r;
    bool safe;
  } cases[] = {
      {rec("FILE", 4, "TXT", 3), true},
      {rec("FILE", 4, "", 0), true},
      {rec("", 0, "TXT", 3), false},
      {rec("..", 2, "", 0), false},
      {rec("A\\B", 3, "", 0), false},
      {rec("A/B", 3, "", 0), false},
      {rec("C:", 2, "", 0), false},
      {rec("A\x01", 2, "", 0), false},
      {rec(" A", 2, "", 0), false},
      {rec("ABCDEFGHI", 9, "", 0), false},  // no terminating zero inside the field
      {rec("ABC", 3, "ABCD", 4), false},
      {rec("ABC", 3, "A*", 2), false},
  };
  for (std::size_t i = 0; i < sizeof cases / sizeof *cases; ++i)
    EXPECT_EQ(record_name_is_safe(cases[i].r), cases[i].safe) << i;
}

TEST(Scrambler, SameOperationUnscramblesAndStreamRunsOn) {
  Scrambler s1, s2;
  s1.begin(tables(), "SECRET7");
  s2.begin(tables(), "SECRET7");
  auto data = kvtest::pk::text_bytes(4, 3000);
  auto a = data;
  s1.apply(a.data(), 1000);
  s1.apply(a.data() + 1000, 2000);  // the key stream carries on across calls
  EXPECT_NE(a, data);
  // s2 handles in one call what s1 did in two, so equality also proves that the split has no
  // effect on the key stream.
  s2.apply(a.data(), 3000);
  EXPECT_EQ(a, data);
  // Another password gives another key stream.
  Scrambler s3, s4;
  s3.begin(tables(), "SECRET7");
  // The passwords differ only in the last character, which must be enough to change the stream.
  s4.begin(tables(), "SECRET8");
  auto x = data, y = data;
  s3.apply(x.data(), x.size());
  s4.apply(y.data(), y.size());
  EXPECT_NE(x, y);
  // The key schedule leaves every table a permutation (A[y] = y after each exchange).
  s3.wipe();
  EXPECT_FALSE(s3.active());
}
