// One listed directory entry: the 32-byte record of a pane's listing, also the walk record of
// the file commands, the head of an archive entry and the file record of the recovery
// journal. Its layout is fixed to the byte (little-endian).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/dos/machine.h"

namespace kv {

// `flags`: the system's own attribute order, not the DOS one.
enum : uint8_t {
  kFlagArchive = 0x01,
  kFlagHidden = 0x02,
  kFlagReadOnly = 0x04,
  kFlagSystem = 0x08,
  kFlagDirectory = 0x10,
  kFlagSelected = 0x20,
  kFlagEndOfDir = 0x40,   // walk only: closing entry of a directory
  kFlagSkip = 0x80,       // walk only: entry not processed
  kFlagWalkMarks = kFlagEndOfDir | kFlagSkip,
};

// `size` of an entry a command has just created and whose real data are not read yet.
constexpr uint32_t kPlaceholderSize = 0xFFFFFFFFu;

#pragma pack(push, 1)
struct DirEntry {
  char name[9];        // up to 8 characters, NUL-terminated; first byte NUL = blanked
  char ext[4];         // up to 3 characters, NUL-terminated, empty if none
  uint8_t flags;
  uint16_t time;       // b0-4 hour, b5-7 sec2 bits 2-4, b8-13 minute, b14-15 sec2 bits 0-1
  uint16_t date;       // b0-2 month bits 1-3, b3-7 day, b8-14 year-1980, b15 month bit 0
  uint32_t size;       // bits 0-31 of the size (entry_size gives all of it)
  uint16_t pane_index;
  uint16_t extra;
  uint8_t spare[4];    // the recovery journal keeps a list position here
  // Bits 32-47 of the size of a host file of 4 GiB or more; 0 for everything a 32-bit
  // field holds, so what reaches an archive or a journal (FAT files only) never has it.
  uint16_t size_high;
};
#pragma pack(pop)
static_assert(sizeof(DirEntry) == 32, "DirEntry is a 32-byte record");
static_assert(offsetof(DirEntry, ext) == 9 && offsetof(DirEntry, flags) == 13 &&
                  offsetof(DirEntry, time) == 14 && offsetof(DirEntry, date) == 16 &&
                  offsetof(DirEntry, size) == 18 && offsetof(DirEntry, pane_index) == 22 &&
                  offsetof(DirEntry, extra) == 24 && offsetof(DirEntry, spare) == 26 &&
                  offsetof(DirEntry, size_high) == 30,
              "DirEntry field offsets");
static_assert(std::endian::native == std::endian::little, "records are kept little-endian");

// DOS attribute bits <-> `flags`.
uint8_t flags_from_dos(uint8_t attr);
uint8_t dos_from_flags(uint8_t flags, bool with_directory);

// DOS time word (hour 15-11, minute 10-5, sec2 4-0) and date word (year 15-9, month 8-5,
// day 4-0) <-> the entry's own packing, bit by bit.
uint16_t entry_time_from_dos(uint16_t dos_time);
uint16_t dos_time_from_entry(uint16_t entry_time);
uint16_t entry_date_from_dos(uint16_t dos_date);
uint16_t dos_date_from_entry(uint16_t entry_date);

// Date and time as one comparable value (year, month, day, hour, minute, second).
inline uint32_t entry_stamp(const DirEntry& e) {
  return (uint32_t(dos_date_from_entry(e.date)) << 16) | dos_time_from_entry(e.time);
}
// The same value from separate fields (year - 1980, seconds / 2).
uint32_t stamp_from_fields(unsigned year, unsigned month, unsigned day, unsigned hour,
                           unsigned minute, unsigned second2);

// The whole size of an entry (48 bits; a placeholder's is kPlaceholderSize).
inline uint64_t entry_size(const DirEntry& e) { return uint64_t(e.size_high) << 32 | e.size; }
// Sets the size (at most dos::kMaxHostFileSize; anything above is kept as that).
inline void entry_set_size(DirEntry& e, uint64_t size) {
  if (size > dos::kMaxHostFileSize) size = dos::kMaxHostFileSize;
  e.size = static_cast<uint32_t>(size);
  e.size_high = static_cast<uint16_t>(size >> 32);
}

inline bool entry_is_dir(const DirEntry& e) { return (e.flags & kFlagDirectory) != 0; }
inline bool entry_is_placeholder(const DirEntry& e) {
  return e.size == kPlaceholderSize && e.size_high == 0;
}
inline bool entry_is_blank(const DirEntry& e) { return e.name[0] == '\0'; }

// Builds an entry from a DOS find record; 1 = skip this entry ("." / "..", empty name,
// extension longer than 3 characters), else 0.
int entry_from_find(const dos::FindRecord& rec, DirEntry& e);

// Sets name and ext from a "NAME.EXT" text split at its last dot (a dot in first position
// does not split); 1 when the name is empty or too long or the extension has more than 3
// characters.
int entry_set_name(DirEntry& e, const char* full);

// A placeholder entry of a directory (0x10) or a file (0x01).
void make_placeholder(DirEntry& e, const char* name, const char* ext, bool directory);

}  // namespace kv
