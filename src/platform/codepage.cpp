/*
 * Converts text between UTF-8, Windows-1252 and code page 437, with a Unicode code point as the
 * step between any two of them. The byte-to-code-point direction indexes a table; the reverse
 * scans the same table and gives -1 when nothing matches. The string functions loop over these
 * single-character steps: the lenient ones put in a substitute, while the exact ones stop and
 * return false. Case conversion works on 1252 bytes directly. The tables are constant, so calls
 * share no changing state.
 */
#include "platform/codepage.h"

#include <array>

namespace kv::cp {
namespace {

// 0x80..0x9F of code page 1252.
constexpr char32_t k1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// 0x80..0xFF of code page 437.
constexpr char32_t k437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Glyphs of the control bytes in the OEM font.
constexpr char32_t k437Low[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Base letter of accented Latin-1 letters, for the best-fit replacements.
char base_letter(char32_t u) {
  // Indexed by u - 0xC0, so the string must keep exactly one character for each of the 64 code
  // points. U+00CA gives index 10, 'E'. The signs at 0xD7 and 0xF7 become 'x' and '/', and
  // ligatures shrink to one letter so that text keeps its length.
  static const char* const k =  // 0xC0..0xFF
      "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"
      "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
  if (u >= 0xC0 && u <= 0xFF) return k[u - 0xC0];
  switch (u) {
    case 0x0160: return 'S';
    case 0x0161: return 's';
    case 0x017D: return 'Z';
    case 0x017E: return 'z';
    case 0x0152: return 'O';
    case 0x0153: return 'o';
    case 0x0178: return 'Y';
    case 0x2018: case 0x2019: case 0x201A: return '\'';
    case 0x201C: case 0x201D: case 0x201E: return '"';
    case 0x2013: case 0x2014: return '-';
    case 0x2039: return '<';
    case 0x203A: return '>';
    case 0x02DC: return '~';
    case 0x02C6: return '^';
    case 0x00A0: return ' ';
    // Zero means no replacement; ansi_to_oem then writes '_', as happens for U+20AC.
    default: return 0;
  }
}

}  // namespace

char32_t ansi_to_unicode(unsigned char c) {
  // Outside 0x80..0x9F, code page 1252 agrees with Latin-1, so the byte is already the code point.
  if (c >= 0x80 && c < 0xA0) return k1252High[c - 0x80];
  return c;
}

int unicode_to_ansi(char32_t u) {
  // Code points 0x80..0x9F are left out on purpose: in Unicode they are control codes, not the
  // 1252 characters at those bytes, so they fall through to the scan and end as -1.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  // 0xFFFD fills the undefined table slots, so without the extra test it would be encoded as byte
  // 0x81.
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == u && u != 0xFFFD) return 0x80 + i;
  return -1;
}

char32_t oem_to_unicode(unsigned char c, bool graphics) {
  if (c >= 0x80) return k437High[c - 0x80];
  if (graphics && c < 0x20) return k437Low[c];
  // 0x7F lies outside both tables and needs its own glyph, the house sign.
  if (graphics && c == 0x7F) return 0x2302;
  return c;
}

// Searches the upper half only, so the glyphs of k437Low, such as 0x263A, give -1. Bytes therefore
// survive a round trip only when they were decoded without `graphics`.
int unicode_to_oem(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int i = 0; i < 128; ++i)
    if (k437High[i] == u) return 0x80 + i;
  return -1;
}

// The caller must ensure i < s.size(), since the first byte is read unchecked. `ok` is only ever
// cleared here, so it has to be set to true beforehand.
char32_t utf8_next(std::string_view s, size_t& i, bool* ok) {
  // i still stands on the lead byte whenever this runs, so decoding resumes at the very next byte
  // and a caller's loop moves on even through garbage.
  auto bad = [&]() -> char32_t {
    if (ok) *ok = false;
    ++i;
    return 0xFFFD;
  };
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) { ++i; return c; }
  int n;
  char32_t u;
  // The lead byte gives the number of continuation bytes and the top bits. For C3 A9, n is 1 and u
  // is 3; the loop then makes (3 << 6) | 0x29 = 0xE9. A stray continuation byte matches no pattern
  // and is malformed.
  if ((c & 0xE0) == 0xC0) { n = 1; u = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 2; u = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 3; u = c & 0x07; }
  else return bad();
  // The last byte needed is at i + n. A sequence cut off by the end of the text yields one 0xFFFD
  // for each byte left.
  if (i + static_cast<size_t>(n) >= s.size()) return bad();
  for (int k = 1; k <= n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return bad();
    u = (u << 6) | (d & 0x3F);
  }
  // Overlong forms and surrogates are malformed.
  if ((n == 1 && u < 0x80) || (n == 2 && u < 0x800) || (n == 3 && u < 0x10000) ||
      (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)
    return bad();
  i += static_cast<size_t>(n) + 1;
  return u;
}

