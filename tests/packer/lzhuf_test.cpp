#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "lhasa_oracle.h"
#include "packer/lzhuf.h"
#include "support/oracle.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;

namespace {

struct Input {
  const char* name;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> fill(std::size_t n, uint8_t b) { return std::vector<uint8_t>(n, b); }

// Tokens whose symbol frequencies follow the Fibonacci numbers (eight literals), with a
// fresh literal every 500 tokens: this drives the adaptive tree deeper than 16 levels,
// and the fresh literals sit at the bottom.
std::vector<LzhufToken> deep_tree_tokens() {
  std::vector<double> w;
  double a = 1, b = 1;
  for (int i = 0; i < 8; ++i) {
    w.push_back(a);
    double c = a + b;
    a = b;
    b = c;
  }
  std::discrete_distribution<int> pick(w.begin(), w.end());
  std::mt19937 g(1);
  std::vector<LzhufToken> t;
  int fresh = 0;
  for (int i = 0; i < 30000; ++i) {
    t.push_back({uint16_t('A' + pick(g)), 0});
    if (i % 500 == 499) t.push_back({uint16_t(128 + fresh++ % 128), 0});
  }
  // And some matches, so positions are coded in the deep tree too.
  for (int i = 0; i < 50; ++i) t.push_back({uint16_t(253 + 3 + i % 58), uint16_t(i * 37)});
  return t;
}

// What the tokens stand for, with the ring starting as blanks.
std::vector<uint8_t> apply_tokens(const std::vector<LzhufToken>& tokens) {
  std::vector<uint8_t> ring(4096, ' '), out;
  unsigned r = 4036;
  for (const LzhufToken& t : tokens) {
    if (t.symbol < 256) {
      out.push_back(uint8_t(t.symbol));
      ring[r] = uint8_t(t.symbol);
      r = (r + 1) & 4095;
    } else {
      unsigned from = (r - t.position - 1) & 4095;
      for (unsigned k = 0; k < unsigned(t.symbol - 253); ++k) {
        uint8_t c = ring[(from + k) & 4095];
        out.push_back(c);
        ring[r] = c;
        r = (r + 1) & 4095;
      }
    }
  }
  return out;
}

std::vector<Input> inputs() {
  std::vector<Input> v;
  v.push_back({"one byte", {0x41}});
  v.push_back({"two bytes", {0x00, 0xFF}});
  v.push_back({"blanks 10000", fill(10000, ' ')});
  v.push_back({"zeros 300000", fill(300000, 0)});
  v.push_back({"random 70000", kvtest::pk::random_bytes(7, 70000)});
  v.push_back({"text 400000", kvtest::pk::text_bytes(3, 400000)});
  v.push_back({"match at the end", kvtest::pk::bytes_of("abcdefgh-abcdefgh")});
  std::vector<uint8_t> mixed = kvtest::pk::text_bytes(5, 50000);
  auto r = kvtest::pk::random_bytes(9, 20000);
  mixed.insert(mixed.end(), r.begin(), r.end());
  mixed.insert(mixed.end(), 5000, 0x20);
  v.push_back({"mixed", mixed});
  return v;
}

}  // namespace

TEST(Lzhuf, RoundTripAndLiblhasaDecodesOurCode) {
  for (const Input& in : inputs()) {
    SCOPED_TRACE(in.name);
    std::vector<uint8_t> code, back;
    ASSERT_EQ(0, lzhuf_compress_buffer(tables(), in.data.data(), in.data.size(), code));
    ASSERT_EQ(0, lzhuf_expand_buffer(tables(), code.data(), code.size(), in.data.size(), back));
    EXPECT_TRUE(back == in.data);
    std::vector<uint8_t> theirs = kvtest::lh::lhasa_decode(code, in.data.size());
    EXPECT_TRUE(theirs == in.data) << "liblhasa gave " << theirs.size() << " of " << in.data.size();
  }
}

TEST(Lzhuf, CodesLongerThan16BitsAreSentWhole) {
  std::vector<LzhufToken> tokens = deep_tree_tokens();
  std::vector<uint8_t> data = apply_tokens(tokens), code, back;
  LzhufStats sent, received;
  ASSERT_EQ(0, lzhuf_encode_tokens(tables(), tokens.data(), tokens.size(), code, &sent));
  EXPECT_GE(sent.max_code_bits, 17u);
  ASSERT_EQ(0, lzhuf_expand_buffer(tables(), code.data(), code.size(), data.size(), back, &received));
  EXPECT_EQ(received.max_code_bits, sent.max_code_bits);
  EXPECT_TRUE(back == data);
  EXPECT_TRUE(kvtest::lh::lhasa_decode(code, data.size()) == data);
}

TEST(Lzhuf, SmallCasesOfTheCode) {
  std::vector<uint8_t> code, back;
  // Empty source: no code at all.
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), nullptr, 0, code));
  EXPECT_TRUE(code.empty());
  ASSERT_EQ(0, lzhuf_expand_buffer(tables(), nullptr, 0, 0, back));
  EXPECT_TRUE(back.empty());
  // One byte: one literal, one or two bytes of code.
  uint8_t one = 'Z';
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), &one, 1, code));
  EXPECT_GE(code.size(), 1u);
  EXPECT_LE(code.size(), 2u);
  // 10000 blanks: the ring starts with blanks, so it is matches from the first byte.
  std::vector<uint8_t> blanks(10000, ' ');
  LzhufStats st;
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), blanks.data(), blanks.size(), code, &st));
  EXPECT_LT(code.size(), 400u);
  EXPECT_LE(st.symbols, 10000u / 60 + 1);
}

