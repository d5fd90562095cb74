// The order of a listing.
#pragma once
#include "panes/dir_entry.h"
#include "panes/listing_options.h"

namespace kv {

constexpr int kMaxSortedEntries = 15000;

// Negative when a goes first, positive when b does, 0 for the same name.
int compare_entries(const DirEntry& a, const DirEntry& b, const ListingOptions& o);

// Sorts count entries in place (2 to 15000 entries; other counts stay in directory order).
// 0, or 2071 when the scratch memory cannot be had (the entries are then left unchanged).
int sort_entries(DirEntry* entries, int count, const ListingOptions& o);

}  // namespace kv
