#include "search/tree_lines.h"

namespace kv {

std::vector<std::string> tree_lines(const std::vector<TreeItem>& items, bool ascii) {
  const size_t n = items.size();
  // has_next[i]: a later entry of the same level follows before the parent's end.
  std::vector<bool> has_next(n, false);
  std::vector<bool> seen;   // per level: an entry of that level lies after the position
  for (size_t i = n; i-- > 0;) {
    const size_t l = size_t(items[i].level < 0 ? 0 : items[i].level);
    if (seen.size() > l + 1) seen.resize(l + 1);
    if (seen.size() < l + 1) seen.resize(l + 1, false);
    has_next[i] = seen[l];
    seen[l] = true;
  }
  const std::string tee = ascii ? "|--" : "\xC3\xC4\xC4";
  const std::string corner = ascii ? "---" : "\xC0\xC4\xC4";
  const std::string bar = ascii ? "|  " : "\xB3  ";
  const std::string blank = "   ";
  std::vector<std::string> out;
  out.reserve(n);
  std::vector<bool> open;   // per outer level: its directory has a further sibling
  for (size_t i = 0; i < n; ++i) {
    const size_t l = size_t(items[i].level < 0 ? 0 : items[i].level);
    open.resize(l, false);
    std::string s;
    for (size_t k = 0; k < l; ++k) s += open[k] ? bar : blank;
    s += has_next[i] ? tee : corner;
    s += items[i].text;
    out.push_back(std::move(s));
    open.push_back(has_next[i]);
  }
  return out;
}

}  // namespace kv
