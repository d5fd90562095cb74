// Real bytes whose compression sends Huffman codes of 17 bits and more.
//
// The adaptive tree gets deeper than 16 levels when a few symbols have frequencies that
// grow like the Fibonacci numbers above a crowd of symbols seen once: the crowd then sits
// at the bottom of a long chain. The bytes below are built so that the greedy parse of the
// compressor is a planned sequence of matches whose lengths (the heavy symbols) follow
// those frequencies, with a fresh literal now and then (a crowd symbol, coded deep).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lhasa_oracle.h"
#include "packer/lzhuf.h"
#include "support/oracle.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;

namespace {

// Window positions a match can come from: the ring less the look-ahead.
constexpr std::size_t kReach = 4096 - 60 - 1;

// Appends planned matches and checks, with a brute-force search over 3-byte hash chains,
// that the compressor's longest match at each token is exactly the planned length.
class PlannedParse {
 public:
  std::vector<uint8_t> bytes;

  // The longest match at pos (0 when shorter than 3) among the positions before it.
  unsigned longest(std::size_t pos) {
    index_upto(pos);
    if (pos + 3 > bytes.size()) return 0;
    unsigned best = 0;
    for (int q = head_[key(pos)]; q >= 0 && std::size_t(q) + kReach >= pos; q = prev_[q]) {
      unsigned k = 0;
      while (k < 60 && pos + k < bytes.size() && bytes[q + k] == bytes[pos + k]) ++k;
      best = std::max(best, k);
    }
    return best < 3 ? 0 : best;
  }

 private:
  unsigned key(std::size_t p) const {
    return (bytes[p] * 65599u + bytes[p + 1] * 257u + bytes[p + 2]) & 0xFFFF;
  }
  // Positions before `end` join the chains; their bytes no longer change.
  void index_upto(std::size_t end) {
    for (; indexed_ < end; ++indexed_) {
      prev_.push_back(head_[key(indexed_)]);
      head_[key(indexed_)] = int(indexed_);
    }
  }
  std::vector<int> head_ = std::vector<int>(1 << 16, -1), prev_;
  std::size_t indexed_ = 0;
};

struct DeepInput {
  std::vector<uint8_t> bytes;
  unsigned unplanned = 0;  // tokens whose planned length could not be made exact
};

DeepInput deep_tree_bytes(unsigned segments) {
  std::mt19937 g(1);
  auto fresh = [&] {
    uint8_t b;
    do b = uint8_t(g());
    while (b == ' ' || b == 0);  // the ring starts as blanks: no match against it
    return b;
  };
  PlannedParse pp;
  for (int i = 0; i < 1000; ++i) pp.bytes.push_back(fresh());
  // Nine match lengths, 8-16 bytes, picked in a smooth round robin with Fibonacci weights.
  constexpr int kHeavy = 9;
  double w[kHeavy], due[kHeavy] = {}, total = 0, a = 1, b = 1;
  for (double& x : w) {
    x = a;
    total += a;
    double c = a + b;
    a = b;
    b = c;
  }
  DeepInput out;
  std::size_t last_start = 0, literal_at = 0;
  unsigned last_len = 0;
  bool literal = false;
  for (unsigned s = 0; s < segments; ++s) {
    int pick = 0;
    for (int i = 0; i < kHeavy; ++i) {
      due[i] += w[i];
      if (due[i] > due[pick]) pick = i;
    }
    due[pick] -= total;
    const unsigned len = 8 + pick;
    const std::size_t start = pp.bytes.size();
    bool exact = false;
    for (int attempt = 0; attempt < 200 && !exact; ++attempt) {
      std::size_t from = start - std::min<std::size_t>(start, len + g() % (4000 - len));
      pp.bytes.resize(start);
      for (unsigned k = 0; k < len; ++k) pp.bytes.push_back(pp.bytes[from + k]);
      // The bytes just added end the previous token where it was planned to end.
      exact = (!last_len || pp.longest(last_start) == last_len) &&
              (!literal || pp.longest(literal_at) == 0);
    }
    out.unplanned += !exact;
    last_start = start;
    last_len = len;
    literal = false;
    if (s % 3000 == 2999) {  // a fresh literal, rarely, so the crowd stays light
      literal_at = pp.bytes.size();
      for (int attempt = 0; attempt < 50; ++attempt) {
        pp.bytes.resize(literal_at);
        pp.bytes.push_back(fresh());
        if (pp.longest(last_start) == last_len) break;
      }
      literal = true;
      last_len = 0;
    }
  }
  out.bytes = std::move(pp.bytes);
  return out;
}

}  // namespace

TEST(LzhufLongCodes, RealBytesGiveCodesOf17BitsThatLiblhasaDecodes) {
  DeepInput in = deep_tree_bytes(100000);
  EXPECT_EQ(0u, in.unplanned);
  std::vector<uint8_t> code, back;
  LzhufStats sent, received;
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), in.bytes.data(), in.bytes.size(), code, &sent));
  // One symbol per planned token: the parse was the planned one.
  EXPECT_EQ(sent.symbols, 1000u + 100000u + 100000u / 3000u);
  EXPECT_GE(sent.max_code_bits, 17u);
  ASSERT_EQ(0, lzhuf_expand_buffer(tables(), code.data(), code.size(), in.bytes.size(), back,
                                   &received));
  EXPECT_EQ(received.max_code_bits, sent.max_code_bits);
  EXPECT_TRUE(back == in.bytes);
  EXPECT_TRUE(kvtest::lh::lhasa_decode(code, in.bytes.size()) == in.bytes);

  // The lhasa command tests a member holding this stream.
  ASSERT_TRUE(kvtest::require_tool("lhasa"));
  kvtest::TempDir dir;
  auto arc = kvtest::lh::lha_archive("PROFOND.BIN", code, in.bytes);
  kvtest::write_file(dir / "p.lzh", std::string(arc.begin(), arc.end()));
  std::string said;
  EXPECT_EQ(0, kvtest::run("lhasa t " + (dir / "p.lzh") + " 2>&1", &said)) << said;
  EXPECT_NE(said.find("Tested"), std::string::npos) << said;
}
