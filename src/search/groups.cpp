/*
 * Answers whether an extension belongs to a group and builds the texts that show a group. The
 * functions that take a table do the work; the overloads without one apply them to g_groups, the
 * table of the run. An index outside the table gives no match or an empty string.
 * register_group_filter() hands the g_groups forms to the pane filter as callbacks.
 */
#include "search/groups.h"

#include <cstdio>
#include <cstring>

#include "panes/listing_options.h"
#include "platform/codepage.h"
#include "services/messages.h"

namespace kv {

alignas(4) GroupTable g_groups;

namespace {

// The NUL is compared as well, so "C" and "CPP" differ at the second character.
bool same_upper(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (cp::ansi_upper(static_cast<unsigned char>(*a)) != cp::ansi_upper(static_cast<unsigned char>(*b)))
      return false;
    if (!*a) return true;
  }
}

bool valid_index(int index) { return index >= 0 && index < kGroupCount; }

}  // namespace

void force_group_zero(GroupTable& t) {
  GroupRecord& g = t.group[0];
  std::memset(&g, 0, sizeof g);
  g.mode = kGroupNegative;
  // Copies at most 25 of the 26 bytes, so the last zero from the memset ends the title.
  std::strncpy(g.title, text(2688), kGroupTitleMax);
}

std::string group_name_text(const GroupTable& t, int index) {
  if (!valid_index(index)) return std::string();
  const char* title = t.group[index].title;
  std::string shown = title[0] ? std::string(title) : text_str(2693);
  std::string fmt = text_str(2700);
  char buf[kTextMax + 64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // Numbers shown start at 1: index 0 is shown as 1.
  std::snprintf(buf, sizeof buf, fmt.c_str(), unsigned(index + 1), shown.c_str());
#pragma GCC diagnostic pop
  return buf;
}
std::string group_name_text(int index) { return group_name_text(g_groups, index); }

int fill_group_list(ui::DialogHost& host, int control) {
  host.list_clear(control);
  for (int i = 0; i < kGroupCount; ++i) host.list_add(control, group_name_text(i));
  if (host.list_count(control) != kGroupCount) return 1;
  host.list_select(control, 0);
  return 0;
}

int group_matches(const GroupTable& t, const char* ext, int index) {
  if (!valid_index(index)) return 0;
  const GroupRecord& g = t.group[index];
  // A missing or empty extension is looked up as "[X]", so a group must list that entry to name
  // such files.
  const char* key = (ext && ext[0]) ? ext : "[X]";
  bool listed = false;
  for (const auto& e : g.ext) {
    if (e[0] && same_upper(e, key)) {
      listed = true;
      break;
    }
  }
  bool positive = g.mode == kGroupPositive;
  // A positive group takes what it lists, a negative one the rest. With "BAK" in a negative group,
  // "TXT" gives false == false, so 1, and "BAK" gives 0. With no entries, a negative group takes
  // every file.
  return listed == positive ? 1 : 0;
}
int group_matches(const char* ext, int index) { return group_matches(g_groups, ext, index); }

std::string group_description_line(const GroupTable& t, int index) {
  if (!valid_index(index)) return std::string();
  const GroupRecord& g = t.group[index];
  bool negative = g.mode != kGroupPositive;
  std::string line = text_str(negative ? 2694 : 2695);
  for (const auto& e : g.ext) {
    if (!e[0]) continue;
    if (std::strcmp(e, "[X]") == 0) {
      line += text_str(negative ? 2698 : 2699);
    } else {
      line += text_str(negative ? 2696 : 2697);
      line += e;
    }
  }
  return line;
}
std::string group_description_line(int index) { return group_description_line(g_groups, index); }

void register_group_filter() {
  GroupFilter f;
  // g_groups is read at each call, so edited groups count without registering again.
  f.matches = [](const char*, const char* ext, int index) { return group_matches(ext, index); };
  f.name_text = [](int index) { return group_name_text(index); };
  f.description_line = [](int index) { return group_description_line(index); };
  f.count = kGroupCount;
  set_group_filter(f);
}

}  // namespace kv
