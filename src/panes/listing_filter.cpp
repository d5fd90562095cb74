#include <cstdio>
#include <cstring>

#include "panes/listing_options.h"
#include "services/names.h"

namespace kv {

ListingOptions g_listing_options;

namespace {
GroupFilter g_group_filter;
}

void set_group_filter(const GroupFilter& f) { g_group_filter = f; }
const GroupFilter& group_filter() { return g_group_filter; }

void rebuild_filter_text(ListingOptions& o) {
  std::snprintf(o.filter_text, sizeof o.filter_text, "%.8s.%.3s", o.name_pattern, o.ext_pattern);
}

bool entry_passes_filter(const DirEntry& e, const ListingOptions& o) {
  if (entry_is_dir(e)) return true;
  if (o.since_enabled) {
    const DateFields& s = o.since;
    uint32_t since = stamp_from_fields(s.year, s.month, s.day, s.hour, s.minute, s.second2);
    if (entry_stamp(e) < since) return false;
  }
  if (o.group_mode) {
    // Without a registered group table every file belongs to the group (group 1 holds all).
    if (!g_group_filter.matches) return true;
    return g_group_filter.matches(e.name, e.ext, o.group_index) != 0;
  }
  if (!wild_match(e.name, o.name_pattern)) return false;
  // An empty extension pattern matches only entries without extension.
  if (o.ext_pattern[0] == '\0') return e.ext[0] == '\0';
  return wild_match(e.ext, o.ext_pattern) != 0;
}

}  // namespace kv
