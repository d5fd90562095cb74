// The lines of the file view and the analysis, checked against the rules a user sees and
// against xxd and expand on the same bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "support/oracle.h"
#include "viewing/file_analysis.h"
#include "viewing/view_format.h"

namespace {

using namespace kv;

// Feeds the formatters from a string in pieces of at most chunk bytes, however much is asked for,
// so that lines and dump rows get split between reads. From fail_at on, a read returns -1.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string s, size_t chunk = 700, long long fail_at = -1)
      : s_(std::move(s)), chunk_(chunk), fail_at_(fail_at) {}
  long long read(uint8_t* buf, size_t n) override {
    if (fail_at_ >= 0 && at_ >= size_t(fail_at_)) return -1;
    size_t k = std::min({n, chunk_, s_.size() - at_});
    std::copy_n(s_.data() + at_, k, buf);
    at_ += k;
    return static_cast<long long>(k);
  }

 private:
  std::string s_;
  size_t chunk_, at_ = 0;
  long long fail_at_;
};

// Collects the lines a formatter makes. They arrive in the ANSI code page and are kept as UTF-8,
// the encoding of the expected strings; the 0 returned lets the formatter go on.
class Lines : public LineSink {
 public:
  int line(const std::string& s) override {
    v.push_back(cp::ansi_to_utf8(s));
    return 0;
  }
  std::vector<std::string> v;
};

std::vector<std::string> text(const std::string& data, uint16_t options = kViewText, int tab = 8) {
  StringSource src(data);
  Lines l;
  EXPECT_EQ(view_text_lines(src, options, tab, l), 0);
  return l.v;
}

