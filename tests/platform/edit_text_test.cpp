// Bytes through an edit box and back: each byte shown as its own character in both code
// pages, and line ends kept for the lines an edit leaves alone.
#include <gtest/gtest.h>

#include <set>

#include "platform/codepage.h"
#include "platform/edit_text.h"

namespace {

using kv::edit::LineEnd;

std::string all_bytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

std::u32string u32(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) out += kv::cp::utf8_next(utf8, i);
  return out;
}

std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t u : s) kv::cp::utf8_append(out, u);
  return out;
}

TEST(EditText, EveryByteHasACharacterOfItsOwnInBothCodePages) {
  for (bool oem : {false, true}) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
      const char32_t u = kv::edit::shown_char(static_cast<unsigned char>(b), oem);
      EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " oem " << oem;
      EXPECT_EQ(kv::edit::byte_for(u, oem), b) << "byte " << b << " oem " << oem;
    }
  }
  const struct {
    unsigned char byte;
    bool oem;
    char32_t shown;
  } cases[] = {
      {0x80, false, 0x20AC}, {0x81, false, 0x81},   {0x9D, false, 0x9D},   {0xA0, false, 0xA0},
      {0xE9, false, 0xE9},   {0xC9, true, 0x2554},  {0xCD, true, 0x2550},  {0xBB, true, 0x2557},
      {0xB3, true, 0x2502},  {0x82, true, 0xE9},    {0x81, true, 0xFC},    {0x01, true, 0x263A},
      {0x7F, true, 0x2302},  {0x09, true, U'\t'},   {0x00, true, 0},       {0xFF, true, 0xA0},
  };
  for (const auto& k : cases) EXPECT_EQ(kv::edit::shown_char(k.byte, k.oem), k.shown) << int(k.byte) << k.oem;
  // A character the code page lacks has no byte.
  EXPECT_EQ(kv::edit::byte_for(0x2554, false), -1);
  EXPECT_EQ(kv::edit::byte_for(0x20AC, true), -1);
}

TEST(EditText, UntouchedTextsComeBackByteForByte) {
  const std::string texts[] = {
      "",
      "a",
      "un\r\ndeux\ntrois\rquatre\r\n",
      "\n\r\r\n\n\r",
      "fin sans ligne\r\nvide\r\n\r\n",
      all_bytes() + "\r\n" + all_bytes(),
  };
  for (bool oem : {false, true}) {
    for (const std::string& t : texts) {
      const kv::edit::Lines lines = kv::edit::split_lines(t);
      EXPECT_EQ(lines.lines.size(), lines.ends.size() + 1);
      EXPECT_EQ(kv::edit::bytes_of_shown(kv::edit::shown_text(t, oem), lines, oem), t) << oem;
    }
  }
}

// Each case edits the box's lines as a user would; every line end the edit did not touch
// must come back as it was.
TEST(EditText, AnEditKeepsTheEndsOfTheLinesItLeft) {
  const std::string mixed = "un\r\ndeux\ntrois\rquatre\r\ncinq\n";
  const struct {
    const char* what;
    std::string before;
    std::u32string after;  // the box's text after the edit
    std::string expected;
  } cases[] = {
      {"one line changed", mixed, U"un\ndeux!\ntrois\nquatre\ncinq\n", "un\r\ndeux!\ntrois\rquatre\r\ncinq\n"},
      {"first line changed", mixed, U"UN\ndeux\ntrois\nquatre\ncinq\n", "UN\r\ndeux\ntrois\rquatre\r\ncinq\n"},
      {"a line cut in two", mixed, U"un\nde\nux\ntrois\nquatre\ncinq\n", "un\r\nde\nux\ntrois\rquatre\r\ncinq\n"},
      {"two lines joined", mixed, U"un\ndeuxtrois\nquatre\ncinq\n", "un\r\ndeuxtrois\rquatre\r\ncinq\n"},
      {"a line removed", mixed, U"un\ndeux\nquatre\ncinq\n", "un\r\ndeux\nquatre\r\ncinq\n"},
      {"a line added at the end", mixed, U"un\ndeux\ntrois\nquatre\ncinq\nsix", "un\r\ndeux\ntrois\rquatre\r\ncinq\nsix"},
      {"a break after the last line", "a\nb", U"a\nb\n", "a\nb\n"},
      {"lines typed in a text without any", "abc", U"abc\nd\ne", "abc\r\nd\r\ne"},
      {"everything removed", mixed, U"", ""},
      {"nothing left but breaks", "x\ry", U"\n\n", "\r\r"},
      {"a shift-return break", "a\nb", U"a\x2028z\nb", "a\nz\nb"},
      {"a CR pasted in a line", "a\nb", U"a\rz\nb", "a\nz\nb"},
      // "b" removed: CR then LF would read back as one line end.
      {"an emptied line after a CR line", "a\rb\nc", U"a\n\nc", "a\r\r\nc"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(kv::edit::bytes_of_shown(utf8(k.after), kv::edit::split_lines(k.before), false), k.expected) << k.what;
  }
}

// Random texts of mixed ends, one line's characters changed (repeated lines included):
// the bytes that come back differ from the old ones in that line only.
TEST(EditText, ChangingOneLineNeverMovesAnotherLinesEnd) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char* const pieces[] = {"a", "b", "", "\x80", "\xC9"};
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (int round = 0; round < 300; ++round) {
    std::string before;
    for (size_t i = 0, n = 1 + next(8); i < n; ++i) before += std::string(pieces[next(5)]) + ends[next(3)];
    if (next(2)) before += pieces[next(5)];
    // The lines as the file holds them (a CR then an empty LF line is one CR LF).
    const kv::edit::Lines old = kv::edit::split_lines(before);
    const bool oem = next(2) != 0;
    const size_t k = next(static_cast<uint32_t>(old.lines.size()));
    std::string expected;
    std::u32string shown;
    for (size_t i = 0; i < old.lines.size(); ++i) {
      const std::string line = i == k ? old.lines[i] + "z" : old.lines[i];
      expected += line;
      for (unsigned char c : line) shown += kv::edit::shown_char(c, oem);
      if (i < old.ends.size()) {
        expected += kv::edit::end_bytes(old.ends[i]);
        shown += U'\n';
      }
    }
    EXPECT_EQ(kv::edit::bytes_of_shown(utf8(shown), old, oem), expected) << "round " << round << " line " << k;
  }
}

