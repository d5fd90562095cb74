// GROUP.KV2: the fifteen group records, read at start-up and written by the group editor.
#include <cstdio>
#include <cstring>
#include <string>

#include "search/groups.h"
#include "services/fs.h"
#include "services/fs_save.h"
#include "services/messages.h"

namespace kv {
namespace {

// The search stops at size - 1, so the last byte is zeroed even when no NUL is found. A
// 3-character title in 26 bytes gets 23 zeros.
void clear_after_nul(char* field, size_t size) {
  size_t n = strnlen(field, size - 1);
  std::memset(field + n, 0, size - n);
}


}  // namespace

int groups_read_file(const char* path, GroupTable& t) {
  // Cleared first, so a missing or short file leaves empty groups instead of old ones.
  std::memset(&t, 0, sizeof t);
  int r = -1;
  int h = fs_open_read(path);
  if (h >= 0) {
    // Read into a local record, so a short read never leaves part of a file in t.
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
  return fs_save_replacing(path, &t, sizeof t);
}

int load_groups() {
  char path[260];
  std::snprintf(path, sizeof path, "%s", program_file(kGroupFileName));
  int r = groups_read_file(path, g_groups);
  // A missing file gives -1, which is returned without a message; only positive codes are shown.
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