TEST(ViewText, LinesAndTheirOptions) {
  struct Case {
    const char* what;
    std::string data;
    uint16_t options;
    int tab;
    std::vector<std::string> want;
  };
  // The length is given because the constructor from a literal alone would stop at the NUL.
  const std::string nul("a\0b\n", 4);
  const Case cases[] = {
      {"plain lines, CR dropped", "ab\r\ncd\n", kViewText, 8, {"ab", "cd"}},
      {"last line without end", "ab\ncd", kViewText, 8, {"ab", "cd"}},
      {"line numbers", "x\ny\n", kViewText | kViewNumbers, 8, {"        1: x", "        2: y"}},
      {"line ends by name", "ab\r\n", kViewText | kViewLineEnds, 8, {"ab<CR><LF>"}},
      {"CR as line end", "ab\rcd\r", kViewText | kViewEndCr, 8, {"ab", "cd"}},
      {"NUL always named", nul, kViewText, 8, {"a<NUL>b"}},
      {"controls by name", "\x07\x1b\x01\x1f\x7f\n", kViewText | kViewControls, 8, {"<BEL><ESC>(^A)(^_)<DEL>"}},
      {"separator dropped", "a\x1f" "b\n", kViewText | kViewNoSeparator, 8, {"ab"}},
      {"tabs expanded", "a\tb\tc\n", kViewText | kViewTabs, 4, {"a   b   c"}},
      {"tabs counted after the number", "a\tb\n", kViewText | kViewTabs | kViewNumbers, 4, {"        1: a   b"}},
      {"tab after a name is named", "\x07\tz\n", kViewText | kViewTabs | kViewControls, 4, {"<BEL><TAB>z"}},
      {"form feed alone", "a\n\x0c" "b\n", kViewText, 8, {"a", "--- Nouvelle page ---", "b"}},
      {"form feed ends a line", "a\x0c" "b\n", kViewText | kViewNumbers, 8,
       {"        1: a", "--- Nouvelle page ---", "        2: b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.data, c.options, c.tab), c.want) << c.what;
}

TEST(ViewText, LongLinesAreCutAndTheirRestIsNotALine) {
  // 300 characters: 199 shown, ending in " ....".
  auto v = text(std::string(300, 'a') + "\nz\n", kViewText | kViewNumbers);
  ASSERT_EQ(v.size(), 2u);
  // The number takes 11 of these characters, the line itself 183 and the closing " ...." 5.
  EXPECT_EQ(v[0].size(), 199u);
  EXPECT_EQ(v[0].substr(0, 11), "        1: ");
  EXPECT_EQ(v[0].substr(194), " ....");
  EXPECT_EQ(v[1], "        2: z");
  // A line longer than the buffer: its first 200 bytes, the rest is no line of its own.
  std::string big(5000, 'b');
  // The different first letter proves that the part shown is the start of the line and not a later
  // piece of it.
  big[0] = 'B';
  v = text(big + "\nlast\n");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], "B" + std::string(193, 'b') + " ....");
  EXPECT_EQ(v[1], "last");
  // Exactly 199 characters are kept whole.
  EXPECT_EQ(text(std::string(199, 'c') + "\n"), std::vector<std::string>{std::string(199, 'c')});
}

TEST(ViewText, ARunEndsInsideAVeryLongLine) {
  // 4 MiB without a line end: a run of 10 comes back long before the line ends (the view
  // looks for cancel between runs), and the runs together make the same lines.
  const std::string data = "first\n" + std::string(4u << 20, 'x') + "\nlast\n";
  StringSource src(data, 1 << 16);
  // Carries the unfinished line from run to run, so one object has to serve them all, with the
  // same source and sink. 4 MiB in more than 100 runs means under 41 KiB a run on average.
  TextLines t(kViewText, 8);
  Lines l;
  ASSERT_EQ(t.run(src, l, 10), 0);
  EXPECT_FALSE(t.done());
  int runs = 1;
  while (!t.done()) {
    ASSERT_EQ(t.run(src, l, 10), 0);
    ++runs;
  }
  EXPECT_GT(runs, 100);
  EXPECT_EQ(l.v, text(data));
  ASSERT_EQ(l.v.size(), 3u);
  EXPECT_EQ(l.v[2], "last");
}

TEST(ViewText, ReadFailureIsReported) {
  // No line end comes before the failure. Full reads of 512 bytes reach 4096 after eight, and the
  // ninth returns -1, which the formatter turns into 2018.
  StringSource src(std::string(10000, 'x') + "\n", 512, 4096);
  Lines l;
  EXPECT_EQ(view_text_lines(src, kViewText, 8, l), 2018);
}

// Tab expansion matches expand(1) for lines without control characters.
TEST(ViewText, TabsMatchExpand) {
  if (!kvtest::require_tool("expand")) return;
  const std::string data = "a\tbc\tdef\t\tg\n\tx\n1234567\t8\n12345678\t9\n";
  kvtest::TempDir d;
  kvtest::write_file(d / "t.txt", data);
  std::string out;
  ASSERT_EQ(kvtest::run("expand -t 8 '" + (d / "t.txt") + "'", &out), 0);
  std::vector<std::string> want;
  // The output ends with a line end, as the data does. Without one, find would return npos, at
  // would wrap to 0 and the loop would not end.
  for (size_t at = 0; at < out.size();) {
    size_t nl = out.find('\n', at);
    want.push_back(out.substr(at, nl - at));
    at = nl + 1;
  }
  EXPECT_EQ(text(data, kViewText | kViewTabs, 8), want);
}

std::vector<std::string> dump(const std::string& data, uint16_t options = kViewDump) {
  // 1000 is no multiple of 16, so a full read ends inside a row, after 62 whole rows and 8 bytes.
  StringSource src(data, 1000);
  Lines l;
  EXPECT_EQ(view_dump_lines(src, options, l), 0);
  return l.v;
}

TEST(ViewDump, LayoutAndGrouping) {
  std::string d;
  for (int i = 0; i < 20; ++i) d += char(0x3e + i);
  d[1] = '\x01';
  auto v = dump(d);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], "0000000: 3E 01 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D  > @ABCDEFGHIJKLM");
  // Bytes 16 to 19 are left; each of the 12 missing ones pads three columns of hex and one of
  // characters. In groups of four bytes a missing group pads nine: eight digits and a blank.
  EXPECT_EQ(v[1], "0000010: 4E 4F 50 51" + std::string(12 * 3, ' ') + "  NOPQ" + std::string(12, ' '));
  EXPECT_EQ(dump(d, kViewDump | kViewWords)[0], "0000000: 3E01 4041 4243 4445 4647 4849 4A4B 4C4D  > @ABCDEFGHIJKLM");
  EXPECT_EQ(dump(d, kViewDump | kViewLongs)[1], "0000010: 4E4F5051" + std::string(3 * 9, ' ') + "  NOPQ" + std::string(12, ' '));
  EXPECT_TRUE(dump("").empty());
}

