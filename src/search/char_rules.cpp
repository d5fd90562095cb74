/*
 * Builds three tables with one entry per byte value on the first call; later calls return the same
 * object.
 */
#include "search/char_rules.h"

#include <string>

#include "platform/codepage.h"

namespace kv {

const CharRules& windows_char_rules() {
  static uint8_t lower[256], upper[256], oem[256];
  static const CharRules rules = [] {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      lower[c] = cp::ansi_lower(b);
      upper[c] = cp::ansi_upper(b);
      const std::string o = cp::ansi_to_oem(std::string(1, static_cast<char>(b)));
      // An empty conversion keeps the byte itself.
      oem[c] = o.empty() ? b : static_cast<uint8_t>(o[0]);
    }
    return CharRules{lower, upper, oem};
  }();
  return rules;
}

}  // namespace kv
