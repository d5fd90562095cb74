// The cursor entry as the subject of a command when nothing is selected: the single-entry
// flag, and the fresh directory entry of the file under the Source pane's cursor in the
// shared current-file fields.
#pragma once
#include <cstdint>

#include "panes/dir_entry.h"

namespace kv {

// The file a command works on in single-entry mode.
struct CurrentFile {
  DirEntry entry{};
  char name[13] = "";     // name, dot, extension
  char path[140] = "";    // drive, ':', the Source path, '\', the name
  int dir_length = 0;     // characters of the directory part of `path`
  uint8_t flags = 0;
  int index = -1;         // in the Source pane's listing
};
extern CurrentFile g_current_file;

// Leaves a set flag alone; otherwise sets it when the Source pane has no selected entry and
// shows a cursor. Returns the flag.
bool implicit_cursor_selection(bool& flag);

// The Source pane must be valid (2004, 2005, 2006) and show a cursor (else 1 without a
// message); a directory under the cursor gives 2019; the file's entry is read again from
// the disk (2046 when that fails, 2034 when it has become a directory) and replaces the
// pane's entry, keeping its selected bit. 0, or 1 after a message.
int prepare_cursor_entry();

}  // namespace kv
