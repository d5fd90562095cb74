// DOS 8.3 names, paths and wildcard patterns.
#include "services/names.h"

#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "services/messages.h"

namespace kv {
namespace {

// Characters a typed name or extension may not hold, and those a filter pattern may not.
constexpr const char* kBadInName = "\"*+,./:;<=>?[]\\|";
constexpr const char* kBadInPattern = "\"+,./:;<=>[]\\|";

// The NUL test is needed because strchr also finds the terminator of the set, so '\0' would count
// as a member.
bool in_set(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

unsigned char up(char c) { return cp::ansi_upper(static_cast<unsigned char>(c)); }

// Copies at most max characters and terminates.
void copy_cut(char* out, const char* from, size_t len, size_t max) {
  if (len > max) len = max;
  std::memcpy(out, from, len);
  out[len] = '\0';
}

}  // namespace

// An empty text passes as valid, so a caller that needs a name must test for that itself. Blanks
// are refused only at the two ends: "MY FILE" passes, "FILE " does not.
int name_is_invalid(const char* text) {
  size_t n = std::strlen(text);
  if (n == 0) return 0;
  if (text[0] == ' ' || text[n - 1] == ' ') return 1;
  for (size_t i = 0; i < n; ++i)
    if (in_set(text[i], kBadInName)) return 1;
  return 0;
}

// Stops at the first problem and cuts there: "AB*C" becomes "AB*" and "AB.TXT" becomes "AB", both
// with result 1. A blank at the front or the end also gives 1, but the pattern is then left as it
// was.
int pattern_fix(char* pattern) {
  if (pattern[0] == ' ') return 1;
  for (size_t i = 0; pattern[i] != '\0'; ++i) {
    if (pattern[i] == '*' && pattern[i + 1] != '\0') {
      pattern[i + 1] = '\0';
      return 1;
    }
    if (in_set(pattern[i], kBadInPattern)) {
      pattern[i] = '\0';
      return 1;
    }
  }
  size_t n = std::strlen(pattern);
  return n > 0 && pattern[n - 1] == ' ' ? 1 : 0;
}

// Works on a..z alone, so accented ANSI letters keep their case here, while compare_ci and
// wild_match do fold them.
int upper_ascii(char* text) {
  int n = 0;
  for (; text[n] != '\0'; ++n)
    if (text[n] >= 'a' && text[n] <= 'z') text[n] = static_cast<char>(text[n] - 'a' + 'A');
  return n;
}

int lower_ascii(char* text) {
  int n = 0;
  for (; text[n] != '\0'; ++n)
    if (text[n] >= 'A' && text[n] <= 'Z') text[n] = static_cast<char>(text[n] - 'A' + 'a');
  return n;
}

int split_name_ext(const char* full, char* name, char* ext) {
  size_t n = std::strlen(full);
  size_t dot = 0;  // 0: no dot that splits (a dot in front belongs to the name)
  // Searches backwards for the last dot and stops before index 0, which is why 0 can stand for "no
  // dot". "A.B.C" splits into "A.B" and "C"; ".RC" is all name.
  for (size_t i = n; i > 1; --i) {
    if (full[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  }
  size_t name_len = dot ? dot : n;
  const char* e = dot ? full + dot + 1 : full + n;
  size_t ext_len = std::strlen(e);
  // Both parts are cut to their fields, so a long text never runs past the caller's buffers.
  copy_cut(name, full, name_len, kNameLen);
  copy_cut(ext, e, ext_len, kExtLen);
  // Tests the lengths from before the cut, so a shortened part is reported: "LONGFILENAME.TXT"
  // fills in "LONGFILE" and "TXT" but returns 1. An empty text also gives 1.
  if (name_len == 0 || ext_len > static_cast<size_t>(kExtLen) ||
      name_len > static_cast<size_t>(kNameLen))
    return 1;
  return 0;
}

// The name may already stand in buf, as memmove allows the overlap. The extension must lie outside
// the part being written, because the dot is stored before it is read.
void join_name_ext(char* buf, const char* name, const char* ext) {
  size_t n = std::strlen(name);
  std::memmove(buf, name, n);
  if (ext[0] != '\0') {
    buf[n++] = '.';
    size_t e = std::strlen(ext);
    std::memmove(buf + n, ext, e);
    n += e;
  }
  buf[n] = '\0';
}

// The result is built in a separate string first, so out may be the same buffer as dir or name. An
// empty dir gives a path from the root: "\NAME".
void path_join(const char* dir, const char* name, char* out) {
  std::string s(dir);
  if (s.empty() || s.back() != '\\') s += '\\';
  s += name;
  std::memcpy(out, s.c_str(), s.size() + 1);
}

void path_join_opt(const char* dir, const char* name, char* out) {
  if (dir[0] != '\0') {
    path_join(dir, name, out);
  } else {
    // Without a directory the name stays relative; path_join would put a backslash before it.
    std::memmove(out, name, std::strlen(name) + 1);
  }
}

void drive_path(char* buf, char letter, const char* path) {
  std::string s(1, letter);
  s += ':';
  s += path;
  std::memcpy(buf, s.c_str(), s.size() + 1);
}

int append_name_limited(char* path, const char* name, const char* ext) {
  std::string entry(name);
  if (ext[0] != '\0') entry.append(".").append(ext);
  std::string joined(path);
  if (joined.empty() || joined.back() != '\\') joined += '\\';
  joined += entry;
  // Checked before anything is copied back, so a refused name leaves path unchanged. A result of
  // exactly 120 characters is still accepted.
  if (joined.size() > static_cast<size_t>(kMaxPathWithName)) {
    show_error(2003);
    return 1;
  }
  std::memcpy(path, joined.c_str(), joined.size() + 1);
  return 0;
}

// A '*' accepts whatever is left, even nothing, and ends the comparison; '?' needs one character
// to be there. So "AB*" matches "AB", but "AB?" does not.
int wild_match(const char* text, const char* pattern) {
  if (pattern[0] == '*') return 1;
  if (text[0] == '\0') return pattern[0] == '\0' ? 1 : 0;
  if (pattern[0] == '\0') return 0;
  const char* t = text;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '?') {
      if (*t == '\0') return 0;
      ++t;
    } else if (*p == '*') {
      return 1;
    } else {
      if (*t == '\0' || up(*p) != up(*t)) return 0;
      ++t;
    }
  }
  return *t == '\0' ? 1 : 0;
}

// Name and extension are matched separately, so an empty extension pattern takes only names
// without an extension.
int name_matches(const char* name, const char* ext, const char* name_pat, const char* ext_pat) {
  return wild_match(name, name_pat) && wild_match(ext, ext_pat) ? 1 : 0;
}

int compare_ci(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    unsigned char ca = up(a[i]), cb = up(b[i]);
    // The bytes are compared as unsigned values, and the NUL of the shorter text sorts first: "ab"
    // against "ABC" gives -1.
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

int text_differs(const char* a, const char* b) { return std::strcmp(a, b) != 0 ? 1 : 0; }

int bytes_differ(const void* a, const void* b, size_t count) {
  return std::memcmp(a, b, count) != 0 ? 1 : 0;
}

// Keeps the left end of a text that is too long, where pad_left keeps the right end. The buffer
// needs width + 1 bytes and may be the text itself.
void pad_right(char* buf, const char* text, int width) {
  if (width < 0) width = 0;
  size_t w = static_cast<size_t>(width);
  size_t n = std::strlen(text);
  if (n > w) n = w;
  std::memmove(buf, text, n);
  std::memset(buf + n, ' ', w - n);
  buf[w] = '\0';
}

void pad_left(const char* text, char* buf, int width, char fill) {
  if (width < 0) width = 0;
  size_t w = static_cast<size_t>(width);
  std::string t(text);
  if (t.size() >= w) {
    // The last characters are kept: "12345" in width 3 becomes "345", while "7" filled with '0'
    // becomes "007".
    t = t.substr(t.size() - w);
  } else {
    t.insert(0, w - t.size(), fill);
  }
  std::memcpy(buf, t.c_str(), w + 1);
}

void fill_chars(char* buf, char c, int count) {
  if (count < 0) count = 0;
  std::memset(buf, c, static_cast<size_t>(count));
  buf[count] = '\0';
}

void printable_copy(char* out, const unsigned char* bytes, int length, const char* dflt) {
  int n = length < 0 ? 0 : length;
  // Only control bytes below 0x20 turn into dots. Because they are no longer blanks, the trimming
  // below stops at them.
  for (int i = 0; i < n; ++i) out[i] = bytes[i] < 0x20 ? '.' : static_cast<char>(bytes[i]);
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
  if (n == 0) std::memmove(out, dflt, std::strlen(dflt) + 1);
}

void replace_char(char* text, char old_c, char new_c) {
  for (; *text != '\0'; ++text)
    if (*text == old_c) *text = new_c;
}

void path_parent(char* path) {
  char* last = std::strrchr(path, '\\');
  if (!last) return;
  // The backslash is the root itself, so it has to stay: "\DOS" becomes "\", and "\" is left as it
  // is.
  if (last == path) {
    path[1] = '\0';
  } else if (last == path + 2 && path[1] == ':') {
    path[3] = '\0';  // "D:\DOS" goes to the root "D:\", never to a bare "D:"
  } else {
    *last = '\0';
  }
}

}  // namespace kv
