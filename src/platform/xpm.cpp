/*
 * Turns XPM text into 32-bit pixels and keeps the results by name. On the first request for a
 * name, picture fetches the resource text and hands it to load_picture, which runs parse and
 * empties the output if that fails. parse first has strings_of cut the C text into its string
 * literals, then reads them purely by position: the values line, the colour lines, the pixel rows.
 * Each string carries the line it began on, so a failing check can name its place through fail.
 * The cache in picture is the only state that outlives a call.
 */
#include "platform/xpm.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "platform/resources.h"

namespace kv::pic {
namespace {

// Sizes beyond these are refused before anything is allocated.
constexpr long kMaxSide = 4096;
// The area limit is tighter than the two side limits together: 2048 x 2048 just fits, 4096 x 4096
// does not.
constexpr long kMaxPixels = 1L << 22;
constexpr long kMaxColours = 4096;
// Four characters fill the uint32_t that key_of packs, one byte each. With a fifth, the first
// would be shifted out and different keys could collide.
constexpr int kMaxCpp = 4;

// One literal with its escapes resolved, and the line of its opening quote.
struct Str {
  std::string text;
  int line;
};

// The result is false in every case, so a check can set the reason and leave in a single return
// statement.
bool fail(std::string& why, int line, const std::string& what) {
  why = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Splits the C text into its string literals, skipping comments and the C punctuation
// between them. Checks the "/* XPM */" mark at the start.
bool strings_of(std::string_view t, std::vector<Str>& out, std::string& why) {
  size_t i = 0;
  int line = 1;
  auto skip_blank = [&] {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) {
      if (t[i] == '\n') ++line;
      ++i;
    }
  };
  skip_blank();
  constexpr std::string_view mark = "/* XPM */";
  // The mark is only compared, not consumed; the loop below then skips it as an ordinary comment.
  if (t.substr(i, mark.size()) != mark) return fail(why, line, "no \"/* XPM */\" mark at the start");
  while (i < t.size()) {
    char c = t[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      int start = line;
      size_t end = t.find("*/", i + 2);
      if (end == std::string_view::npos) return fail(why, start, "comment not closed");
      // The jump to the end of the comment passes over its newlines, so they are counted here or
      // later messages would name too low a line.
      for (size_t k = i; k < end; ++k)
        if (t[k] == '\n') ++line;
      i = end + 2;
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
      while (i < t.size() && t[i] != '\n') ++i;
    } else if (c == '"') {
      Str s{{}, line};
      ++i;
      for (;;) {
        // A literal has to close on its own line. The message names the line where it opened.
        if (i >= t.size() || t[i] == '\n') return fail(why, s.line, "string not closed");
        char d = t[i++];
        if (d == '"') break;
        if (d == '\\') {
          if (i >= t.size()) return fail(why, s.line, "string not closed");
          char e = t[i++];
          if (e != '\\' && e != '"') return fail(why, s.line, std::string("escape \\") + e + " not supported");
          d = e;
        }
        s.text.push_back(d);
      }
      out.push_back(std::move(s));
    } else {
      // Whatever else stands between literals (declaration, braces, commas) is passed over
      // unchecked. Two literals without a comma between them therefore stay two strings, where C
      // would join them.
      ++i;
    }
  }
  return true;
}

// The start offset lets parse step over a colour key, whose own characters may be blanks. An
// offset at the end of the text gives an empty list.
std::vector<std::string> words(const std::string& s, size_t from = 0) {
  std::vector<std::string> w;
  size_t i = from;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) w.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// Takes unsigned decimal digits only. Nine digits reach 999999999 at most, which fits a 32-bit
// long, so the sum cannot overflow. On failure v may hold a partial value: "12x" leaves 12.
bool number(const std::string& w, long& v) {
  if (w.empty() || w.size() > 9) return false;
  v = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the first argument is folded, so the second must be given in lower case.
bool iequal(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// "#RGB", "#RRGGBB", "#RRRRGGGGBBBB" (the high byte of each channel kept) or "None".
bool colour_value(const std::string& v, uint32_t& argb) {
  if (iequal(v, "none")) {
    argb = 0;
    return true;
  }
  if (v.empty() || v[0] != '#') return false;
  size_t n = v.size() - 1;
  if (n != 3 && n != 6 && n != 12) return false;
  for (size_t i = 1; i < v.size(); ++i)
    if (hex_digit(v[i]) < 0) return false;
  // Digits per channel: 1, 2 or 4.
  size_t per = n / 3;
  uint32_t rgb = 0;
  for (int ch = 0; ch < 3; ++ch) {
    const char* p = v.data() + 1 + ch * per;
    // Multiplying by 17 doubles a single digit (F becomes FF, 8 becomes 88), so "#F80" ends as
    // 0xFFFF8800. With four digits the last two are ignored: "#12345678ABCD" gives 0xFF1256AB.
    int byte = per == 1 ? hex_digit(p[0]) * 17 : hex_digit(p[0]) * 16 + hex_digit(p[1]);
    rgb = (rgb << 8) | static_cast<uint32_t>(byte);
  }
  // Full alpha keeps opaque black, 0xFF000000, distinct from the 0 of "None".
  argb = 0xFF000000u | rgb;
  return true;
}

// The "s" key is recognised so that its value is kept apart from the others, though parse does not
// take a colour from it.
bool is_context(const std::string& w) {
  return w == "c" || w == "m" || w == "g" || w == "g4" || w == "s";
}

// The first character ends up in the highest used byte: "ab" gives 0x6162. The cast stops
// characters above 127 from sign-extending over the bytes already packed. The caller must make
// sure that cpp characters are there.
uint32_t key_of(const char* p, int cpp) {
  uint32_t k = 0;
  for (int i = 0; i < cpp; ++i) k = (k << 8) | static_cast<unsigned char>(p[i]);
  return k;
}

bool parse(std::string_view text, Picture& out, std::string& why) {
  std::vector<Str> s;
  if (!strings_of(text, s, why)) return false;
  if (s.empty()) return fail(why, 1, "no strings");

  auto head = words(s[0].text);
  long w = 0, h = 0, nc = 0, cpp = 0;
  if (head.size() < 4 || !number(head[0], w) || !number(head[1], h) || !number(head[2], nc) ||
      !number(head[3], cpp))
    return fail(why, s[0].line, "the values line is not \"width height colours chars-per-pixel\"");
  bool ext = false;
  size_t rest = 4;
  // Two further numbers, the hotspot, are accepted and dropped. If either word is not a number,
  // the loop below judges both, and it lets through nothing but a final XPMEXT.
  if (head.size() >= 6) {
    long x = 0, y = 0;
    if (number(head[4], x) && number(head[5], y)) rest = 6;
  }
  for (size_t k = rest; k < head.size(); ++k) {
    if (head[k] == "XPMEXT" && k + 1 == head.size()) ext = true;
    else return fail(why, s[0].line, "unexpected \"" + head[k] + "\" in the values line");
  }
  // The sides are tested before the product, so w * h is at most 16777216 when it is computed.
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
    return fail(why, s[0].line, "size " + std::to_string(w) + " x " + std::to_string(h) + " out of range");
  if (nc < 1 || nc > kMaxColours) return fail(why, s[0].line, "colour count out of range");
  if (cpp < 1 || cpp > kMaxCpp) return fail(why, s[0].line, "characters per pixel out of range");

  // For example, 3 colours and 18 rows need 1 + 3 + 18 = 22 strings.
  const size_t need = 1 + static_cast<size_t>(nc) + static_cast<size_t>(h);
  if (s.size() < 1 + static_cast<size_t>(nc))
    return fail(why, s.back().line, "only " + std::to_string(s.size() - 1) + " of " + std::to_string(nc) +
                                        " colour lines");
  // Tested after the colour lines, so the number of rows found cannot come out below zero in the
  // message.
  if (s.size() < need)
    return fail(why, s.back().line, "only " + std::to_string(s.size() - 1 - nc) + " of " + std::to_string(h) +
                                        " pixel rows");
  // Strings after the last row are accepted only when the values line announced extensions, and
  // they are not read.
  if (s.size() > need && !ext)
    return fail(why, s[need].line, "more strings than the pixel rows");

  std::unordered_map<uint32_t, uint32_t> colours;
  for (long k = 0; k < nc; ++k) {
    const Str& line = s[1 + k];
    if (line.text.size() < static_cast<size_t>(cpp))
      return fail(why, line.line, "colour line shorter than its key");
    uint32_t key = key_of(line.text.data(), static_cast<int>(cpp));
    auto ws = words(line.text, static_cast<size_t>(cpp));
    // context keys, each followed by its value (colour names may hold blanks)
    std::map<std::string, std::string> by_context;
    std::string current;
    for (const auto& word : ws) {
      // a context key, unless it stands where the previous key still waits for its value
      if (is_context(word) && (current.empty() || !by_context.at(current).empty())) {
        // In "s c c #FF0000" the first c is the value of s, because s is still waiting; the second
        // c then opens the colour entry.
        current = word;
        // Creates the empty entry that marks the key as waiting for its value; the at() in the
        // condition above relies on its existence.
        by_context[current];
      } else if (current.empty()) {
        return fail(why, line.line, "colour line without a context key");
      } else {
        std::string& v = by_context[current];
        if (!v.empty()) v += ' ';
        v += word;
      }
    }
    const std::string* value = nullptr;
    // The colour entry is preferred, then the greys, then mono. If the chosen value is not
    // understood the picture fails; the next context is not tried.
    for (const char* ctx : {"c", "g", "g4", "m"}) {
      auto it = by_context.find(ctx);
      if (it != by_context.end() && !it->second.empty()) {
        value = &it->second;
        break;
      }
    }
    if (!value) return fail(why, line.line, "colour line without a colour");
    uint32_t argb = 0;
    if (!colour_value(*value, argb)) return fail(why, line.line, "colour \"" + *value + "\" not understood");
    if (!colours.emplace(key, argb).second) return fail(why, line.line, "colour key defined twice");
  }

  // Allocation waits until the header and all colours have passed. From here on a bad row leaves
  // the output partly filled, which load_picture clears.
  out.argb.assign(static_cast<size_t>(w * h), 0);
  out.w = static_cast<int>(w);
  out.h = static_cast<int>(h);
  for (long y = 0; y < h; ++y) {
    const Str& row = s[1 + nc + y];
    // The exact length keeps the key reads below inside the string: 31 pixels at 2 characters each
    // need 62.
    if (row.text.size() != static_cast<size_t>(w * cpp))
      return fail(why, row.line, "pixel row " + std::to_string(y) + " has " + std::to_string(row.text.size()) +
                                     " characters, " + std::to_string(w * cpp) + " expected");
    for (long x = 0; x < w; ++x) {
      auto it = colours.find(key_of(row.text.data() + x * cpp, static_cast<int>(cpp)));
      if (it == colours.end())
        return fail(why, row.line, "pixel " + std::to_string(x) + " of row " + std::to_string(y) +
                                       " uses an undefined colour");
      out.argb[static_cast<size_t>(y * w + x)] = it->second;
    }
  }
  return true;
}

}  // namespace

bool load_picture(std::string_view xpm_text, Picture& out, std::string& why) {
  // The reason stays empty on success.
  why.clear();
  if (parse(xpm_text, out, why)) return true;
  out = Picture{};
  return false;
}

// A name that is missing or does not parse is cached as a null pointer, so it is not looked up
// again and the reason is dropped. Entries are not removed, so a returned pointer stays valid
// while the cache exists. A null name is treated as an empty one.
const Picture* picture(const char* name) {
  static std::map<std::string, std::unique_ptr<Picture>> cache;
  std::string key(name ? name : "");
  auto it = cache.find(key);
  if (it == cache.end()) {
    std::unique_ptr<Picture> p;
    bool found = false;
    std::string_view text = res::get("pictures/" + key + ".xpm", &found);
    std::string why;
    if (found) {
      p = std::make_unique<Picture>();
      if (!load_picture(text, *p, why)) p.reset();
    }
    // The key may be moved only now, after the resource path has been built from it.
    it = cache.emplace(std::move(key), std::move(p)).first;
  }
  return it->second.get();
}

}  // namespace kv::pic
