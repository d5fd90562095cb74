// The profile-file engine on a text held in memory.
#include "services/profile.h"

#include <climits>
#include <cstring>

#include "platform/codepage.h"

namespace kv {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text and is valid only as long as that text is unchanged.
std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (cp::ansi_upper(static_cast<unsigned char>(a[i])) !=
        cp::ansi_upper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Copies a list of names, each NUL-terminated, plus the closing NUL; cut short the way
// Windows cuts it (the last name truncated, two NULs at the end, size - 2 returned).
int copy_list(const std::vector<std::string>& names, char* buf, int size) {
  if (size <= 0) return 0;
  if (size == 1) {
    buf[0] = '\0';
    return 0;
  }
  std::string all;
  for (const auto& n : names) {
    all += n;
    all += '\0';
  }
  // The + 1 is for the closing NUL. The names AB and CD take 6 bytes with their own NULs, so they
  // fit from size 7 on.
  if (all.size() + 1 <= static_cast<size_t>(size)) {
    std::memcpy(buf, all.data(), all.size());
    buf[all.size()] = '\0';
    if (all.empty()) buf[1] = '\0';  // an empty list is two NULs where there is room
    return static_cast<int>(all.size());
  }
  // With the names AB and CD and size 6, the four bytes "AB", NUL, "C" are copied, two NULs follow
  // and the result is 4.
  std::memcpy(buf, all.data(), static_cast<size_t>(size - 2));
  buf[size - 2] = '\0';
  buf[size - 1] = '\0';
  return size - 2;
}

int copy_text(std::string_view s, char* buf, int size) {
  if (size <= 0) return 0;
  size_t n = s.size();
  // One byte is kept for the NUL, so "ABCDEF" in a buffer of 5 gives "ABCD" and the result 4.
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace

// Every byte goes into either the text or the line end of a line, so bytes() gives back exactly
// what was read. A line end at the very end of the input starts no further empty line.
ProfileText::ProfileText(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    Line l;
    if (end == std::string_view::npos) {
      l.text = std::string(bytes.substr(pos));
      pos = bytes.size();
    } else {
      l.text = std::string(bytes.substr(pos, end - pos));
      // CR followed by LF counts as one line end; a CR or LF standing alone is one by itself.
      size_t eol = (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
                       ? 2 : 1;
      l.eol = std::string(bytes.substr(end, eol));
      pos = end + eol;
    }
    lines_.push_back(std::move(l));
  }
}

std::string ProfileText::bytes() const {
  std::string out;
  for (const auto& l : lines_) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

// Name and value of the result are views into text, so they must be used or copied before that
// line is changed or removed.
ProfileText::Parsed ProfileText::parse(const std::string& text) {
  Parsed p;
  std::string_view s = trim(text);
  // A ';' opens a comment only as the first character that is not blank. In "a=1 ;x" it belongs to
  // the value.
  if (s.empty() || s.front() == ';') return p;
  if (s.front() == '[') {
    s.remove_prefix(1);
    size_t close = s.find(']');
    // A header without its ']' still counts, with the rest of the line as its name. Anything after
    // the ']' is ignored.
    if (close != std::string_view::npos) s = s.substr(0, close);
    p.kind = Kind::kSection;
    p.name = trim(s);
    return p;
  }
  // The first '=' divides the line, so "a=b=c" is key "a" with value "b=c".
  size_t eq = s.find('=');
  if (eq == std::string_view::npos) return p;
  p.name = trim(s.substr(0, eq));
  if (p.name.empty()) return p;
  p.kind = Kind::kKey;
  p.value = trim(s.substr(eq + 1));
  return p;
}

// The first match is the only one ever used, so the keys under a later header of the same name are
// not found.
int ProfileText::find_section(std::string_view section) const {
  std::string_view want = trim(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    Parsed p = parse(lines_[i].text);
    if (p.kind == Kind::kSection && same_name(p.name, want)) return static_cast<int>(i);
  }
  return -1;
}

size_t ProfileText::section_end(size_t h) const {
  size_t i = h + 1;
  while (i < lines_.size() && parse(lines_[i].text).kind != Kind::kSection) ++i;
  return i;
}

int ProfileText::find_key(int header, std::string_view key) const {
  // Lets callers pass the result of find_section straight in: a missing section simply means a
  // missing key.
  if (header < 0) return -1;
  std::string_view want = trim(key);
  size_t end = section_end(static_cast<size_t>(header));
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    Parsed p = parse(lines_[i].text);
    if (p.kind == Kind::kKey && same_name(p.name, want)) return static_cast<int>(i);
  }
  return -1;
}

// New lines take the line end of the first line that has one, which keeps the style of the file;
// CR LF is used when there is none to copy.
std::string ProfileText::new_eol() const {
  for (const auto& l : lines_)
    if (!l.eol.empty()) return l.eol;
  return "\r\n";
}

bool ProfileText::get(std::string_view section, std::string_view key,
                      std::string* value) const {
  int k = find_key(find_section(section), key);
  if (k < 0) return false;
  // The value is copied out of the line, so it stays good after later changes. A null value
  // pointer makes the call a plain test for the key.
  if (value) *value = std::string(parse(lines_[static_cast<size_t>(k)].text).value);
  return true;
}

bool ProfileText::has_section(std::string_view section) const {
  return find_section(section) >= 0;
}

std::vector<std::string> ProfileText::sections() const {
  std::vector<std::string> out;
  for (const auto& l : lines_) {
    Parsed p = parse(l.text);
    if (p.kind != Kind::kSection) continue;
    bool seen = false;
    // Compared without regard to case, so "[Fonts]" and a later "[FONTS]" give one entry, spelled
    // as in the first.
    for (const auto& o : out) seen = seen || same_name(o, p.name);
    if (!seen) out.emplace_back(p.name);
  }
  return out;
}

std::vector<std::string> ProfileText::keys(std::string_view section) const {
  std::vector<std::string> out;
  int h = find_section(section);
  if (h < 0) return out;
  size_t end = section_end(static_cast<size_t>(h));
  for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
    Parsed p = parse(lines_[i].text);
    if (p.kind != Kind::kKey) continue;
    bool seen = false;
    for (const auto& o : out) seen = seen || same_name(o, p.name);
    if (!seen) out.emplace_back(p.name);
  }
  return out;
}

void ProfileText::set(std::string_view section, std::string_view key, std::string_view value) {
  // The key is trimmed but the value is written as given; blanks around it are stored, yet parse
  // drops them on reading.
  std::string line = std::string(trim(key)) + "=" + std::string(value);
  int h = find_section(section);
  if (h >= 0) {
    int k = find_key(h, key);
    if (k >= 0) {
      // Only the text is replaced. The line keeps its place and its own line end, while the key
      // takes the new spelling.
      lines_[static_cast<size_t>(k)].text = line;
      return;
    }
    // After the last line of the section that is not blank (blank lines before the next
    // header stay where they are).
    size_t at = section_end(static_cast<size_t>(h));
    while (at > static_cast<size_t>(h) + 1 && trim(lines_[at - 1].text).empty()) --at;
    // A last line without a line end needs one now, or the new key would run on in the same line
    // when written out.
    if (lines_[at - 1].eol.empty()) lines_[at - 1].eol = new_eol();
    lines_.insert(lines_.begin() + static_cast<long>(at), Line{line, new_eol()});
    return;
  }
  std::string eol = new_eol();
  if (!lines_.empty()) {
    if (lines_.back().eol.empty()) lines_.back().eol = eol;
    // Puts one blank line before the new section unless the text already ends with one.
    if (!trim(lines_.back().text).empty()) lines_.push_back(Line{"", eol});
  }
  lines_.push_back(Line{"[" + std::string(trim(section)) + "]", eol});
  lines_.push_back(Line{line, eol});
}

// Only the first matching line goes. If the section holds the key twice, the second one becomes
// the value that get finds.
bool ProfileText::remove_key(std::string_view section, std::string_view key) {
  int k = find_key(find_section(section), key);
  if (k < 0) return false;
  lines_.erase(lines_.begin() + k);
  return true;
}

bool ProfileText::remove_section(std::string_view section) {
  int h = find_section(section);
  if (h < 0) return false;
  size_t end = section_end(static_cast<size_t>(h));
  // Comments and blank lines in front of the next header go too, since they count as part of this
  // section.
  lines_.erase(lines_.begin() + h, lines_.begin() + static_cast<long>(end));
  return true;
}

int profile_string(const ProfileText& ini, const char* section, const char* key,
                   const char* dflt, char* buf, int size) {
  if (!section) return copy_list(ini.sections(), buf, size);
  if (!key) return copy_list(ini.keys(section), buf, size);
  std::string value;
  // A key that is present with an empty value gives an empty text here, not the default;
  // profile_int does use the default in that case.
  if (ini.get(section, key, &value)) return copy_text(value, buf, size);
  return copy_text(dflt ? dflt : "", buf, size);
}

int profile_int(const ProfileText& ini, const char* section, const char* key, int dflt) {
  std::string value;
  if (!section || !key || !ini.get(section, key, &value) || value.empty()) return dflt;
  long long n = 0;
  for (char c : value) {
    // Stops at the first character that is no digit: "12ab" gives 12, and "-5" gives 0 because a
    // sign is not accepted.
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    // Tested after each digit, so n stays far below the limit of long long however many digits
    // follow.
    if (n > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(n);
}

bool profile_write(ProfileText& ini, const char* section, const char* key, const char* value) {
  if (!section) return false;
  // A line break, a ']' in a section name or a '=' in a key would write lines that read back
  // as something else; such names and values are refused.
  auto has_any = [](const char* s, const char* bad) {
    return s && std::strpbrk(s, bad) != nullptr;
  };
  if (has_any(section, "\r\n]") || has_any(key, "\r\n=") || has_any(value, "\r\n"))
    return false;
  // A key of blanks alone would be written as "=value", which parse does not take for a key line.
  if (key && trim(key).empty()) return false;
  // Tested before the value, so a null key removes the whole section whatever value holds.
  // Removing something that is not there still counts as success.
  if (!key) {
    ini.remove_section(section);
    return true;
  }
  if (!value) {
    ini.remove_key(section, key);
    return true;
  }
  ini.set(section, key, value);
  return true;
}

}  // namespace kv
