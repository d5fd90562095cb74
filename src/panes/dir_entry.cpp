/*
 * Converts between DOS find data and the packed records of a listing. Attributes, time and date
 * each have a pair of functions that undo one another for the bits both sides know.
 * entry_from_find builds a whole record from these, taking its name through entry_set_name, while
 * make_placeholder fills one without any find data.
 */
#include "panes/dir_entry.h"

#include <cstring>

namespace kv {

uint8_t flags_from_dos(uint8_t attr) {
  uint8_t f = 0;
  if (attr & dos::kAttrArchive) f |= kFlagArchive;
  if (attr & dos::kAttrHidden) f |= kFlagHidden;
  if (attr & dos::kAttrReadOnly) f |= kFlagReadOnly;
  if (attr & dos::kAttrSystem) f |= kFlagSystem;
  if (attr & dos::kAttrDirectory) f |= kFlagDirectory;
  return f;
}

// Selection and walk marks have no DOS counterpart and are dropped.
uint8_t dos_from_flags(uint8_t flags, bool with_directory) {
  uint8_t a = 0;
  if (flags & kFlagArchive) a |= dos::kAttrArchive;
  if (flags & kFlagHidden) a |= dos::kAttrHidden;
  if (flags & kFlagReadOnly) a |= dos::kAttrReadOnly;
  if (flags & kFlagSystem) a |= dos::kAttrSystem;
  if (with_directory && (flags & kFlagDirectory)) a |= dos::kAttrDirectory;
  return a;
}

// 13:45:30 has sec2 15 (binary 01111): its upper bits 011 join hour 13 in the low byte, 0x6D, and
// its lower bits 11 join minute 45 in the high byte, 0xED. DOS 0x6DAF thus becomes 0xED6D.
uint16_t entry_time_from_dos(uint16_t t) {
  unsigned hour = (t >> 11) & 0x1F, minute = (t >> 5) & 0x3F, sec2 = t & 0x1F;
  unsigned lo = hour | ((sec2 >> 2) & 0x07) << 5;
  unsigned hi = minute | (sec2 & 0x03) << 6;
  return uint16_t(lo | hi << 8);
}

uint16_t dos_time_from_entry(uint16_t e) {
  unsigned lo = e & 0xFF, hi = e >> 8;
  unsigned hour = lo & 0x1F, minute = hi & 0x3F;
  unsigned sec2 = ((lo >> 5) & 0x07) << 2 | ((hi >> 6) & 0x03);
  return uint16_t(hour << 11 | minute << 5 | sec2);
}

// 17 May 2024 is year 44, month 5, day 17: the low byte is 2 | 17 << 3 = 0x8A and the high byte 44
// | 0x80 = 0xAC, giving 0xAC8A.
uint16_t entry_date_from_dos(uint16_t d) {
  unsigned year = (d >> 9) & 0x7F, month = (d >> 5) & 0x0F, day = d & 0x1F;
  unsigned lo = ((month >> 1) & 0x07) | day << 3;
  unsigned hi = year | (month & 0x01) << 7;
  return uint16_t(lo | hi << 8);
}

uint16_t dos_date_from_entry(uint16_t e) {
  unsigned lo = e & 0xFF, hi = e >> 8;
  unsigned day = lo >> 3, year = hi & 0x7F;
  unsigned month = (lo & 0x07) << 1 | hi >> 7;
  return uint16_t(year << 9 | month << 5 | day);
}

// Uses the bit layout of entry_stamp, so the two values compare directly as integers.
uint32_t stamp_from_fields(unsigned year, unsigned month, unsigned day, unsigned hour,
                           unsigned minute, unsigned second2) {
  uint32_t date = (year & 0x7F) << 9 | (month & 0x0F) << 5 | (day & 0x1F);
  uint32_t time = (hour & 0x1F) << 11 | (minute & 0x3F) << 5 | (second2 & 0x1F);
  return date << 16 | time;
}

int entry_set_name(DirEntry& e, const char* full) {
  size_t len = std::strlen(full);
  if (len == 0) return 1;
  size_t dot = 0;  // position of the splitting dot; 0 = none
  // Searching from the end and stopping before index 0 splits "A.TAR.GZ" into "A.TAR" and "GZ" but
  // keeps ".ABC" whole as the name.
  for (size_t i = len; i-- > 1;) {
    if (full[i] == '.') {
      dot = i;
      break;
    }
  }
  size_t name_len = dot ? dot : len;
  size_t ext_len = dot ? len - dot - 1 : 0;
  // Checked before anything is written, so a refused name leaves e as it was.
  if (name_len > 8 || ext_len > 3) return 1;
  std::memset(e.name, 0, sizeof e.name);
  std::memset(e.ext, 0, sizeof e.ext);
  std::memcpy(e.name, full, name_len);
  if (dot) std::memcpy(e.ext, full + dot + 1, ext_len);
  return 0;
}

int entry_from_find(const dos::FindRecord& rec, DirEntry& e) {
  char full[14];
  std::memcpy(full, rec.name, 13);
  full[13] = '\0';
  if (full[0] == '\0') return 1;
  // Also zeroes the fields not set below; from here on e is overwritten even if the result is 1.
  std::memset(&e, 0, sizeof e);
  if (entry_set_name(e, full)) return 1;
  e.flags = flags_from_dos(rec.attr);
  entry_set_size(e, entry_is_dir(e) ? 0 : dos::find_size(rec));
  e.time = entry_time_from_dos(rec.time);
  e.date = entry_date_from_dos(rec.date);
  // ".." arrives here as "." with an empty extension, since entry_set_name splits it at its second
  // dot.
  if (entry_is_dir(e) && e.ext[0] == '\0' &&
      (std::strcmp(e.name, ".") == 0 || std::strcmp(e.name, "..") == 0))
    return 1;
  return 0;
}

void make_placeholder(DirEntry& e, const char* name, const char* ext, bool directory) {
  std::memset(&e, 0, sizeof e);
  // The copies stop one byte short of each array, so the zeroed last byte stays as terminator.
  std::strncpy(e.name, name, 8);
  std::strncpy(e.ext, ext, 3);
  e.flags = directory ? kFlagDirectory : kFlagArchive;
  e.size = kPlaceholderSize;
}

}  // namespace kv
