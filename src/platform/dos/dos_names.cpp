/*
 * Checks DOS names, matches them against wildcard patterns and converts file times. Matching turns
 * both the name and the pattern into 11 bytes, 8 for the name and 3 for the extension, then
 * compares them position by position. The conversions to that form cut overlong parts silently and
 * check no characters, so is_valid_83 is the place where a bad name is refused. The time functions
 * pack and unpack local time.
 */
#include "platform/dos/dos_names.h"

#include <cstring>

namespace kv::dos {

// Blanks and bytes from 0x80 up pass.
bool is_name_char(unsigned char c) {
  if (c < 0x20) return false;
  switch (c) {
    case '"': case '*': case '+': case ',': case '.': case '/': case ':': case ';':
    case '<': case '=': case '>': case '?': case '[': case '\\': case ']': case '|':
      return false;
    default:
      return true;
  }
}

static bool part_ok(std::string_view p, size_t max, bool wild) {
  if (p.size() > max) return false;
  for (unsigned char c : p) {
    if (wild && (c == '*' || c == '?')) continue;
    if (!is_name_char(c)) return false;
  }
  return true;
}

bool is_valid_83(std::string_view s, bool wild) {
  if (s.empty()) return false;
  size_t dot = s.find('.');
  std::string_view name = s.substr(0, dot);
  if (name.empty() || !part_ok(name, 8, wild)) return false;
  if (dot == std::string_view::npos) return true;
  // The split is at the first dot and a dot is no name character, so "A.B.C" fails on its
  // extension "B.C"; "ABC." fails because its extension is empty.
  std::string_view ext = s.substr(dot + 1);
  return !ext.empty() && part_ok(ext, 3, wild);
}

std::string trim_83(std::string_view s) {
  if (s == "." || s == "..") return std::string(s);
  size_t dot = s.find('.');
  std::string name(s.substr(0, dot));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (dot == std::string_view::npos) return name;
  std::string ext(s.substr(dot + 1));
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  if (ext.empty()) return name;
  return name + "." + ext;
}

void to_fcb(std::string_view name, char out[11]) {
  std::memset(out, ' ', 11);
  if (name == "." || name == "..") {
    std::memcpy(out, name.data(), name.size());
    return;
  }
  size_t dot = name.find('.');
  std::string_view n = name.substr(0, dot);
  for (size_t i = 0; i < n.size() && i < 8; ++i) out[i] = n[i];
  if (dot != std::string_view::npos) {
    std::string_view e = name.substr(dot + 1);
    for (size_t i = 0; i < e.size() && i < 3; ++i) out[8 + i] = e[i];
  }
}

static void fill_part(std::string_view p, char* out, size_t width) {
  for (size_t i = 0, j = 0; j < width; ++i) {
    if (i >= p.size()) break;
    if (p[i] == '*') {
      while (j < width) out[j++] = '?';
      break;
    }
    out[j++] = p[i];
  }
}

void pattern_to_fcb(std::string_view pattern, char out[11]) {
  std::memset(out, ' ', 11);
  if (pattern == "." || pattern == "..") {
    std::memcpy(out, pattern.data(), pattern.size());
    return;
  }
  size_t dot = pattern.find('.');
  fill_part(pattern.substr(0, dot), out, 8);
  if (dot != std::string_view::npos) fill_part(pattern.substr(dot + 1), out + 8, 3);
}

bool fcb_match(const char pattern[11], const char name[11]) {
  for (int i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

bool name_matches_pattern(std::string_view name, std::string_view pattern) {
  char p[11], n[11];
  pattern_to_fcb(pattern, p);
  to_fcb(name, n);
  return fcb_match(p, n);
}

bool has_wildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

void to_dos_time(time_t t, uint16_t& time, uint16_t& date) {
  struct tm tm {};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;  // 1980-01-01 00:00:00
    return;
  }
  // tm_year counts from 1900, so 207 is 2107, the last year the 7-bit field holds (127 + 1980);
  // later times are clamped to its final two seconds.
  if (tm.tm_year > 207) {
    time = (23 << 11) | (59 << 5) | 29;
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  // A leap second of 60 would pack as 30, which from_dos_time refuses.
  int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  // 13:45:59 packs as 26624 + 1440 + 29 = 28093, and reads back as 13:45:58.
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (sec / 2));
  date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

time_t from_dos_time(uint16_t time, uint16_t date) {
  int day = date & 31, mon = (date >> 5) & 15, year = (date >> 9) + 1980;
  int sec = (time & 31) * 2, min = (time >> 5) & 63, hour = time >> 11;
  if (day < 1 || mon < 1 || mon > 12 || hour > 23 || min > 59 || sec > 59) return -1;
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = mon - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  // A negative value lets mktime work out whether summer time applied on that date.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

}  // namespace kv::dos
