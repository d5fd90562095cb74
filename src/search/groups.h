// The file groups: fifteen named sets of extensions kept in GROUP.KV2, used by the panes'
// display filter and selection, locate by group and the checksums.
#pragma once
#include <bit>
#include <cstdint>
#include <string>

#include "platform/dialog.h"

namespace kv {

constexpr int kGroupCount = 15;
constexpr int kGroupExtCount = 10;
constexpr int kGroupTitleMax = 25;
constexpr const char* kGroupFileName = "GROUP.KV2";

enum GroupMode : uint16_t { kGroupPositive = 0, kGroupNegative = 1 };

#pragma pack(push, 1)
struct GroupRecord {
  uint16_t mode;                 // 0 positive, 1 negative
  char title[26];                // at most 25 characters, the rest zero
  char ext[kGroupExtCount][4];   // upper case, at most 3 characters; "" free, "[X]" none
};
struct GroupTable {
  GroupRecord group[kGroupCount];
};
#pragma pack(pop)
static_assert(sizeof(GroupRecord) == 68, "a group record is 68 bytes");
static_assert(sizeof(GroupTable) == 1020, "GROUP.KV2 is 1020 bytes");
static_assert(std::endian::native == std::endian::little, "the file is little-endian");

extern GroupTable g_groups;

// Group 0 holds every file: negative, no extensions, titled "Tous les fichiers".
void force_group_zero(GroupTable& t);
// Reads a group file into t (group 0 forced in every case). 0 read; -1 no such file (empty
// groups); 2018 shorter than 1020 bytes (empty groups).
int groups_read_file(const char* path, GroupTable& t);
// Writes the table through a temporary file and fs_replace (the old file stays on failure);
// the bytes after each title and extension are cleared first. 0, 2022, 2023, 2020 or 2021.
int groups_write_file(const char* path, GroupTable& t);

// The run's table, from and to the installation directory; errors are shown.
int load_groups();
int save_groups();

// "Groupe %u : %s" with index + 1 and the title ("(Sans nom)" for an empty one), ANSI.
std::string group_name_text(int index);
std::string group_name_text(const GroupTable& t, int index);
// Adds the fifteen names to a list or combo box and selects the first; 0, or 1 when the box
// did not take them.
int fill_group_list(ui::DialogHost& host, int control);
// 1 when a file with this extension belongs to group index.
int group_matches(const char* ext, int index);
int group_matches(const GroupTable& t, const char* ext, int index);
// "Groupe : *.*" / "Groupe :" followed by the extensions.
std::string group_description_line(int index);
std::string group_description_line(const GroupTable& t, int index);

// Lets the panes' display filter ask the groups.
void register_group_filter();

}  // namespace kv
