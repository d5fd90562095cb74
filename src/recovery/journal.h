// The recovery journal of a drive: the calls delete makes (prepare, register, capture,
// store, mark the rest, complete, release), the journal check, cleaning and rebuilding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "panes/dir_entry.h"
#include "recovery/journal_core.h"
#include "recovery/journal_dirs.h"

namespace kv::recovery {

constexpr size_t kMaxDirs = 2508;

struct JournalDir {
  std::string path;   // from the root, "\" for the root
  uint16_t number = 0;  // registration number
  uint16_t files = 0;   // files journaled from it
};

// The work data of one delete run (from prepare to release).
struct DeleteJournal {
  bool open = false;
  JournalIo io;
  std::vector<JournalDir> dirs;  // the directory table
  struct Depth {
    uint16_t number = 0;
    DirLoc loc;
  };
  std::vector<Depth> depths;
  std::string work_file;  // the cluster lists of this run
  uint32_t list_pos = 0;
};
DeleteJournal& delete_journal();

// Registers the journal with delete.
void register_journal();

// The journal check: 0, 3614 (none), 3605, 3613 (cut short), 3602, 3603 or 3601.
int check_journal(JournalIo& io);
// Creates an empty journal for the geometry.
int create_journal(JournalIo& io);
// Cleaning: drops the files whose clusters belong to a file again, rewriting the journal
// (the previous one kept as UNDELETE.$$$; put back when the rewrite fails).
// Files restored without clusters (empty files) have nothing that shows they are back;
// `restored` names them (directory path and record) so that they go too.
struct RestoredFile {
  std::string dir;
  DirEntry record;
};
int clean_journal(JournalIo& io, const std::vector<RestoredFile>* restored = nullptr);

// Rebuild after a delete run: the sorted directory table merged into the stream, the chains
// of the journaled files written into both areas. `single` is the record of a single delete.
int rebuild_journal(DeleteJournal& j, const DirEntry* single);

// Puts UNDELETE.$$$ back as UNDELETE.KVU (after a failed rewrite), dropping a half-made new
// journal.
void restore_previous(JournalIo& io);

}  // namespace kv::recovery