TEST(ViewDump, OffsetsKeepAllTheirDigits) {
  const uint8_t b[2] = {0xAB, 0xCD};
  EXPECT_EQ(format_dump_line(0xFFFFFF0, b, 2, 1).substr(0, 9), "FFFFFF0: ");
  EXPECT_EQ(format_dump_line(0x10000000, b, 2, 1).substr(0, 10), "10000000: ");
  EXPECT_EQ(format_dump_line(0x123456789ull, b, 2, 1).substr(0, 11), "123456789: ");
}

// The hexadecimal columns and the offsets agree with xxd on bytes of every value.
TEST(ViewDump, AgreesWithXxd) {
  if (!kvtest::require_tool("xxd")) return;
  std::string data;
  // 37 is odd, so each full block of 256 bytes holds every value once; i / 256 shifts each block
  // by one, so that the rows of one block differ from those of the next.
  for (int i = 0; i < 5000; ++i) data += char((i * 37 + i / 256) & 0xFF);
  kvtest::TempDir d;
  kvtest::write_file(d / "b.bin", data);
  std::string out;
  ASSERT_EQ(kvtest::run("xxd -u -g 1 -c 16 '" + (d / "b.bin") + "'", &out), 0);
  auto v = dump(data);
  size_t at = 0, i = 0;
  for (; at < out.size(); ++i) {
    size_t nl = out.find('\n', at);
    std::string x = out.substr(at, nl - at);
    at = nl + 1;
    ASSERT_LT(i, v.size());
    // xxd: 8-digit offset, ": ", 16 x "HH ", then one blank and the characters.
    std::string off = x.substr(1, 7);
    for (char& ch : off) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(v[i].substr(0, 7), off);
    EXPECT_EQ(v[i].substr(9, 48), x.substr(10, 48)) << i;
  }
  EXPECT_EQ(i, v.size());
}

FileAnalysis analyse(const std::string& data, int tab = 8) {
  FileAnalysis a;
  a.tab_width = tab;
  // Three bytes at a time, so that what belongs together falls into different calls: "ab\r\n"
  // arrives as "ab\r" and "\n", and whether the CR stands inside a line is known only with the
  // second.
  for (size_t i = 0; i < data.size(); i += 3) a.add(reinterpret_cast<const uint8_t*>(data.data()) + i, std::min<size_t>(3, data.size() - i));
  a.finish();
  return a;
}

