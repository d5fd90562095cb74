// Selection in the Source pane: all, files, directories, none, and the selection dialog by
// pattern or file group.
#pragma once
#include <string>

#include "panes/pane_model.h"
#include "platform/dialog.h"

namespace kv {

// Each checks the pane state (2004, 2005, 2006), does nothing on an empty pane, then
// repaints; 0, or 1 when the state refused it.
int select_all(Pane& p);
int select_files(Pane& p);
int select_directories(Pane& p);
int select_none(Pane& p);

// The PATTERN dialog's controls.
enum : int {
  kPatName = 301,
  kPatExt = 302,
  kPatFiles = 303,
  kPatDirs = 304,
  kPatCancelPrevious = 305,
  kPatDeselect = 306,
  kPatGroupList = 307,
  kPatFilterButton = 308,
  kPatGroupButton = 309,
};

// The end value's bits.
enum : int {
  kSelFilter = 0x01,
  kSelFiles = 0x02,
  kSelDirs = 0x04,
  kSelCancelPrevious = 0x08,
  kSelDeselect = 0x10,
  kSelGroup = 0x20,
};

class PatternProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& host) override;
  void command(ui::DialogHost& host, int id, int notify) override;
  char name[9] = "*";
  char ext[4] = "*";
  int group = -1;
};

// Applies a finished choice to the pane: the bits, the patterns or the group.
void apply_pattern_selection(Pane& p, int bits, const char* name, const char* ext, int group);
// Command 9132: the dialog, then the selection.
int select_by_pattern(Pane& p);

}  // namespace kv
