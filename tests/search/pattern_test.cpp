// The search-text notation: what each typed text compiles to, what the dialogs show for it,
// and the replace pairs that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/char_rules.h"
#include "search/search_pattern.h"

namespace {

// Checks how typed search text becomes a list of elements, and how a search and a replacement are
// paired. Patterns are compiled with the Windows character rules, then their elements, display
// rows and error codes are compared with tables of cases. The last tests run compiled patterns on
// small buffers, matching first and then writing the replacement over the match. El mirrors one
// compiled element so that whole patterns can be compared as vectors.
struct El {
  int kind;
  int a, b;
};

std::vector<El> elements(const kv::SearchPattern& p) {
  std::vector<El> v;
  for (int i = 0; i < p.count; ++i) v.push_back({p.element[i].kind, p.element[i].a, p.element[i].b});
  return v;
}

// The second byte counts just for an either-element; for the other kinds it is left out of the
// comparison. The first byte is compared for wildcards too, so they must hold 0 there.
bool operator==(const El& x, const El& y) {
  return x.kind == y.kind && x.a == y.a && (x.kind != kv::kElementEither || x.b == y.b);
}

constexpr int A = kv::kElementAny, X = kv::kElementExact, E = kv::kElementEither;

TEST(SearchPattern, CompilesTheNotation) {
  struct Case {
    const char* text;
    bool ignore_case, oem;
    std::vector<El> want;
    const char* row1;
    // Two characters per element, like row1: the other-case byte where there is one, blanks
    // elsewhere. For "a.41?" without regard to case, the a gives 61 above 41, while the
    // hexadecimal 41 and the wildcard have blanks below.
    const char* row2;
  } cases[] = {
      {"a.41?", true, false, {{E, 0x61, 0x41}, {X, 0x41, 0}, {A, 0, 0}}, "6141??", "41    "},
      {"a.41?", false, false, {{X, 0x61, 0}, {X, 0x41, 0}, {A, 0, 0}}, "6141??", "      "},
      {"..", true, false, {{X, '.', 0}}, "2E", "  "},
      {".?", true, false, {{X, '?', 0}}, "3F", "  "},
      {".2e", true, false, {{X, 0x2E, 0}}, "2E", "  "},
      {".fF.00", true, false, {{X, 0xFF, 0}, {X, 0x00, 0}}, "FF00", "    "},
      // Hexadecimal bytes are taken as they are: neither folded nor converted.
      {".61.e9", true, true, {{X, 0x61, 0}, {X, 0xE9, 0}}, "61E9", "    "},
      {"1-1", true, false, {{X, '1', 0}, {X, '-', 0}, {X, '1', 0}}, "312D31", "      "},
      // Accented letters change case by the Windows rules; the OEM option converts both forms.
      {"\xE9", true, false, {{E, 0xE9, 0xC9}}, "E9", "C9"},
      {"\xE9", false, true, {{X, 0x82, 0}}, "82", "  "},
      {"\xE9", true, true, {{E, 0x82, 0x90}}, "82", "90"},
      {"?x?", false, false, {{A, 0, 0}, {X, 'x', 0}, {A, 0, 0}}, "??78??", "      "},
  };
  for (const Case& c : cases) {
    kv::SearchPattern p;
    kv::PatternDisplay d;
    ASSERT_EQ(kv::compile_search_pattern(c.text, c.ignore_case, c.oem, kv::windows_char_rules(), p, &d), 0) << c.text;
    EXPECT_EQ(elements(p), c.want) << c.text;
    EXPECT_EQ(d.row1, c.row1) << c.text;
    EXPECT_EQ(d.row2, c.row2) << c.text;
    EXPECT_EQ(p.text, c.text);
  }
}

TEST(SearchPattern, RefusesWhatCannotBeSearched) {
  const std::string thirty(30, 'x');
  struct Case {
    std::string text;
    // 1 is a dot not followed by two hexadecimal digits, a dot or a question mark; 2 is a pattern
    // of wildcards alone; 3 is empty text; 4 is more than 30 elements. The limit counts elements,
    // not characters: 29 letters and ".41" are 32 characters but 30 elements, and pass.
    int error;
  } cases[] = {
      {".4", 1}, {".G1", 1}, {".", 1}, {"ab.", 1}, {".4G", 1}, {"x.?.", 1},
      {"???", 2}, {"?", 2},
      {"", 3},
      {thirty + "y", 4}, {thirty + "?", 4}, {thirty + ".41", 4},
      {std::string(29, 'x') + ".41", 0}, {thirty, 0}, {std::string(29, '?') + ".3F", 0},
  };
  for (const Case& c : cases) {
    kv::SearchPattern p;
    kv::PatternDisplay d;
    EXPECT_EQ(kv::compile_search_pattern(c.text, true, false, kv::windows_char_rules(), p, &d), c.error) << c.text;
    EXPECT_EQ(d.error, c.error);
    // A refused text leaves the pattern empty, so a caller can tell from the pattern itself that
    // there is nothing to search for.
    EXPECT_EQ(p.empty(), c.error != 0) << c.text;
    if (c.error) {
      EXPECT_TRUE(d.row1.empty()) << c.text;
    }
  }
}

TEST(ReplacePattern, PairsAndTheirCells) {
  struct Case {
    const char* search;
    const char* replace;
    // 0 accepts the pair, -1 means a wildcard on one side faces a byte on the other, 5 that
    // nothing would change, and 6 that the lengths differ. 1 to 3 are the errors of a single
    // pattern.
    int result;
    const char* search_row;
    // One cell per replacement element: the new byte where it differs, blanks where the found byte
    // stays, and ** where the element has no fitting partner. For "AB?D" and "?BCD", the wildcard
    // over A and the C over the wildcard are starred, while B and D are unchanged and blank.
    const char* replace_row;
  } cases[] = {
      {"AB?D", "XY?Z", 0, "4142??44", "5859  5A"},
      {"AB?D", "XYCZ", -1, "4142??44", "5859**5A"},   // a byte where the found one must stay
      {"AB?D", "?BCD", -1, "4142??44", "**  **  "},   // a wildcard where the search has a byte
      {"abc", "aBc", 0, "616263", "  42  "},          // no case folding in a replace
      {"ABC", "ABC", 5, "414243", "      "},
      {"A?C", "A?C", 5, "41??43", "      "},
      {"ABC", "ABCD", 6, "414243", "      **"},
      {"ABC", "AB", 6, "414243", "    "},
      {"ABC", "???", 2, "414243", ""},
      {"", "X", 3, "", "**"},
      {".4", "X", 1, "", "**"},
      {"..", ".?", 0, "2E", "3F"},
  };
  for (const Case& c : cases) {
    kv::ReplacePattern p;
    kv::ReplaceDisplay d;
    EXPECT_EQ(kv::compile_replace_pattern(c.search, c.replace, false, kv::windows_char_rules(), p, &d), c.result)
        << c.search << " / " << c.replace;
    EXPECT_EQ(d.search_row, c.search_row) << c.search;
    EXPECT_EQ(d.replace_row, c.replace_row) << c.search << " / " << c.replace;
    EXPECT_EQ(p.empty(), c.result != 0);
  }
}

TEST(ReplacePattern, ReplacementKeepsTheFoundBytesAtTheWildcards) {
  kv::ReplacePattern p;
  ASSERT_EQ(kv::compile_replace_pattern("AB?D", "XY?Z", false, kv::windows_char_rules(), p, nullptr), 0);
  // The fifth byte lies beyond the match and must come through unchanged.
  uint8_t buf[] = {'A', 'B', 'q', 'D', 'A'};
  ASSERT_EQ(kv::match_replace_pattern(p, buf, 0, sizeof buf), 4);
  // Writes X, Y and Z and steps over the third byte, so q survives. Both patterns have the same
  // length, so nothing after the match moves.
  kv::apply_replacement_bytes(p, buf);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), sizeof buf), "XYqZA");
}

TEST(SearchPattern, MatchStopsAtTheEndOfTheBuffer) {
  kv::SearchPattern p;
  ASSERT_EQ(kv::compile_search_pattern("ab?", true, false, kv::windows_char_rules(), p, nullptr), 0);
  const uint8_t buf[] = {'x', 'A', 'b', 'z', 'a', 'B'};
  // The match is tried at the given offset alone: x fails here, although a match starts one byte
  // later.
  EXPECT_EQ(kv::match_search_pattern(p, buf, 0, 6), -1);
  EXPECT_EQ(kv::match_search_pattern(p, buf, 1, 6), 3);
  // The last argument is the end offset, not a count from the start: A and b fit at 1 and 2, but
  // the wildcard would need offset 3.
  EXPECT_EQ(kv::match_search_pattern(p, buf, 1, 3), -1);   // the wildcard lies at the end
  EXPECT_EQ(kv::match_search_pattern(p, buf, 4, 6), -1);
}

}  // namespace
