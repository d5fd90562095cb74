// What delete asks of the recovery journal, in the order it calls it. The journal lives in a
// later folder and registers itself here; without it, delete keeps no journal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "panes/dir_entry.h"

namespace kv {

struct RecoveryJournal {
  // Opens the drive, reads or creates x:\UNDELETE.KVU, cleans it, makes the work file.
  // 0, or 1 after its message was shown.
  int (*prepare)(char drive) = nullptr;
  // Enters a directory (path from the root of the drive, "\" for the root) at a walk depth.
  int (*register_dir)(const std::string& path, int depth) = nullptr;
  // Saves the chain of a file of the directory of that depth: 0 and its first cluster, or
  // the number of the message shown.
  int (*capture)(const DirEntry& e, int depth, uint16_t& first_cluster) = nullptr;
  // Where the next capture writes in the work file.
  uint32_t (*list_position)() = nullptr;
  // After the deletion: the journal's data into the walk record (`ok` when both the capture
  // and the deletion succeeded).
  void (*store)(DirEntry& rec, int depth, uint32_t list_pos, uint16_t first_cluster, bool ok) = nullptr;
  // Walk records from index `from` to the end are not journaled.
  void (*mark_rest)(size_t from) = nullptr;
  // Writes the new journal from the directories and the walk list (or `single`, the record
  // of a single-entry delete). 0, or 1 after its message.
  int (*complete)(const DirEntry* single) = nullptr;
  void (*release)() = nullptr;
};

void set_recovery_journal(const RecoveryJournal& j);
// nullptr when no journal is registered.
const RecoveryJournal* recovery_journal();

// The journal can be kept on a drive that gives sector access (FAT and floppy images),
// never on a host directory.
bool recovery_possible(char drive);

}  // namespace kv