TEST(Lzhuf, ExpansionStopsAtExactlyTheSize) {
  // Blanks code as matches of 60: asking for fewer bytes than a match gives stops inside it.
  std::vector<uint8_t> blanks(600, ' '), code, back;
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), blanks.data(), blanks.size(), code));
  for (std::size_t n : {1u, 59u, 61u, 599u}) {
    ASSERT_EQ(0, lzhuf_expand_buffer(tables(), code.data(), code.size(), n, back));
    EXPECT_EQ(back.size(), n);
    EXPECT_TRUE(back == std::vector<uint8_t>(n, ' '));
  }
}

TEST(Lzhuf, CodeThatEndsEarlyIsAnError) {
  auto data = kvtest::pk::text_bytes(11, 20000);
  std::vector<uint8_t> code, back;
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), data.data(), data.size(), code));
  for (std::size_t cut : {std::size_t(0), std::size_t(1), code.size() / 2, code.size() - 1}) {
    std::vector<uint8_t> part(code.begin(), code.begin() + long(cut));
    EXPECT_EQ(2018, lzhuf_expand_buffer(tables(), part.data(), part.size(), data.size(), back))
        << "cut at " << cut;
    EXPECT_LT(back.size(), data.size());
    // What came out before the end is right.
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
  }
  // More data than the code holds: asking for one byte beyond the end fails too.
  EXPECT_EQ(2018, lzhuf_expand_buffer(tables(), code.data(), code.size(), data.size() + 61, back));
}

TEST(Lzhuf, OutputIsDeterministic) {
  auto data = kvtest::pk::text_bytes(1, 30);  // shorter than the look-ahead
  std::vector<uint8_t> c1, c2;
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), data.data(), data.size(), c1));
  std::vector<uint8_t> junk(1 << 20, 0xA5);  // disturb the heap between the two runs
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), data.data(), data.size(), c2));
  EXPECT_TRUE(c1 == c2);
}

// Hands out the code a few bytes at a time, so the decoder's input runs dry in the middle
// of codes, positions and eight-byte loads.
class TrickleSource : public ByteSource {
 public:
  explicit TrickleSource(const std::vector<uint8_t>& v) : data_(v) {}
  long read(uint8_t* buf, std::size_t n) override {
    std::size_t left = data_.size() - pos_;
    std::size_t k = std::min({n, left, std::size_t(1 + (pos_ * 7) % 13)});
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return long(k);
  }

 private:
  const std::vector<uint8_t>& data_;
  std::size_t pos_ = 0;
};

TEST(Lzhuf, EveryMatchShapeExpandsLikeTheRing) {
  // Matches at the nearest and the farthest position (a run of one byte, a copy that
  // overlaps its own output, one that reaches the oldest byte of the ring, the blanks
  // before the first byte), short and long, over several 64 KiB output blocks.
  std::mt19937 g(5);
  std::vector<LzhufToken> tokens;
  const uint16_t far_positions[] = {0, 1, 2, 7, 59, 60, 4094, 4095};
  std::size_t out = 0;
  while (out < 300000) {
    if (g() % 3 == 0) {
      tokens.push_back({uint16_t(g() % 256), 0});
      ++out;
    } else {
      unsigned len = 3 + g() % 58;
      uint16_t pos = g() % 2 ? far_positions[g() % 8] : uint16_t(g() % 4096);
      tokens.push_back({uint16_t(253 + len), pos});
      out += len;
    }
  }
  std::vector<uint8_t> data = apply_tokens(tokens), code, back;
  ASSERT_EQ(0, lzhuf_encode_tokens(tables(), tokens.data(), tokens.size(), code));
  ASSERT_EQ(0, lzhuf_expand_buffer(tables(), code.data(), code.size(), data.size(), back));
  EXPECT_TRUE(back == data);
  EXPECT_TRUE(kvtest::lh::lhasa_decode(code, data.size()) == data);

  // The same code arriving in reads of 1 to 13 bytes.
  TrickleSource src(code);
  std::vector<uint8_t> trickled;
  MemorySink sink(trickled);
  ASSERT_EQ(0, lzhuf_expand(tables(), src, sink, data.size(), Progress{}));
  EXPECT_TRUE(trickled == data);
  // And cut short in the middle: an error, with what came out before it right.
  std::vector<uint8_t> part(code.begin(), code.begin() + long(code.size() * 2 / 3));
  TrickleSource cut(part);
  std::vector<uint8_t> got;
  MemorySink cut_sink(got);
  EXPECT_EQ(2018, lzhuf_expand(tables(), cut, cut_sink, data.size(), Progress{}));
  EXPECT_LT(got.size(), data.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
}

TEST(Lzhuf, TreeRebuildKeepsBothSidesInStep) {
  auto data = kvtest::pk::text_bytes(21, 600000);
  std::vector<uint8_t> code, back;
  LzhufStats st;
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), data.data(), data.size(), code, &st));
  EXPECT_GE(st.rebuilds, 1u);
  ASSERT_EQ(0, lzhuf_expand_buffer(tables(), code.data(), code.size(), data.size(), back));
  EXPECT_TRUE(back == data);
  EXPECT_TRUE(kvtest::lh::lhasa_decode(code, data.size()) == data);  // the same rebuild there
}

