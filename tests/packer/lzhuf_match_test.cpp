// The string matching of the compressor against a plain reference: the classic binary
// search trees written the simple way (one node at a time, byte by byte), whose tokens,
// coded by lzhuf_encode_tokens, must give the compressor's code byte for byte; and a
// brute-force search over the whole ring that checks every token is the longest match
// there is. The code decodes to one token sequence only, so equal code means equal
// choices of length and position.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "packer/lzhuf.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;

namespace {

constexpr int N = 4096, F = 60, NIL = N;

struct RefTrees {
  std::vector<uint8_t> buf = std::vector<uint8_t>(N + F - 1, 0);
  std::vector<int> lson = std::vector<int>(N + 257, NIL), rson = std::vector<int>(N + 257, NIL),
                   dad = std::vector<int>(N + 1, NIL);
  int match_length = 0, match_position = 0;

  // Nodes N + 1 + b are the roots, one per first byte; a key not smaller goes right. Of
  // the nodes the search meets, the longest match wins and, among equally long ones,
  // the nearest; a full match takes the place of the node it equals.
  void insert(int r) {
    int cmp = 1;
    int p = N + 1 + buf[r];
    rson[r] = lson[r] = NIL;
    match_length = 0;
    for (;;) {
      int& link = cmp >= 0 ? rson[p] : lson[p];
      if (link == NIL) {
        link = r;
        dad[r] = p;
        return;
      }
      p = link;
      int i = 1;
      for (; i < F; ++i)
        if ((cmp = int(buf[r + i]) - int(buf[p + i])) != 0) break;
      if (i > 2) {
        int d = ((r - p) & (N - 1)) - 1;
        if (i > match_length) {
          match_position = d;
          match_length = i;
          if (i >= F) break;
        } else if (i == match_length && d < match_position) {
          match_position = d;
        }
      }
    }
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = r;
    dad[rson[p]] = r;
    if (rson[dad[p]] == p) rson[dad[p]] = r; else lson[dad[p]] = r;
    dad[p] = NIL;
  }

  void remove(int p) {
    if (dad[p] == NIL) return;
    int q;
    if (rson[p] == NIL) {
      q = lson[p];
    } else if (lson[p] == NIL) {
      q = rson[p];
    } else {
      q = lson[p];
      if (rson[q] != NIL) {
        while (rson[q] != NIL) q = rson[q];
        rson[dad[q]] = lson[q];
        dad[lson[q]] = dad[q];
        lson[q] = lson[p];
        dad[lson[p]] = q;
      }
      rson[q] = rson[p];
      dad[rson[p]] = q;
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p) rson[dad[p]] = q; else lson[dad[p]] = q;
    dad[p] = NIL;
  }
};

// The longest match for position r over every position that has entered the ring and
// not left it, limited to the `len` bytes still to code.
int brute_longest(const RefTrees& t, const std::vector<uint8_t>& in_ring, int r, int len) {
  const uint8_t* buf = t.buf.data();
  const uint8_t* in = in_ring.data();
  int best = 0;
  for (int p = 0; p < N; ++p) {
    if (!in[p] || buf[p] != buf[r]) continue;
    int i = 1;
    while (i < F && buf[p + i] == buf[r + i]) ++i;
    best = std::max(best, i);
  }
  return std::min(best, len);
}

// The greedy parse of the compressor with the reference trees: a 4096-byte ring of blanks
// with a 60-byte look-ahead starting at 4036; `longest_ok` counts the tokens whose
// length the brute-force search confirms.
std::vector<LzhufToken> reference_tokens(const std::vector<uint8_t>& in, std::size_t* longest_ok) {
  RefTrees t;
  std::vector<uint8_t> in_ring(N, 0);
  std::fill(t.buf.begin(), t.buf.begin() + (N - F), uint8_t(' '));
  std::size_t next = 0;
  int len = 0, r = N - F, s = 0;
  while (len < F && next < in.size()) t.buf[std::size_t(r + len++)] = in[next++];
  std::vector<LzhufToken> out;
  *longest_ok = 0;
  if (len == 0) return out;
  for (int i = 0; i < F - 1; ++i) t.buf[std::size_t(N + i)] = t.buf[std::size_t(i)];
  auto put = [&](int p) {
    t.insert(p);
    in_ring[std::size_t(p)] = 1;
  };
  auto leave = [&](int p) {
    t.remove(p);
    in_ring[std::size_t(p)] = 0;
  };
  for (int i = 1; i <= F; ++i) put(r - i);
  in_ring[std::size_t(r)] = 0;  // r itself is searched for, not searched
  t.insert(r);
  for (;;) {
    int ml = std::min(t.match_length, len);
    int found = brute_longest(t, in_ring, r, len);
    in_ring[std::size_t(r)] = 1;
    int last;
    if (ml <= 2) {
      out.push_back({t.buf[std::size_t(r)], 0});
      last = 1;
      if (found <= 2) ++*longest_ok;
    } else {
      out.push_back({uint16_t(253 + ml), uint16_t(t.match_position)});
      last = ml;
      if (found == ml) ++*longest_ok;
    }
    int i = 0;
    for (; i < last && next < in.size(); ++i) {
      leave(s);
      uint8_t c = in[next++];
      t.buf[std::size_t(s)] = c;
      if (s < F - 1) t.buf[std::size_t(s + N)] = c;
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (i + 1 < last) put(r); else t.insert(r);
    }
    while (i++ < last) {
      leave(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len == 0) break;
      if (i < last) put(r); else t.insert(r);
    }
    if (len == 0) break;
  }
  return out;
}

std::vector<uint8_t> expand_tokens(const std::vector<LzhufToken>& tokens) {
  std::vector<uint8_t> ring(N, ' '), out;
  unsigned r = N - F;
  for (const LzhufToken& t : tokens) {
    unsigned n = t.symbol < 256 ? 1 : unsigned(t.symbol - 253);
    unsigned from = (r - t.position - 1) & (N - 1);
    for (unsigned k = 0; k < n; ++k) {
      uint8_t c = t.symbol < 256 ? uint8_t(t.symbol) : ring[(from + k) & (N - 1)];
      out.push_back(c);
      ring[r] = c;
      r = (r + 1) & (N - 1);
    }
  }
  return out;
}

struct Case {
  std::string name;
  std::vector<uint8_t> data;
};

std::vector<Case> cases() {
  std::vector<Case> v;
  std::mt19937 g(2027);
  v.push_back({"words", kvtest::pk::text_bytes(31, 16000)});
  // Two letters: many matches of equal length at once.
  std::vector<uint8_t> ab(12000);
  for (auto& b : ab) b = uint8_t('a' + g() % 2);
  v.push_back({"two letters", ab});
  // Copies of earlier stretches with a few changed bytes, near and far, some of them
  // longer than the look-ahead and some reaching back almost the whole ring.
  std::vector<uint8_t> copies = kvtest::pk::random_bytes(5, 600);
  while (copies.size() < 16000) {
    std::size_t back = 1 + g() % std::min<std::size_t>(copies.size(), 4100);
    std::size_t n = 3 + g() % 90;
    std::size_t from = copies.size() - back;
    for (std::size_t k = 0; k < n; ++k) copies.push_back(g() % 40 ? copies[from + k] : uint8_t(g()));
  }
  v.push_back({"copies", copies});
  // Runs and a period just over the ring, then the end inside a match.
  std::vector<uint8_t> runs;
  for (int k = 0; k < 100; ++k) runs.insert(runs.end(), 1 + g() % 130, uint8_t(" \0x"[g() % 3]));
  auto period = kvtest::pk::random_bytes(8, 4099);
  for (int k = 0; k < 2; ++k) runs.insert(runs.end(), period.begin(), period.end());
  runs.insert(runs.end(), period.begin(), period.begin() + 45);
  v.push_back({"runs and a long period", runs});
  v.push_back({"short", kvtest::pk::bytes_of("abcQ_____abcR++abc")});
  return v;
}

}  // namespace

