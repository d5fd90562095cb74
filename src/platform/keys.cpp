/*
 * Translates between key texts and virtual-key codes with modifier bits. parse_key strips the
 * modifiers from the front and then tries a single letter or digit, a function key and the name
 * table in turn; key_name builds a text from the same table, so the names it writes can be parsed
 * again.
 */
#include "platform/keys.h"

#include <cctype>
#include <map>

#include "platform/ui.h"

namespace kv::vk {
namespace {

const std::map<std::string, int>& names() {
  static const std::map<std::string, int> m = {
      {"BACKSPACE", kBack}, {"TAB", kTab},       {"ENTER", kReturn},  {"RETURN", kReturn},
      {"ESC", kEscape},     {"ESCAPE", kEscape}, {"SPACE", kSpace},   {"PAGEUP", kPrior},
      {"PRIOR", kPrior},    {"PAGEDOWN", kNext}, {"NEXT", kNext},     {"END", kEnd},
      {"HOME", kHome},      {"LEFT", kLeft},     {"UP", kUp},         {"RIGHT", kRight},
      {"DOWN", kDown},      {"INSERT", kInsert}, {"INS", kInsert},    {"DELETE", kDelete},
      {"DEL", kDelete},     {"PLUS", kAdd},      {"MINUS", kSubtract}, {"MULTIPLY", kMultiply},
      {"DIVIDE", kDivide},
  };
  return m;
}

std::string upper(std::string s) {
  // toupper is undefined for negative values, hence the unsigned cast.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool parse_key(const std::string& text, int& code, int& mods) {
  mods = 0;
  std::string rest = text;
  for (;;) {
    auto plus = rest.find('+');
    // A plus at the very end is no separator and stays part of the key name.
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    std::string m = upper(rest.substr(0, plus));
    if (m == "CTRL" || m == "CONTROL") mods |= ui::kModCtrl;
    else if (m == "SHIFT") mods |= ui::kModShift;
    else if (m == "ALT") mods |= ui::kModAlt;
    else return false;
    rest = rest.substr(plus + 1);
  }
  std::string u = upper(rest);
  if (u.size() == 1 && (std::isalnum(static_cast<unsigned char>(u[0])))) {
    code = u[0];
    return true;
  }
  if (u.size() >= 2 && u[0] == 'F' && std::isdigit(static_cast<unsigned char>(u[1]))) {
    int n = std::atoi(u.c_str() + 1);
    if (n >= 1 && n <= 12) {
      // "Ctrl+Shift+F5" arrives here with both modifiers set and n = 5, giving 0x70 + 4 = 0x74.
      code = kF1 + n - 1;
      return true;
    }
    return false;
  }
  auto it = names().find(u);
  if (it == names().end()) return false;
  code = it->second;
  return true;
}

std::string key_name(int code, int mods) {
  std::string s;
  if (mods & ui::kModCtrl) s += "Ctrl+";
  if (mods & ui::kModShift) s += "Shift+";
  if (mods & ui::kModAlt) s += "Alt+";
  if (code >= kF1 && code <= kF12) return s + "F" + std::to_string(code - kF1 + 1);
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
    return s + static_cast<char>(code);
  // Several names can share a code, and the map is sorted, so the alphabetically first wins:
  // kPrior gives "PAGEUP", not "PRIOR".
  for (const auto& [n, c] : names())
    if (c == code) return s + n;
  // A fallback for display; parse_key does not accept this form.
  return s + "#" + std::to_string(code);
}

}  // namespace kv::vk
