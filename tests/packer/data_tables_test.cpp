#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "packer/data_tables.h"
#include "platform/resources.h"
#include "support/oracle.h"

using namespace kv::packer;

namespace {
std::vector<uint8_t> built() {
  std::vector<uint8_t> d(kDataFileSize);
  build_kstdata(d.data());
  return d;
}
}  // namespace

TEST(DataTables, ShippedFileEqualsGenerator) {
  auto d = built();
  bool found = false;
  std::string_view res = kv::res::get("kstdata2.bin", &found);
  ASSERT_TRUE(found);
  ASSERT_EQ(res.size(), kDataFileSize);
  EXPECT_EQ(0, std::memcmp(res.data(), d.data(), kDataFileSize));
  std::string file = kvtest::read_file(std::string(KV_SOURCE_DIR) + "/src/resources/kstdata2.bin");
  ASSERT_EQ(file.size(), kDataFileSize);
  EXPECT_EQ(0, std::memcmp(file.data(), d.data(), kDataFileSize));
  // The generator program the build ran wrote the same bytes.
  EXPECT_EQ(kvtest::read_file(std::string(KV_BINARY_DIR) + "/kstdata2.bin"), file);
}

TEST(DataTables, LayoutCoversTheFileOnce) {
  std::vector<int> owner(kDataFileSize, -1);
  for (int n = 0; n < 7; ++n)
    for (int i = 0; i < kDataTables[n].size; ++i) {
      ASSERT_EQ(owner[kDataTables[n].offset + i], -1);
      owner[kDataTables[n].offset + i] = n;
    }
  for (int o : owner) EXPECT_NE(o, -1);
  uint8_t buf[263];
  EXPECT_FALSE(data_table(built().data(), 7, buf));
}

TEST(DataTables, PositionTablesArePublishedLzhufTables) {
  auto d = built();
  const uint8_t* p_len = data_table_ptr(d.data(), 0);
  const uint8_t* p_code = data_table_ptr(d.data(), 1);
  const uint8_t* d_len = data_table_ptr(d.data(), 2);
  const uint8_t* d_code = data_table_ptr(d.data(), 3);
  // Spot values of the published tables.
  const uint8_t code_head[8] = {0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68};
  EXPECT_EQ(0, std::memcmp(p_code, code_head, 8));
  EXPECT_EQ(p_code[63], 0xFF);
  EXPECT_EQ(p_code[12], 0x90);
  EXPECT_EQ(p_code[24], 0xC0);
  EXPECT_EQ(p_code[48], 0xF0);
  int counts[9] = {};
  for (int u = 0; u < 64; ++u) counts[p_len[u]]++;
  EXPECT_EQ(counts[3], 1);
  EXPECT_EQ(counts[4], 3);
  EXPECT_EQ(counts[5], 8);
  EXPECT_EQ(counts[6], 12);
  EXPECT_EQ(counts[7], 24);
  EXPECT_EQ(counts[8], 16);
  EXPECT_EQ(d_code[0], 0);
  EXPECT_EQ(d_code[31], 0);
  EXPECT_EQ(d_code[32], 1);
  EXPECT_EQ(d_code[0x50], 4);
  EXPECT_EQ(d_code[255], 63);
  EXPECT_EQ(d_len[0], 3);
  EXPECT_EQ(d_len[255], 8);
  EXPECT_EQ(validate_lzhuf_tables(d.data()), 0);
}

TEST(DataTables, ValidationFindsDamagedTables) {
  struct Case {
    int table, index, value, expect;
  } cases[] = {
      {0, 0, 1, 1},      // a length below 2
      {0, 63, 9, 1},     // a length above 8
      {0, 0, 2, 2},      // a length that overlaps the next code
      {1, 5, 0x59, 2},   // a code with bits below its length
      {1, 1, 0x30, 2},   // two values with one code
      {2, 200, 5, 3},    // a decoding length that disagrees
      {3, 17, 1, 4},     // a decoding value that disagrees
  };
  for (const Case& c : cases) {
    auto d = built();
    d[kDataTables[c.table].offset + c.index] = uint8_t(c.value);
    EXPECT_EQ(validate_lzhuf_tables(d.data()), c.expect) << "table " << c.table << " index " << c.index;
  }
}

TEST(DataTables, PasswordTablesHoldEveryByteValue) {
  auto d = built();
  for (int n : {4, 5}) {
    std::set<int> seen(data_table_ptr(d.data(), n), data_table_ptr(d.data(), n) + 256);
    EXPECT_EQ(seen.size(), 256u) << "table " << n;
  }
  // The two tables differ and are not the identity.
  EXPECT_NE(0, std::memcmp(data_table_ptr(d.data(), 4), data_table_ptr(d.data(), 5), 256));
  int fixed = 0;
  for (int i = 0; i < 256; ++i) fixed += data_table_ptr(d.data(), 4)[i] == i;
  EXPECT_LT(fixed, 10);
}

TEST(DataTables, BootSectorStart) {
  auto d = built();
  const uint8_t* b = data_table_ptr(d.data(), 6);
  EXPECT_EQ(b[0], 0xEB);  // short jump to the code at 0x3E
  EXPECT_EQ(b[1], 0x3C);
  EXPECT_EQ(b[2], 0x90);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 3), 8), "KSTVANE2");
  EXPECT_EQ(b[38], 0x29);
  EXPECT_EQ(b[62], 0xFA);  // the code starts where the jump lands
  // mov si points at the message, which is zero-terminated inside the table.
  ASSERT_EQ(b[73], 0xBE);
  unsigned msg = unsigned(b[74] | b[75] << 8) - 0x7C00;
  ASSERT_LT(msg, 208u);
  std::string text(reinterpret_cast<const char*>(b + msg));
  EXPECT_NE(text.find("Disque non-syst\x8Ame"), std::string::npos);
  EXPECT_LT(msg + text.size(), 208u);
}
