// The search-text notation and its compiled patterns: "?" any byte, ".." and ".?" the dot and
// the question mark, ".xx" a byte in hexadecimal, any other character itself (both cases
// with the ignore-case option). The search in files and the text search on raw floppy
// tracks share these; nothing here depends on the platform, the character rules come in as
// tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

constexpr int kPatternMaxElements = 30;
constexpr int kPatternTextMax = 190;

enum PatternElementKind : uint8_t { kElementAny = 0, kElementExact = 1, kElementEither = 2 };

struct PatternElement {
  uint8_t kind = kElementAny;
  uint8_t a = 0;   // exact byte, or the lower-case form of an either-element
  uint8_t b = 0;   // the upper-case form of an either-element
};

// A compiled pattern: `count` elements (0: empty, refused by the commands) and the typed
// text it came from.
struct SearchPattern {
  PatternElement element[kPatternMaxElements];
  int count = 0;
  std::string text;
  bool empty() const { return count == 0; }
  int length() const { return count; }
};

// A search list and a replacement list of the same length; a replacement element is an
// any-element exactly where the search element is one (the found byte stays there).
struct ReplacePattern {
  SearchPattern search;
  SearchPattern replace;
  bool empty() const { return search.count == 0; }
  int length() const { return search.count; }
};

// Compile errors. The message shown for error e is kPatternErrorText + e.
enum : int {
  kPatternOk = 0,
  kPatternBadEscape = 1,      // "." at the end, or not followed by two hexadecimal digits
  kPatternOnlyAny = 2,        // wildcards only
  kPatternNothing = 3,        // empty text
  kPatternTooLong = 4,        // more than 30 elements
  kPatternIdentical = 5,      // replacement equals the search list
  kPatternLengthDiffers = 6,  // replacement of another length
};
constexpr int kPatternErrorText = 2509;

// The character rules of the text: case forms and the conversion of the OEM option. Each
// table maps every byte; a null table means the identity.
struct CharRules {
  const uint8_t* lower = nullptr;
  const uint8_t* upper = nullptr;
  const uint8_t* to_oem = nullptr;
};

// What a search dialog shows for its pattern: the cells of each element ("%02X", "??" or
// blanks) in one or two rows.
struct PatternDisplay {
  int error = 0;        // 0, or 1-6
  std::string row1;     // exact byte or lower-case form; "??" for an any-element
  std::string row2;     // upper-case form of an either-element, blanks otherwise
};

// Compiles a typed text. On an error the pattern is empty and `error` says why.
int compile_search_pattern(std::string_view text, bool ignore_case, bool to_oem,
                           const CharRules& rules, SearchPattern& out, PatternDisplay* display);

// What the replace dialog shows.
struct ReplaceDisplay {
  int search_error = 0;   // 1-4 of the search text
  int replace_error = 0;  // 1-4 of the replacement text, or 5-6 of the pair
  std::string search_row;
  std::string replace_row;      // blanks where the byte stays, the new byte, or "**"
  bool bad_cell = false;        // a "**" cell: the pair is invalid
  int search_length = 0;
  int replace_length = 0;
};

// Compiles a pair (no case folding). 0 and a usable pair, or the first error (1-6, or -1 for
// a "**" cell); an unusable pair is left empty.
int compile_replace_pattern(std::string_view search_text, std::string_view replace_text, bool to_oem,
                            const CharRules& rules, ReplacePattern& out, ReplaceDisplay* display);

// The pattern length when the pattern matches the bytes at pos without passing end, else -1.
int match_search_pattern(const SearchPattern& p, const uint8_t* buf, size_t pos, size_t end);
int match_replace_pattern(const ReplacePattern& p, const uint8_t* buf, size_t pos, size_t end);

// Writes the replacement's own bytes over a find at buf[0..length).
void apply_replacement_bytes(const ReplacePattern& p, uint8_t* find);

}  // namespace kv
