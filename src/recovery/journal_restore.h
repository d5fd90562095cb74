// Bringing files back from the journal: the directories and files of its stream, the path
// of a directory made again when it was removed, and the restore of one file.
#pragma once
#include <string>
#include <vector>

#include "panes/dir_entry.h"
#include "recovery/journal.h"

namespace kv::recovery {

struct JournaledDir {
  std::string path;               // from the root
  std::vector<DirEntry> files;    // its 'F' records in stream order
};

// The whole stream; paths of kPathMax characters or more are left out (`too_long` set).
int read_journal_dirs(JournalIo& io, std::vector<JournaledDir>& out, bool& too_long);

// Makes the missing directories of "x:\A\B" from the root down (2028, 3611 when a part is a
// file); a new directory whose parent is the Source pane's directory is added to the pane.
int make_path(char letter, const std::string& path);

// Restores one file into the located directory: 2029 when the name exists, 3612 for a chain
// the journal does not hold whole, 3607 when a cluster is in use again, 3610 when no slot can
// be had. The whole chain is checked before anything is written; a new directory cluster is
// never one that the journal still keeps for a file.
int restore_file(JournalIo& io, const std::string& dir_path, const DirLoc& loc, const DirEntry& rec);

}  // namespace kv::recovery
