// GROUP.KV2: the fifteen group records, read at start-up and written by the group editor.
#include <cstdio>
#include <cstring>
#include <string>

#include "search/groups.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

void clear_after_nul(char* field, size_t size) {
  size_t n = strnlen(field, size - 1);
  std::memset(field + n, 0, size - n);
}

std::string dir_of(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? std::string(path, size_t(slash - path + 1)) : std::string();
}

}  // namespace

int groups_read_file(const char* path, GroupTable& t) {
  std::memset(&t, 0, sizeof t);
  int r = -1;
  int h = fs_open_read(path);
  if (h >= 0) {
    GroupTable rec;
    long got = fs_read(h, &rec, sizeof rec);
    fs_close(h);
    if (got < long(sizeof rec)) {
      r = 2018;
    } else {
      t = rec;
      r = 0;
    }
  }
  // Texts are kept NUL-terminated whatever the file holds.
  for (GroupRecord& g : t.group) {
    g.title[sizeof g.title - 1] = '\0';
    for (auto& e : g.ext) e[3] = '\0';
  }
  force_group_zero(t);
  return r;
}

int groups_write_file(const char* path, GroupTable& t) {
  for (GroupRecord& g : t.group) {
    clear_after_nul(g.title, sizeof g.title);
    for (auto& e : g.ext) clear_after_nul(e, sizeof e);
  }
  std::string tmp = dir_of(path) + "KV_GRP.$$$";
  fs_delete_forced(tmp.c_str(), true);
  int h = fs_create_new(tmp.c_str());
  if (h < 0) return 2022;
  long put = fs_write(h, &t, sizeof t);
  int closed = fs_close(h);
  int r = 0;
  if (put != long(sizeof t))
    r = 2023;
  else if (closed != 0)
    r = 2020;
  else
    r = fs_replace(tmp.c_str(), path);
  if (r != 0) fs_delete_forced(tmp.c_str(), true);
  return r;
}

int load_groups() {
  char path[260];
  std::snprintf(path, sizeof path, "%s", program_file(kGroupFileName));
  int r = groups_read_file(path, g_groups);
  if (r > 0) show_error(r);
  return r;
}

int save_groups() {
  char path[260];
  std::snprintf(path, sizeof path, "%s", program_file(kGroupFileName));
  int r = groups_write_file(path, g_groups);
  if (r) show_error(r);
  return r;
}

}  // namespace kv