// Makes no range check: u must be a valid code point. 0x20AC takes the three-byte branch and
// becomes E2 82 AC.
void utf8_append(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string utf8_to_ansi(std::string_view utf8, char fallback) {
  std::string out;
  // Each character uses up at least one input byte and yields one output byte, so this is enough.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t u = utf8_next(utf8, i);
    int a = unicode_to_ansi(u);
    out += a < 0 ? fallback : static_cast<char>(a);
  }
  return out;
}

bool utf8_to_ansi_exact(std::string_view utf8, std::string& out) {
  // Cleared before the input is read, so `utf8` must not view into `out`. After a false return,
  // `out` holds the part converted so far.
  out.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    bool ok = true;
    char32_t u = utf8_next(utf8, i, &ok);
    if (!ok) return false;
    int a = unicode_to_ansi(u);
    if (a < 0) return false;
    out += static_cast<char>(a);
  }
  return true;
}

std::string ansi_to_utf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  for (unsigned char c : ansi) utf8_append(out, ansi_to_unicode(c));
  return out;
}

// Newlines and tabs become glyphs too: 0x0A is shown as U+25D9, and 0x00 as a blank.
std::string ansi_to_shown_utf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  for (unsigned char c : ansi)
    utf8_append(out, c < 0x20 || c == 0x7F ? oem_to_unicode(c, true) : ansi_to_unicode(c));
  return out;
}

std::string oem_to_utf8(std::string_view oem, bool graphics) {
  std::string out;
  for (unsigned char c : oem) utf8_append(out, oem_to_unicode(c, graphics));
  return out;
}

std::string ansi_to_oem(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (unsigned char c : ansi) {
    char32_t u = ansi_to_unicode(c);
    int o = unicode_to_oem(u);
    if (o < 0) {
      // Reached only without an exact OEM byte: 0x8A (U+0160) becomes 'S', while 0xE9 exists in
      // 437 and keeps its accent.
      char b = base_letter(u);
      o = b ? b : '_';
    }
    out += static_cast<char>(o);
  }
  return out;
}

bool ansi_to_oem_exact(std::string_view ansi, std::string& out) {
  out.clear();
  out.reserve(ansi.size());
  for (unsigned char c : ansi) {
    int o = unicode_to_oem(ansi_to_unicode(c));
    // `out` keeps the converted start of the text, so callers must go by the result.
    if (o < 0) return false;
    out += static_cast<char>(o);
  }
  return true;
}

std::string oem_to_ansi(std::string_view oem) {
  std::string out;
  out.reserve(oem.size());
  for (unsigned char c : oem) {
    char32_t u = oem_to_unicode(c);
    int a = unicode_to_ansi(u);
    // Lines keep their rough shape: byte 0xC4 (U+2500) becomes '-', 0xB3 '|' and corners or
    // crossings '+'. Blocks such as 0xDB become '#', and 0xE0 (alpha) becomes '_'.
    if (a < 0) {
      // Box drawing and Greek letters have no ANSI form.
      if (u >= 0x2500 && u <= 0x257F) a = (u == 0x2500 || u == 0x2550) ? '-' : (u == 0x2502 || u == 0x2551) ? '|' : '+';
      else if (u >= 0x2580 && u <= 0x25A0) a = '#';
      else a = '_';
    }
    out += static_cast<char>(a);
  }
  return out;
}

unsigned char ansi_upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  // The two cases lie 0x20 apart, except that 0xF7 is the division sign. 0xDF and 0xB5 reach the
  // default and stay as they are.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

unsigned char ansi_lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  // Mirror of ansi_upper; 0xD7 is the multiplication sign and has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

void ansi_upper_in_place(std::string& s) {
  for (auto& ch : s) ch = static_cast<char>(ansi_upper(static_cast<unsigned char>(ch)));
}

std::string ansi_upper(std::string_view s) {
  std::string r(s);
  ansi_upper_in_place(r);
  return r;
}

}  // namespace kv::cp