TEST(LzhufMatch, CompressorMakesTheReferenceChoices) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::size_t longest_ok = 0;
    std::vector<LzhufToken> tokens = reference_tokens(c.data, &longest_ok);
    // The reference itself: it stands for the data, and every token is the longest.
    ASSERT_TRUE(expand_tokens(tokens) == c.data);
    EXPECT_EQ(longest_ok, tokens.size());
    std::vector<uint8_t> expected, code;
    ASSERT_EQ(0, lzhuf_encode_tokens(tables(), tokens.data(), tokens.size(), expected));
    ASSERT_EQ(0, lzhuf_compress_buffer(tables(), c.data.data(), c.data.size(), code));
    ASSERT_EQ(code.size(), expected.size());
    std::size_t at = 0;
    while (at < code.size() && code[at] == expected[at]) ++at;
    EXPECT_EQ(at, code.size()) << "first different code byte";
  }
}

TEST(LzhufMatch, OfEqualMatchesTheNearestTheSearchMeetsIsTaken) {
  // "abc" three times: the last matches both earlier copies for 3 bytes (the byte after
  // the data is a 0 left in the ring). The search meets "abcQ" first and turns towards
  // smaller keys, away from "abcR": the far copy is taken (distance code 14). With "abcQ"
  // in the middle too ("abcQ+" < "abcQ_"), the search meets both copies and the nearer
  // one wins (distance code 5).
  auto lit = [](char c) { return LzhufToken{uint16_t(uint8_t(c)), 0}; };
  auto match = [](int n, int position) { return LzhufToken{uint16_t(253 + n), uint16_t(position)}; };
  struct Want {
    const char* data;
    std::vector<LzhufToken> tokens;
  };
  const std::vector<LzhufToken> head = {lit('a'), lit('b'), lit('c'), lit('Q'), lit('_'), match(4, 0)};
  std::vector<Want> wants = {{"abcQ_____abcR++abc", head}, {"abcQ_____abcQ++abcQ", head}};
  wants[0].tokens.insert(wants[0].tokens.end(), {match(3, 8), lit('R'), lit('+'), lit('+'), match(3, 14)});
  wants[1].tokens.insert(wants[1].tokens.end(), {match(4, 8), lit('+'), lit('+'), match(4, 5)});
  for (const Want& w : wants) {
    SCOPED_TRACE(w.data);
    std::vector<uint8_t> data = kvtest::pk::bytes_of(w.data), code, expected;
    ASSERT_TRUE(expand_tokens(w.tokens) == data);
    ASSERT_EQ(0, lzhuf_compress_buffer(tables(), data.data(), data.size(), code));
    ASSERT_EQ(0, lzhuf_encode_tokens(tables(), w.tokens.data(), w.tokens.size(), expected));
    EXPECT_TRUE(code == expected);
    std::size_t ok = 0;
    std::vector<LzhufToken> ref = reference_tokens(data, &ok);
    ASSERT_EQ(ref.size(), w.tokens.size());
    EXPECT_EQ(ref.back().position, w.tokens.back().position);
  }
}
