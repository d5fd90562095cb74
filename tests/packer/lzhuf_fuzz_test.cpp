// Seeded differential run: the same random and mutated code streams go to our expander
// and to liblhasa's "-lh1-" decoder; both must give the same bytes, and ours must say
// whether the stream was long enough. A longer run lives in tools/fuzz_packer.
#include <gtest/gtest.h>

#include <random>

#include "lhasa_oracle.h"
#include "packer/lzhuf.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;

namespace {

void compare(const std::vector<uint8_t>& code, std::size_t size, const char* what, int i) {
  std::vector<uint8_t> ours;
  int rc = lzhuf_expand_buffer(tables(), code.data(), code.size(), size, ours);
  std::vector<uint8_t> theirs = kvtest::lh::lhasa_decode(code, size);
  ASSERT_TRUE(rc == 0 || rc == 2018) << what << " " << i;
  EXPECT_EQ(ours.size(), theirs.size()) << what << " " << i;
  EXPECT_TRUE(ours == theirs) << what << " " << i;
  EXPECT_EQ(rc == 0, ours.size() == size) << what << " " << i;
}

}  // namespace

TEST(LzhufDifferential, RandomStreams) {
  std::mt19937 g(20260101);
  for (int i = 0; i < 300; ++i) {
    std::size_t n = g() % 3000;
    std::vector<uint8_t> code(n);
    for (auto& b : code) b = uint8_t(g());
    compare(code, g() % 20000, "random", i);
  }
}

TEST(LzhufDifferential, MutatedStreams) {
  std::mt19937 g(777);
  std::vector<std::vector<uint8_t>> seeds = {kvtest::pk::text_bytes(1, 30000),
                                             kvtest::pk::random_bytes(2, 8000),
                                             std::vector<uint8_t>(20000, 0)};
  for (int s = 0; s < int(seeds.size()); ++s) {
    std::vector<uint8_t> code;
    ASSERT_EQ(0, lzhuf_compress_buffer(tables(), seeds[s].data(), seeds[s].size(), code));
    for (int i = 0; i < 100; ++i) {
      std::vector<uint8_t> m = code;
      int edits = 1 + int(g() % 8);
      for (int e = 0; e < edits && !m.empty(); ++e) {
        std::size_t at = g() % m.size();
        switch (g() % 4) {
          case 0: m[at] ^= uint8_t(1u << (g() % 8)); break;
          case 1: m[at] = uint8_t(g()); break;
          case 2: m.erase(m.begin() + long(at)); break;
          case 3: m.resize(at); break;
        }
      }
      compare(m, seeds[s].size() + (g() % 3 == 0 ? g() % 5000 : 0), "mutated", s * 1000 + i);
    }
  }
}
