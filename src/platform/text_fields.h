// Small helpers of the line-based text formats (machine file, scripts, dialog templates,
// menus, accelerator tables).
#pragma once
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kv {

// `s` without the white space around it.
inline std::string trim_blanks(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// A whole decimal number (a sign allowed); false for anything else.
inline bool parse_int(const std::string& s, int& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  long x = std::strtol(s.c_str(), &end, 10);
  if (*end) return false;
  v = static_cast<int>(x);
  return true;
}

}  // namespace kv