TEST(EditText, AnEditedLineKeepsItsOtherBytesInBothCodePages) {
  // Bytes 0x80-0x9F (the five undefined ones among them), the no-break space and box
  // drawing bytes on untouched and on edited lines.
  std::string high;
  for (int b = 0x80; b < 0xA1; ++b) high += static_cast<char>(b);
  const std::string box = "\xC9\xCD\xBB";
  const std::string before = high + "\n" + box + "\r\n" + high;
  for (bool oem : {false, true}) {
    std::u32string shown = u32(kv::edit::shown_text(before, oem));
    const size_t second = shown.find(U'\n') + 1;
    shown.insert(second, 1, char32_t(0xE9));  // an e with acute typed
    const std::string expected = high + "\n" + (oem ? "\x82" : "\xE9") + box + "\r\n" + high;
    EXPECT_EQ(kv::edit::bytes_of_shown(utf8(shown), kv::edit::split_lines(before), oem), expected) << oem;
  }
  // What the code page cannot hold becomes a question mark.
  EXPECT_EQ(kv::edit::bytes_of_shown(utf8(U"\x2554\x20AC"), kv::edit::split_lines(""), false), "?\x80");
  EXPECT_EQ(kv::edit::bytes_of_shown(utf8(U"\x2554\x20AC"), kv::edit::split_lines(""), true), "\xC9?");
}

TEST(EditText, TypedBreaksPositionsAndTypedCharacters) {
  const std::string t = "ab\ncd\r\nef\rgh";
  const struct {
    size_t at;
    const char* brk;
  } breaks[] = {{0, "\n"}, {2, "\n"}, {3, "\r\n"}, {5, "\r\n"}, {6, "\r\n"}, {8, "\r"}, {11, "\r"}};
  for (const auto& b : breaks) EXPECT_EQ(kv::edit::typed_break(t, b.at), b.brk) << b.at;
  EXPECT_EQ(kv::edit::typed_break("plain", 2), "\r\n");
  // A line end is one position of the box whatever its bytes.
  const struct {
    size_t byte, pos;
  } at[] = {{0, 0}, {3, 3}, {5, 5}, {7, 6}, {9, 8}, {10, 9}, {12, 11}};
  for (const auto& a : at) {
    EXPECT_EQ(kv::edit::position_of(t, a.byte), a.pos) << a.byte;
    EXPECT_EQ(kv::edit::byte_at(t, a.pos), a.byte) << a.pos;
  }
  EXPECT_EQ(kv::edit::position_of(t, 6), 5u);  // between CR and LF: the pair's start
  EXPECT_EQ(kv::edit::byte_at(t, 100), t.size());
  // Typed characters arrive as ANSI; under the OEM font they become the 437 bytes.
  EXPECT_EQ(kv::edit::typed_bytes("\xE9\x80\t", false), "\xE9\x80\t");
  EXPECT_EQ(kv::edit::typed_bytes("\xE9\x80\t", true), "\x82?\t");
  // Searching without case: ANSI letters, and 437 letters through their ANSI partners.
  EXPECT_EQ(kv::edit::search_upper(0xE9, false), 0xC9);
  EXPECT_EQ(kv::edit::search_upper(0x82, true), 0x90);  // é -> É
  EXPECT_EQ(kv::edit::search_upper(0xC9, true), 0xC9);  // a box corner stays
  EXPECT_EQ(kv::edit::search_upper('a', true), 'A');
}

}  // namespace
