// The filter and sort settings shared by both panes, and the hook through which the file
// groups decide group membership (the groups register it; the panes never include them).
#pragma once
#include <cstdint>
#include <string>

#include "panes/dir_entry.h"

namespace kv {

enum SortKey : int { kSortName = 0, kSortSize = 1, kSortDate = 2, kSortSizeDate = 3, kSortDateSize = 4 };

// A date and time in its six fields (year - 1980, seconds / 2).
struct DateFields {
  uint16_t day = 1, month = 1, year = 0, hour = 0, minute = 0, second2 = 0;
  bool operator==(const DateFields&) const = default;
};

struct ListingOptions {
  int sort_key = kSortName;
  bool by_extension = false;
  bool size_descending = false;
  bool date_descending = false;
  bool group_mode = false;
  bool since_enabled = false;
  char name_pattern[9] = "*";
  char ext_pattern[4] = "*";
  int group_index = 0;
  DateFields since;
  char filter_text[14] = "*.*";
};

extern ListingOptions g_listing_options;

// name pattern, dot, extension pattern.
void rebuild_filter_text(ListingOptions& o);

// What the panes need from the file groups.
struct GroupFilter {
  // 1 when a file of this name and extension belongs to group `index`.
  int (*matches)(const char* name, const char* ext, int index) = nullptr;
  // The group's name for lists ("Groupe 1 : ..."), ANSI.
  std::string (*name_text)(int index) = nullptr;
  // The group's description line for reports ("Groupe : *.TXT *.DOC"), ANSI.
  std::string (*description_line)(int index) = nullptr;
  int count = 0;
};
void set_group_filter(const GroupFilter& f);
const GroupFilter& group_filter();

// The display filter for one entry: directories always pass; the since date; then the
// group or the two name patterns.
bool entry_passes_filter(const DirEntry& e, const ListingOptions& o);

}  // namespace kv
