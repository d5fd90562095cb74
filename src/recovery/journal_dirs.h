// Directories on the journal's drive, read through its drive cache: the DOS form of an
// entry record, the slots of a directory in order (the root over its root-entry slots, a
// subdirectory over its cluster chain, never more clusters than the volume has), the live
// entry of a name, a directory located by its path, and the slot a restored entry goes to.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panes/dir_entry.h"
#include "recovery/journal_core.h"

namespace kv::recovery {

struct DirLoc {
  bool root = true;
  uint16_t cluster = 0;  // first cluster of a subdirectory
};

struct SlotPos {
  uint32_t sector = 0;
  int index = 0;  // slot in the sector
};

// 32 bytes as DOS stores the entry: blank-padded name and extension, DOS attributes, time,
// date, first cluster (the word at byte 24 of the record), size; a first byte 0xE5 as 0x05.
DosSlot dos_form(const DirEntry& e);
// The program's record of a DOS slot (name and extension without blanks, an empty name as
// "????????", 0x05 shown as 0xE5, size 0 for a directory, first cluster at byte 24).
DirEntry entry_from_slot(const DosSlot& s);

// Every slot position of the directory in order; `last_cluster` gets the last cluster of a
// subdirectory's chain. 3612 for a chain that leaves the volume or comes back on itself.
int dir_slots(JournalIo& io, const DirLoc& d, std::vector<SlotPos>& out, uint16_t* last_cluster = nullptr);
// The 32 bytes at a slot (copied out / written into the cache, marked dirty).
int slot_read(JournalIo& io, const SlotPos& p, DosSlot& out);
int slot_write(JournalIo& io, const SlotPos& p, const DosSlot& s);

// The first live slot of the same name and extension with the same directory and label bits
// (a slot starting with 0 ends the search): 0, 3609 or the failure.
int live_search(JournalIo& io, const DirLoc& d, const DosSlot& key, SlotPos& out);
// The directory of a path from the root ("\" or "\A\B"): 0, 3609 or the failure.
int locate_dir(JournalIo& io, const std::string& path, DirLoc& out);

// Where a restored entry goes, decided before anything is written: its deleted twin, else
// the first deleted or unused slot (the slot after an unused one is cleared), else a new
// cluster appended to a subdirectory. `taken` says a free cluster may still not be used for
// the new directory cluster (the restored file's own clusters, clusters of the journal).
struct SlotPlan {
  SlotPos slot;
  bool clear_next = false;
  SlotPos next;
  bool new_cluster = false;
  uint16_t cluster = 0;       // the appended cluster
  uint16_t last_cluster = 0;  // the directory's last cluster before it
};
int plan_slot(JournalIo& io, const DirLoc& d, const DosSlot& key,
              const std::function<bool(uint16_t)>& taken, SlotPlan& out);
// Writes the entry as planned (into the drive cache).
int apply_slot(JournalIo& io, const SlotPlan& plan, const DosSlot& s);

}  // namespace kv::recovery
