/*
 * Makes the entry under the Source pane's cursor the subject of a command. One function decides
 * whether the cursor stands in for an empty selection; the other reads that entry again from the
 * disk, writes it back into the pane and copies it to g_current_file. The global is filled only
 * after the last check, so a return of 1 leaves its earlier contents in place.
 */
#include "panes/pane_select_cursor.h"

#include <cstring>

#include "panes/pane_input.h"
#include "panes/pane_model.h"
#include "panes/pane_view.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

CurrentFile g_current_file;

bool implicit_cursor_selection(bool& flag) {
  if (flag) return true;
  const Pane& s = source_pane();
  if (s.state == kPaneValid && s.selected == 0 && cursor_entry(s) >= 0) flag = true;
  return flag;
}

int prepare_cursor_entry() {
  Pane& s = source_pane();
  if (pane_check_state(s)) return 1;
  const int i = cursor_entry(s);
  if (i < 0) return 1;
  if (entry_is_dir(s.entries[i])) {
    show_error(2019);
    return 1;
  }
  char name[16];
  join_name_ext(name, s.entries[i].name, s.entries[i].ext);
  char dir[140];
  drive_path(dir, s.drive, s.path);
  char full[300];
  path_join(dir, name, full);
  if (std::strlen(full) >= sizeof g_current_file.path) {
    show_error(2003);
    return 1;
  }
  FindRecord rec;
  DirEntry fresh;
  if (fs_find_first(full, 0x37, &rec) != 0 || entry_from_find(rec, fresh) != 0) {
    show_error(2046);
    return 1;
  }
  if (entry_is_dir(fresh)) {
    show_error(2034);
    return 1;
  }
  // The selected bit is carried over from the pane's old entry, since it is pane state and not
  // something the disk holds.
  fresh.flags = uint8_t((fresh.flags & ~(kFlagSelected | kFlagWalkMarks)) | (s.entries[i].flags & kFlagSelected));
  pane_put_entry(s, i, fresh);
  pane_paint(s, kPaintCursor);

  CurrentFile& c = g_current_file;
  c.entry = fresh;
  std::memcpy(c.name, name, sizeof c.name - 1);
  c.name[sizeof c.name - 1] = '\0';
  std::strcpy(c.path, full);
  const char* slash = std::strrchr(c.path, '\\');
  // For C:\DIR\A.TXT the last backslash is at index 6, so dir_length is 6 and leaves the backslash
  // out.
  c.dir_length = slash ? int(slash - c.path) : 0;
  c.flags = fresh.flags;
  c.index = i;
  return 0;
}

}  // namespace kv
