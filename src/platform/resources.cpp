/*
 * Finds embedded files by walking k_entries, a table that ends at an entry with a null name;
 * results are views of its data, not copies.
 */
#include "platform/resources.h"

#include <cstddef>
#include <cstring>

namespace kv::res_detail {
struct Entry { const char* name; const char* data; std::size_t size; };
extern const Entry k_entries[];
}

namespace kv::res {

std::string_view get(std::string_view path, bool* found) {
  for (const auto* e = res_detail::k_entries; e->name; ++e) {
    if (path == e->name) {
      if (found) *found = true;
      return {e->data, e->size};
    }
  }
  // Tells a missing resource from an empty one, as both give an empty view.
  if (found) *found = false;
  return {};
}

std::vector<std::string_view> list(std::string_view prefix) {
  std::vector<std::string_view> out;
  for (const auto* e = res_detail::k_entries; e->name; ++e) {
    std::string_view n(e->name);
    if (n.substr(0, prefix.size()) == prefix) out.push_back(n);
  }
  return out;
}

}  // namespace kv::res
