// Scanning files for patterns: offsets checked against grep and against a plain search at
// every offset, the context windows of the found dialogs, and the written replacements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "search/char_rules.h"
#include "search/pattern_scan.h"
#include "support/oracle.h"

namespace {

// A file in memory; `reads` counts what the scan asked for.
class MemFile : public kv::ScanFile {
 public:
  explicit MemFile(std::string d) : data(std::move(d)) {}
  int seek(uint64_t off) override {
    if (off > data.size()) return -1;
    pos = off;
    return 0;
  }
  long read(uint8_t* buf, size_t n) override {
    if (fail_reads && --fail_reads == 0) return -1;
    n = std::min<size_t>(n, data.size() - pos);
    std::memcpy(buf, data.data() + pos, n);
    pos += n;
    return long(n);
  }
  long write(const uint8_t* buf, size_t n) override {
    if (pos + n > data.size()) data.resize(pos + n);
    std::memcpy(data.data() + pos, buf, n);
    pos += n;
    return long(n);
  }
  std::string data;
  size_t pos = 0;
  int fail_reads = 0;
};

struct Collect : kv::ScanHandler {
  int poll() override {
    ++polls;
    return 0;
  }
  int found(uint64_t off, const kv::MatchContext& c, uint8_t*) override {
    offsets.push_back(off);
    contexts.push_back(c);
    return stop_after && offsets.size() == stop_after ? 2064 : 0;
  }
  std::vector<uint64_t> offsets;
  std::vector<kv::MatchContext> contexts;
  int polls = 0;
  size_t stop_after = 0;
};

kv::SearchPattern compile(const std::string& text, bool ignore_case = false) {
  kv::SearchPattern p;
  EXPECT_EQ(kv::compile_search_pattern(text, ignore_case, false, kv::windows_char_rules(), p, nullptr), 0) << text;
  return p;
}

std::vector<uint64_t> scan(const std::string& data, const kv::SearchPattern& p, size_t piece = kv::kScanPiece) {
  MemFile f(data);
  Collect c;
  EXPECT_EQ(kv::scan_file(f, kv::PatternFinder(p), c, piece), 0);
  // Every window shows the file's own bytes, 128 of them where the file has them.
  for (size_t i = 0; i < c.contexts.size(); ++i) {
    const kv::MatchContext& x = c.contexts[i];
    EXPECT_EQ(x.window_length, std::min<size_t>(128, data.size())) << c.offsets[i];
    EXPECT_EQ(x.window_offset + x.find_pos, c.offsets[i]);
    const uint64_t centred = c.offsets[i] - std::min<uint64_t>(c.offsets[i], uint64_t(128 - p.count) / 2);
    EXPECT_EQ(x.window_offset, std::min<uint64_t>(centred, data.size() - x.window_length)) << c.offsets[i];
    EXPECT_EQ(std::memcmp(x.bytes, data.data() + x.window_offset, x.window_length), 0) << c.offsets[i];
  }
  return c.offsets;
}

// The finds as the plain rule has them: try every offset, skip past each find.
std::vector<uint64_t> every_offset(const std::string& data, const kv::SearchPattern& p) {
  std::vector<uint64_t> v;
  const auto* b = reinterpret_cast<const uint8_t*>(data.data());
  for (size_t i = 0; i < data.size();) {
    int n = kv::match_search_pattern(p, b, i, data.size());
    if (n > 0) {
      v.push_back(i);
      i += size_t(n);
    } else {
      ++i;
    }
  }
  return v;
}

std::vector<uint64_t> grep_offsets(const std::string& file, const std::string& regex, bool ignore_case) {
  std::string out;
  const std::string cmd = "LC_ALL=C grep -obUaP " + std::string(ignore_case ? "-i " : "") + "'" + regex + "' '" +
                          file + "' | cut -d: -f1";
  kvtest::run(cmd, &out);
  std::vector<uint64_t> v;
  size_t i = 0;
  while (i < out.size()) {
    size_t j = out.find('\n', i);
    if (j == std::string::npos) j = out.size();
    if (j > i) v.push_back(std::stoull(out.substr(i, j - i)));
    i = j + 1;
  }
  return v;
}

TEST(Scan, FindsDoNotOverlap) {
  EXPECT_EQ(scan("AAAA", compile("AA")), (std::vector<uint64_t>{0, 2}));
  EXPECT_EQ(scan("AAAAA", compile("AA")), (std::vector<uint64_t>{0, 2}));
  EXPECT_EQ(scan("xabab", compile("?b")), (std::vector<uint64_t>{1, 3}));
}

TEST(Scan, EdgesOfTheFile) {
  struct Case {
    std::string data, text;
    std::vector<uint64_t> want;
  } cases[] = {
      {"abc", "abcd", {}},              // a pattern longer than the file
      {"", "a", {}},
      {"abc", "abc", {0}},
      {"abc", "?bc", {0}},              // a wildcard at the start on the first byte
      {"abc", "ab?", {0}},              // ... at the end on the last byte
      {"abc", "bc?", {}},               // ... past the last byte
      {"abc", "?abc", {}},
      {"zzabzz", ".61.62", {2}},
      {std::string("a\x00\xff" "b", 4), "a.00?b", {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.data, compile(c.text)), c.want) << c.text;
}

TEST(Scan, FindsAcrossEveryReadBoundary) {
  // The pattern placed at each offset around the 5120-byte piece boundaries of the
  // original reads and around the bigger ones this scan makes.
  const std::string pat = "Kestrel?v";
  for (size_t piece : {size_t(5120), kv::kScanPiece}) {
    for (size_t at : {piece - 1000 - 9, piece - 1000 - 4, piece - 1000, piece - 5, piece - 1, piece,
                      2 * piece - 1000 - 3, 2 * piece - 7}) {
      std::string data(2 * piece + 50, 'x');
      data.replace(at, 9, "Kestrel_v");
      data.replace(7, 9, "Kestrel-v");
      EXPECT_EQ(scan(data, compile(pat), piece), (std::vector<uint64_t>{7, at})) << piece << " " << at;
    }
  }
}

TEST(Scan, AgreesWithGrepAndTheEveryOffsetRule) {
  if (!kvtest::require_tool("grep")) return;
  kvtest::TempDir tmp;
  std::mt19937 rng(16);
  // A small alphabet makes many near-misses; no line feed, which grep treats as a line end.
  const char alphabet[] = {'a', 'b', 'A', 'B', 'x', '.', '?', '\0', '\xE9', '\xFF', '\r'};
  std::string data(700 * 1024 + 77, 'x');
  for (char& c : data) c = alphabet[rng() % sizeof alphabet];
  const std::string file = tmp / "data.bin";
  kvtest::write_file(file, data);
  struct Case {
    const char* text;
    bool ignore_case;
    const char* regex;   // the same pattern for grep -P
  } cases[] = {
      {"abBa", false, "abBa"},
      {"abba", true, "abba"},
      {"a?b", false, "a[^\\n]b"},
      {"?ab??", true, "[^\\n]ab[^\\n]{2}"},
      {".00.FF", false, "\\x00\\xff"},
      {".e9?.e9", false, "\\xe9[^\\n]\\xe9"},
      {"..?.?", false, "\\.[^\\n]\\?"},
      {"B", false, "B"},
      {"x.0Dx?a", true, "x\\rx[^\\n]a"},
  };
  for (const Case& c : cases) {
    const kv::SearchPattern p = compile(c.text, c.ignore_case);
    const std::vector<uint64_t> ours = scan(data, p);
    EXPECT_EQ(ours, grep_offsets(file, c.regex, c.ignore_case)) << c.text;
    EXPECT_EQ(ours, every_offset(data, p)) << c.text;
    EXPECT_EQ(scan(data, p, 5120), ours) << c.text;
    EXPECT_FALSE(ours.empty()) << c.text;
  }
}

TEST(Scan, ContextWindowAroundAFind) {
  std::string data(1000, '\x01');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(0x61 + i % 20);
  MemFile f(data);
  // Near the start the window starts at the file's first byte, near the end it ends at the
  // last byte, in the middle the find is centred.
  data.replace(3, 4, "WXYZ");
  data.replace(500, 4, "WXYZ");
  data.replace(995, 4, "WXYZ");
  f.data = data;
  Collect c;
  ASSERT_EQ(kv::scan_file(f, kv::PatternFinder(compile("WXYZ")), c), 0);
  ASSERT_EQ(c.offsets, (std::vector<uint64_t>{3, 500, 995}));
  EXPECT_EQ(c.contexts[0].window_offset, 0u);
  EXPECT_EQ(c.contexts[0].find_pos, 3);
  EXPECT_EQ(c.contexts[1].window_offset, 500u - 62);
  EXPECT_EQ(c.contexts[1].find_pos, 62);
  EXPECT_EQ(c.contexts[2].window_offset, 1000u - 128);
  EXPECT_EQ(c.contexts[2].find_pos, 995 - 872);
  for (const auto& x : c.contexts) {
    EXPECT_EQ(x.window_length, 128);
    EXPECT_EQ(std::memcmp(x.bytes, data.data() + x.window_offset, 128), 0);
  }
  // A file shorter than the window shows all of it.
  MemFile small("..abc..");
  Collect s;
  ASSERT_EQ(kv::scan_file(small, kv::PatternFinder(compile("abc")), s), 0);
  ASSERT_EQ(s.contexts.size(), 1u);
  EXPECT_EQ(s.contexts[0].window_offset, 0u);
  EXPECT_EQ(s.contexts[0].window_length, 7);
  EXPECT_EQ(s.contexts[0].find_pos, 2);
}

TEST(Scan, ContextRows) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += char(i < 20 ? 0x41 + i : 0x05);
  kv::MatchContext c = kv::make_match_context(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 15, 3,
                                              0x1230);
  ASSERT_EQ(c.window_offset, 0x1230u);
  const char* fmt = "$%08lX :  ";
  EXPECT_EQ(kv::context_hex_row(c, 0, fmt),
            "$00001230 :  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F>50 ");
  EXPECT_EQ(kv::context_hex_row(c, 1, fmt),
            "$00001240 :  51 52<53 54 05 05 05 05 05 05 05 05 05 05 05 05 ");
  EXPECT_EQ(kv::context_hex_row(c, 2, fmt), "$00001250 :  05 05 05 05 05 05 05 05 " + std::string(24, ' '));
  EXPECT_EQ(kv::context_hex_row(c, 3, fmt), "");
  EXPECT_EQ(kv::context_text_row(c, 0), "ABCDEFGHIJKLMNOPQRST" + std::string(44, ' '));
  EXPECT_EQ(kv::context_text_row(c, 1), "");
  EXPECT_EQ(kv::context_marker_row(c, 0), std::string(15, ' ') + "> <" + std::string(46, ' '));
  EXPECT_EQ(kv::context_marker_row(c, 1), std::string(64, ' '));
  // A find on a row's first byte marks the blank before it; a one-byte find is a star.
  kv::MatchContext d = kv::make_match_context(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 16, 1, 0);
  EXPECT_EQ(kv::context_hex_row(d, 1, fmt).substr(0, 16), "$00000010 : >51<");
  EXPECT_EQ(kv::context_hex_row(d, 0, fmt).back(), ' ');
  EXPECT_EQ(kv::context_marker_row(d, 0).find_first_not_of(' '), 16u);
  EXPECT_EQ(kv::context_marker_row(d, 0)[16], '*');
}

TEST(Scan, AReadFailureOrTheHandlerEndsTheScan) {
  std::string data(600 * 1024, 'a');
  MemFile f(data);
  f.fail_reads = 2;
  Collect c;
  EXPECT_EQ(kv::scan_file(f, kv::PatternFinder(compile("b")), c), 2018);
  MemFile g(std::string(100, 'b'));
  Collect d;
  d.stop_after = 3;
  EXPECT_EQ(kv::scan_file(g, kv::PatternFinder(compile("b")), d), 2064);
  EXPECT_EQ(d.offsets.size(), 3u);
}

// Replacing in place: the bytes are read again before they are written.
struct Replacer : kv::ScanHandler {
  Replacer(kv::ScanFile& f, const kv::ReplacePattern& p) : file(f), pat(p) {}
  int poll() override { return 0; }
  int found(uint64_t off, const kv::MatchContext&, uint8_t* find) override {
    if (before_write) before_write(off);
    int r = kv::write_replacement(file, off, pat, find);
    results.push_back(r);
    return r;
  }
  kv::ScanFile& file;
  const kv::ReplacePattern& pat;
  std::vector<int> results;
  std::function<void(uint64_t)> before_write;
};

TEST(Replace, WritesEachFindAtItsOffsetAndChecksTheBytesFirst) {
  kv::ReplacePattern p;
  ASSERT_EQ(kv::compile_replace_pattern("AB?D", "XY?Z", false, kv::windows_char_rules(), p, nullptr), 0);
  std::string data(300 * 1024, '-');
  const std::vector<size_t> at = {0, 5120 - 2, kv::kScanPiece - 1000 + 1, kv::kScanPiece - 1, data.size() - 4};
  for (size_t i = 0; i < at.size(); ++i) data.replace(at[i], 4, std::string("AB") + char('0' + i) + "D");
  MemFile f(data);
  Replacer r(f, p);
  ASSERT_EQ(kv::scan_file(f, kv::PatternFinder(p.search), r), 0);
  std::string want = data;
  for (size_t i = 0; i < at.size(); ++i) want.replace(at[i], 4, std::string("XY") + char('0' + i) + "Z");
  EXPECT_EQ(f.data, want);

  // The file changed under the search: the find is not written over.
  MemFile g(std::string("..AB1D..AB2D.."));
  Replacer q(g, p);
  q.before_write = [&](uint64_t off) {
    if (off == 8) g.data[9] = 'b';
  };
  EXPECT_EQ(kv::scan_file(g, kv::PatternFinder(p.search), q), kv::kMsgReplaceChanged);
  EXPECT_EQ(g.data, "..XY1Z..Ab2D..");
}

// A file that says where it holds long runs of zeros (the holes of a sparse file).
class HoleFile : public MemFile {
 public:
  HoleFile(std::string d, std::vector<std::pair<uint64_t, uint64_t>> h) : MemFile(std::move(d)), holes(std::move(h)) {}
  uint64_t zeros_at(uint64_t off) override {
    for (const auto& [from, to] : holes)
      if (off >= from && off < to) return to - off;
    return 0;
  }
  long read(uint8_t* buf, size_t n) override {
    const long got = MemFile::read(buf, n);
    if (got > 0) bytes_read += uint64_t(got);
    return got;
  }
  std::vector<std::pair<uint64_t, uint64_t>> holes;
  uint64_t bytes_read = 0;
};

TEST(Scan, LongRunsOfZerosArePassedOverWithTheSameFinds) {
  // Finds right before, right after and across the edges of two runs of zeros.
  const uint64_t mib = 1 << 20;
  std::string data(3 * mib, '\0');
  auto put = [&](uint64_t at, const char* t) { std::memcpy(data.data() + at, t, std::strlen(t)); };
  put(100, "xab");
  put(mib - 1, "b");      // the last byte before the first run
  put(2 * mib, "b");      // the first byte after it
  put(2 * mib + 2, "ab"); // the second run starts at 2 MiB + 4
  put(3 * mib - 2, "ab");
  const std::vector<std::pair<uint64_t, uint64_t>> holes = {{mib, 2 * mib}, {2 * mib + 4, 3 * mib - 2}};
  for (const char* pattern : {"?b", "b?", "ab", "b"}) {
    SCOPED_TRACE(pattern);
    const kv::PatternFinder finder(compile(pattern));
    MemFile plain(data);
    HoleFile holey(data, holes);
    Collect a, b;
    ASSERT_EQ(kv::scan_file(plain, finder, a, 4096), 0);
    ASSERT_EQ(kv::scan_file(holey, finder, b, 4096), 0);
    EXPECT_FALSE(a.offsets.empty());
    EXPECT_EQ(b.offsets, a.offsets);
    for (size_t i = 0; i < a.contexts.size() && i < b.contexts.size(); ++i) {
      const kv::MatchContext &x = a.contexts[i], &y = b.contexts[i];
      EXPECT_EQ(y.window_offset, x.window_offset);
      EXPECT_EQ(y.find_pos, x.find_pos);
      EXPECT_EQ(y.window_length, x.window_length);
      EXPECT_EQ(std::memcmp(y.bytes, x.bytes, x.window_length), 0) << a.offsets[i];
    }
    // The first MiB is zeros it does not know of: read; of the runs only their edges.
    EXPECT_GE(holey.bytes_read, mib);
    EXPECT_LT(holey.bytes_read, mib + 64 * 1024);
  }
}

}  // namespace