namespace {
struct FailingSink : ByteSink {
  std::size_t allow;
  bool write(const uint8_t*, std::size_t n) override {
    if (n > allow) return false;
    allow -= n;
    return true;
  }
};
struct FailingSource : ByteSource {
  std::size_t left;
  long read(uint8_t* buf, std::size_t n) override {
    if (left == 0) return -1;
    if (n > left) n = left;
    std::memset(buf, 'q', n);
    left -= n;
    return long(n);
  }
};
struct CancelAfter {
  int calls = 0, limit;
  static bool fn(void* ctx, uint64_t) {
    auto* c = static_cast<CancelAfter*>(ctx);
    return ++c->calls < c->limit;
  }
};
}  // namespace

TEST(Lzhuf, FailuresAndCancel) {
  auto data = kvtest::pk::random_bytes(4, 200000);
  uint64_t len = 0;
  {
    MemorySource src(data);
    FailingSink sink;
    sink.allow = 1000;
    EXPECT_EQ(2023, lzhuf_compress(tables(), src, sink, Progress{}, &len));
  }
  {
    FailingSource src;
    src.left = 5000;
    std::vector<uint8_t> out;
    MemorySink sink(out);
    EXPECT_EQ(2018, lzhuf_compress(tables(), src, sink, Progress{}, &len));
  }
  {
    MemorySource src(data);
    std::vector<uint8_t> out;
    MemorySink sink(out);
    CancelAfter c;
    c.limit = 3;
    EXPECT_EQ(3670, lzhuf_compress(tables(), src, sink, Progress{&CancelAfter::fn, &c}, &len));
    EXPECT_EQ(c.calls, 3);
  }
  std::vector<uint8_t> code;
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), data.data(), data.size(), code));
  {
    MemorySource src(code);
    FailingSink sink;
    sink.allow = 100000;
    EXPECT_EQ(2023, lzhuf_expand(tables(), src, sink, data.size(), Progress{}));
  }
  {
    MemorySource src(code);
    std::vector<uint8_t> out;
    MemorySink sink(out);
    CancelAfter c;
    c.limit = 2;
    EXPECT_EQ(3670, lzhuf_expand(tables(), src, sink, data.size(), Progress{&CancelAfter::fn, &c}));
  }
  // Damaged position tables are refused before anything is coded.
  std::vector<uint8_t> bad(tables(), tables() + kDataFileSize);
  bad[kDataTables[0].offset] = 9;
  std::vector<uint8_t> out;
  EXPECT_EQ(2091, lzhuf_compress_buffer(bad.data(), data.data(), 10, out));
  EXPECT_EQ(2091, lzhuf_expand_buffer(bad.data(), code.data(), code.size(), 10, out));
}

TEST(Lzhuf, LhasaCommandTestsAnArchiveAroundOurCode) {
  ASSERT_TRUE(kvtest::require_tool("lhasa"));
  kvtest::TempDir dir;
  auto data = kvtest::pk::text_bytes(8, 150000);
  std::vector<uint8_t> code;
  ASSERT_EQ(0, lzhuf_compress_buffer(tables(), data.data(), data.size(), code));
  auto arc = kvtest::lh::lha_archive("TEXTE.TXT", code, data);
  kvtest::write_file(dir / "a.lzh", std::string(arc.begin(), arc.end()));
  std::string out;
  EXPECT_EQ(0, kvtest::run("lhasa l " + (dir / "a.lzh"), &out)) << out;
  EXPECT_NE(out.find("texte.txt"), std::string::npos) << out;  // level-0 names shown in lower case
  EXPECT_NE(out.find("150000"), std::string::npos) << out;
  EXPECT_EQ(0, kvtest::run("lhasa t " + (dir / "a.lzh") + " 2>&1", &out)) << out;
  EXPECT_NE(out.find("Tested"), std::string::npos) << out;
  // A damaged member fails the CRC test.
  arc[arc.size() / 2] ^= 0x10;
  kvtest::write_file(dir / "b.lzh", std::string(arc.begin(), arc.end()));
  EXPECT_NE(0, kvtest::run("lhasa t " + (dir / "b.lzh") + " >/dev/null 2>&1"));
}
