// The byte comparison: identical files, a difference anywhere, sizes that differ either
// way, files that cannot be opened, and the difference hook of a comparison that asks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copymove/copymove_support.h"
#include "fileops/byte_compare.h"

using namespace kv;

namespace {

class ByteCompare : public kvtest::MachineFixture {};

TEST_F(ByteCompare, QuietResults) {
  const std::string base = cmtest::pattern(3 * kCompareHalf + 100, 5);
  auto flip = [&](size_t at) {
    std::string s = base;
    s[at] = static_cast<char>(s[at] ^ 0x40);
    return s;
  };
  put("BASE.BIN", base);
  struct Case { const char* what; std::string other; int expect; };
  const std::vector<Case> cases = {
      {"identical", base, 0},
      {"first byte", flip(0), 2196},
      {"last byte", flip(base.size() - 1), 2196},
      {"second chunk", flip(kCompareHalf + 3), 2196},
      {"shorter, same start", base.substr(0, base.size() - 1), 2195},
      {"shorter at a chunk edge", base.substr(0, 2 * kCompareHalf), 2195},
      {"longer, same start", base + "x", 2195},
      {"longer by more than ten", base + std::string(50, 'y'), 2195},
      {"empty", "", 2195},
  };
  for (const Case& c : cases) {
    put("OTHER.BIN", c.other);
    EXPECT_EQ(byte_compare("C:\\BASE.BIN", "C:\\OTHER.BIN", true), c.expect) << c.what;
  }
  // An empty source against an empty and a non-empty file.
  put("EMPTY.BIN", "");
  put("E2.BIN", "");
  EXPECT_EQ(byte_compare("C:\\EMPTY.BIN", "C:\\E2.BIN", true), 0);
  EXPECT_EQ(byte_compare("C:\\EMPTY.BIN", "C:\\BASE.BIN", true), 2195);
  // With the caller's copy buffer.
  std::vector<char> buf(2 * kCompareHalf);
  EXPECT_EQ(byte_compare("C:\\BASE.BIN", "C:\\BASE.BIN", true, buf.data()), 0);
}

TEST_F(ByteCompare, FilesThatCannotBeOpened) {
  put("A.TXT", "a");
  EXPECT_EQ(byte_compare("C:\\NONE.TXT", "C:\\A.TXT", true), 2017);
  EXPECT_EQ(byte_compare("C:\\A.TXT", "C:\\NONE.TXT", true), 2032);
  // Even for an empty source the compared file must exist.
  put("EMPTY.TXT", "");
  EXPECT_EQ(byte_compare("C:\\EMPTY.TXT", "C:\\NONE.TXT", true), 2032);
}

struct Seen {
  std::vector<uint64_t> offsets;
  std::vector<std::pair<int, int>> bytes;
  int answer = 1;
  int polls = 0;
  int cancel_at = -1;
};

TEST_F(ByteCompare, AskingComparisonReportsOffsetsAndBytes) {
  std::string a = cmtest::pattern(2 * kCompareHalf + 10, 1);
  std::string b = a;
  b[7] = static_cast<char>(0x41);
  a[7] = static_cast<char>(0x42);
  b[kCompareHalf + 1] = static_cast<char>(a[kCompareHalf + 1] ^ 1);
  put("A.BIN", a);
  put("B.BIN", b);
  Seen seen;
  CompareHooks hooks;
  hooks.ctx = &seen;
  hooks.difference = [](uint64_t off, uint8_t x, uint8_t y, void* ctx) {
    auto* s = static_cast<Seen*>(ctx);
    s->offsets.push_back(off);
    s->bytes.emplace_back(x, y);
    return s->answer;
  };
  hooks.poll_cancel = [](void* ctx) {
    auto* s = static_cast<Seen*>(ctx);
    return ++s->polls == s->cancel_at ? 1 : 0;
  };
  // "Recherche suivante" through every difference: 2196 at the end.
  EXPECT_EQ(byte_compare("C:\\A.BIN", "C:\\B.BIN", false, nullptr, &hooks), 2196);
  ASSERT_EQ(seen.offsets.size(), 2u);
  EXPECT_EQ(seen.offsets[0], 7u);
  EXPECT_EQ(seen.bytes[0], std::make_pair(0x42, 0x41));
  EXPECT_EQ(seen.offsets[1], static_cast<uint32_t>(kCompareHalf + 1));
  EXPECT_EQ(seen.polls, 3);  // after each chunk
  // "Fichier suivant" ends at the first difference; "Annuler" cancels.
  seen = Seen{};
  seen.answer = 0;
  EXPECT_EQ(byte_compare("C:\\A.BIN", "C:\\B.BIN", false, nullptr, &hooks), 2196);
  EXPECT_EQ(seen.offsets.size(), 1u);
  seen = Seen{};
  seen.answer = 2;
  EXPECT_EQ(byte_compare("C:\\A.BIN", "C:\\B.BIN", false, nullptr, &hooks), 3670);
  // Cancel between chunks of identical files.
  seen = Seen{};
  seen.cancel_at = 2;
  EXPECT_EQ(byte_compare("C:\\A.BIN", "C:\\A.BIN", false, nullptr, &hooks), 3670);
  // Quiet: no hook is called.
  seen = Seen{};
  EXPECT_EQ(byte_compare("C:\\A.BIN", "C:\\B.BIN", true, nullptr, &hooks), 2196);
  EXPECT_TRUE(seen.offsets.empty());
  EXPECT_EQ(seen.polls, 0);
}

}  // namespace
