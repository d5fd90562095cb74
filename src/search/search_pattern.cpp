/*
 * Turns typed search and replacement texts into arrays of byte elements, then matches them against
 * buffers and patches finds. Both compile functions go through parse(), which handles one text;
 * the replace compile then checks the two results against each other cell by cell. Output patterns
 * are filled only on success and are otherwise left empty, and an empty pattern matches nothing.
 * The display strings are built from the same elements, two characters for each, so rows stay
 * aligned.
 */
#include "search/search_pattern.h"

#include <cstdio>

namespace kv {
namespace {

uint8_t map(const uint8_t* table, uint8_t c) { return table ? table[c] : c; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string cell(uint8_t b) {
  char t[3];
  std::snprintf(t, sizeof t, "%02X", b);
  return t;
}

// One pass over the typed text; `fold` makes either-elements of letters.
int parse(std::string_view text, bool fold, bool to_oem, const CharRules& r, SearchPattern& out) {
  out = SearchPattern{};
  int exact = 0, any = 0, n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Tested before the next element is touched, which also keeps `n` inside the array: 30
    // elements pass, and a 31st gives the error.
    if (n == kPatternMaxElements) return kPatternTooLong;
    PatternElement& e = out.element[n];
    const char c = text[i];
    if (c == '?') {
      e = PatternElement{};
      ++any;
    } else if (c == '.') {
      if (i + 1 >= text.size()) return kPatternBadEscape;
      const char d = text[i + 1];
      if (d == '.' || d == '?') {
        e = PatternElement{kElementExact, static_cast<uint8_t>(d), 0};
        ++i;
      } else {
        // ".41" gives 4 * 16 + 1 = 65, one element from three characters; `i` skips two here and
        // the loop skips the third. ".4" at the end of the text is an error.
        if (i + 2 >= text.size()) return kPatternBadEscape;
        const int hi = hex_digit(d), lo = hex_digit(text[i + 2]);
        if (hi < 0 || lo < 0) return kPatternBadEscape;
        e = PatternElement{kElementExact, static_cast<uint8_t>(hi * 16 + lo), 0};
        i += 2;
      }
      ++exact;
    } else {
      const uint8_t u8 = static_cast<uint8_t>(c);
      if (fold) {
        // Case forms are looked up on the typed byte and converted afterwards, so the case tables
        // never see a converted byte. A character whose two forms agree, such as a digit under the
        // usual case rules, becomes an exact element.
        uint8_t l = map(r.lower, u8), u = map(r.upper, u8);
        if (to_oem) {
          l = map(r.to_oem, l);
          u = map(r.to_oem, u);
        }
        e = l == u ? PatternElement{kElementExact, l, 0} : PatternElement{kElementEither, l, u};
      } else {
        e = PatternElement{kElementExact, to_oem ? map(r.to_oem, u8) : u8, 0};
      }
      ++exact;
    }
    ++n;
  }
  if (exact == 0) return any ? kPatternOnlyAny : kPatternNothing;
  out.count = n;
  out.text = std::string(text);
  return kPatternOk;
}

}  // namespace

int compile_search_pattern(std::string_view text, bool ignore_case, bool to_oem,
                           const CharRules& rules, SearchPattern& out, PatternDisplay* display) {
  const int err = parse(text, ignore_case, to_oem, rules, out);
  // parse() may have filled some elements before it failed; this clears them.
  if (err) out = SearchPattern{};
  if (display) {
    *display = PatternDisplay{};
    display->error = err;
    for (int i = 0; i < out.count; ++i) {
      const PatternElement& e = out.element[i];
      display->row1 += e.kind == kElementAny ? std::string("??") : cell(e.a);
      display->row2 += e.kind == kElementEither ? cell(e.b) : std::string("  ");
    }
  }
  return err;
}

int compile_replace_pattern(std::string_view search_text, std::string_view replace_text, bool to_oem,
                            const CharRules& rules, ReplacePattern& out, ReplaceDisplay* display) {
  out = ReplacePattern{};
  SearchPattern s, r;
  const int se = parse(search_text, false, to_oem, rules, s);
  if (se) s = SearchPattern{};
  int re = parse(replace_text, false, to_oem, rules, r);
  if (re) r = SearchPattern{};
  bool bad = false;
  std::string row;
  // Searching "AB?" and replacing with "AC?" gives blanks, "43", blanks: only the changed byte
  // shows. A wildcard facing a byte, a byte facing a wildcard, or a cell past the end of the
  // search list gives "**".
  for (int i = 0; i < r.count; ++i) {
    const PatternElement& e = r.element[i];
    const bool has = i < s.count;
    const bool search_any = has && s.element[i].kind == kElementAny;
    if (e.kind == kElementAny) {
      if (search_any) row += "  ";
      else row += "**", bad = true;
    } else if (!has || search_any) {
      row += "**", bad = true;
    } else {
      row += e.a == s.element[i].a ? std::string("  ") : cell(e.a);
    }
  }
  // The pair is compared only when both texts compiled. Comparing kind and `a` is enough, since
  // without folding no element uses `b`.
  if (!se && !re) {
    bool same = s.count == r.count;
    for (int i = 0; same && i < s.count; ++i)
      same = s.element[i].kind == r.element[i].kind && s.element[i].a == r.element[i].a;
    if (same) re = kPatternIdentical;
    else if (s.count != r.count) re = kPatternLengthDiffers;
  }
  if (display) {
    *display = ReplaceDisplay{};
    display->search_error = se;
    display->replace_error = re;
    for (int i = 0; i < s.count; ++i)
      display->search_row += s.element[i].kind == kElementAny ? std::string("??") : cell(s.element[i].a);
    display->replace_row = row;
    display->bad_cell = bad;
    display->search_length = s.count;
    display->replace_length = r.count;
  }
  if (se) return se;
  if (re) return re;
  // Reached only with equal lengths, as for "A?" against "AB", where a wildcard has no
  // counterpart.
  if (bad) return -1;
  out.search = std::move(s);
  out.replace = std::move(r);
  return 0;
}

int match_search_pattern(const SearchPattern& p, const uint8_t* buf, size_t pos, size_t end) {
  if (p.count == 0) return -1;
  for (int i = 0; i < p.count; ++i) {
    // Wildcards need a byte too: three elements at pos 8 with end 10 fail at the third.
    if (pos + size_t(i) >= end) return -1;
    const uint8_t c = buf[pos + size_t(i)];
    const PatternElement& e = p.element[i];
    if (e.kind == kElementExact && c != e.a) return -1;
    if (e.kind == kElementEither && c != e.a && c != e.b) return -1;
  }
  return p.count;
}

int match_replace_pattern(const ReplacePattern& p, const uint8_t* buf, size_t pos, size_t end) {
  return match_search_pattern(p.search, buf, pos, end);
}

// Does not check the match again: `find` must point at a whole find with `replace.count` writable
// bytes.
void apply_replacement_bytes(const ReplacePattern& p, uint8_t* find) {
  for (int i = 0; i < p.replace.count; ++i)
    if (p.replace.element[i].kind == kElementExact) find[i] = p.replace.element[i].a;
}

}  // namespace kv