TEST(Analysis, CountsLinesPagesAndWarnings) {
  struct Case {
    const char* what;
    std::string data;
    uint64_t longest, page, lines, pages;
    bool cr, eof, nul;
  };
  // CR, NUL and the EOF byte inside a line add no width. As the last byte, 0x1A gives neither a
  // warning nor a line. A form feed at the very end still opens a page, so the pages case has 3:
  // one with a, b and c, one with d and an empty one. The tab reaches column 8, and two letters
  // make 10.
  const Case cases[] = {
      {"two letters CR LF", "ab\r\n", 2, 1, 1, 1, false, false, false},
      {"CR inside a line", "a\rb", 2, 1, 1, 1, true, false, false},
      {"LF then EOF byte", "ab\ncd\n\x1a", 2, 2, 2, 1, false, false, false},
      {"EOF in the middle", "a\x1a" "b\n", 2, 1, 1, 1, false, true, false},
      {"NUL in the middle", std::string("a\0b\n", 4), 2, 1, 1, 1, false, false, true},
      {"last line without end", "abc\nde", 3, 2, 2, 1, false, false, false},
      {"pages", "a\nb\nc\n\x0c" "d\n\x0c", 1, 3, 4, 3, false, false, false},
      {"form feed ends a pending line", "abcd\x0c" "e\n", 4, 1, 2, 2, false, false, false},
      {"tabs to the next multiple", "\tab\n", 10, 1, 1, 1, false, false, false},
  };
  for (const Case& c : cases) {
    FileAnalysis a = analyse(c.data);
    EXPECT_EQ(a.longest_line, c.longest) << c.what;
    EXPECT_EQ(a.longest_page, c.page) << c.what;
    EXPECT_EQ(a.lines, c.lines) << c.what;
    EXPECT_EQ(a.pages, c.pages) << c.what;
    EXPECT_EQ(a.cr_inside, c.cr) << c.what;
    EXPECT_EQ(a.eof_inside, c.eof) << c.what;
    EXPECT_EQ(a.nul_inside, c.nul) << c.what;
  }
}

std::vector<std::string> utf8(const std::vector<std::string>& v) {
  std::vector<std::string> o;
  for (const auto& s : v) o.push_back(cp::ansi_to_utf8(s));
  return o;
}

TEST(Analysis, ReportBlocks) {
  std::string data = "a\rb\n" + std::string(45, 'x') + "\n\x07\x1b\n";
  data += std::string(250, 'y') + "\n";
  auto r = utf8(analyse(data).report());
  // The control codes stand in four rows of eight cells, six characters each: BEL is code 7, so 7
  // * 6 = 42 blanks come first; LF is 10, cell 2 of the second row; ESC is 27, cell 3 of the
  // fourth.
  const std::vector<std::string> want = {
      "Largeur maximale d'une ligne : 250 caractères",
      "Hauteur maximale d'une page : 4 ligne(s)",
      "Lignes : 4 ",
      "Pages : 1 ",
      "",
      "ATTENTION  : <CR> au milieu d'une ligne ",
      "",
      "000 - 039 | 040 - 079 | 080 - 119 | 120 - 159 | 160 - 199 | Plus   ",
      "2         | 1         | 0         | 0         | 0         | 1        ",
      "",
      std::string(42, ' ') + "<BEL> ",
      std::string(12, ' ') + "<LF>  " + std::string(12, ' ') + "<CR>  " + std::string(12, ' '),
      std::string(48, ' '),
      std::string(18, ' ') + "<ESC> " + std::string(24, ' '),
      "",
      "   0123456789ABCDEF0123456789ABCDEF",
  };
  ASSERT_GE(r.size(), want.size() + 8);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(r[i], want[i]) << i;
  EXPECT_EQ(r[want.size()], "20:" + std::string(32, ' '));
  // This row covers 0x60 to 0x7F, one column per code: a at column 1, b at 2, x (0x78) at 24, y at
  // 25.
  EXPECT_EQ(r[want.size() + 2], "60:" + std::string(1, ' ') + "ab" + std::string(21, ' ') + "xy" + std::string(6, ' '));
  EXPECT_EQ(r.back(), "");
  EXPECT_EQ(r.size(), want.size() + 8);
}

// With no data the report is three lines in place of the counts and tables, the last one empty.
TEST(Analysis, EmptyFile) {
  EXPECT_EQ(utf8(analyse("").report()),
            (std::vector<std::string>{"La taille du fichier est de 0 caractère",
                                      "Par conséquent, il ne contient certainement aucune donnée.", ""}));
}

}  // namespace
