// The editors that take the selection one file at a time: the next file of the walk, the
// directory it lies in, and the dialog that offers it ("&Editer", "&Suivant", "Annuler").
#pragma once
#include <string>

#include "panes/dir_entry.h"

namespace kv {

// The next record of the walk that is a file; skip-marked records and directories are
// passed over. False at the end of the list.
bool next_walk_file(DirEntry& out);

// The directory of the record read last: the Source pane's drive and path, then the walk
// path ("X:\PATH\SUB").
std::string walk_source_dir();

// True when exactly one file and no directory is selected in the Source pane: that file is
// edited without asking.
bool walk_single_file();

enum class WalkFileChoice { Edit, Next, Cancel };
// Offers one file in `dialog` (its directory in line 189, its name in line 190).
WalkFileChoice ask_walk_file(const char* dialog, const std::string& dir, const std::string& name);

}  // namespace kv
