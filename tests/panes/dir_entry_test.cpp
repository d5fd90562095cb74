/*
 * Checks how a directory entry is built from a DOS find record and how its fields are packed.
 * Times, dates and attributes are converted to the entry's own bit order and back, first on worked
 * values, then for the words on every possible input. Entries made from sample find records are
 * then read back through the same conversions, and a last test pins the bytes of the structure
 * itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "panes/dir_entry.h"

namespace {

using kv::DirEntry;

TEST(DirEntry, PackedTimeAndDateFollowTheByteLayout) {
  // 14:37:58 -> hour 14, minute 37, two-second count 29 (binary 11101).
  uint16_t dos_time = uint16_t(14 << 11 | 37 << 5 | 29);
  // The low byte is 14 | 7 << 5 = 0xEE and the high byte 37 | 1 << 6 = 0x65, so the word is
  // 0x65EE. The count is split: 29 >> 2 = 7 goes low and 29 & 3 = 1 goes high.
  uint16_t t = kv::entry_time_from_dos(dos_time);
  uint8_t lo = uint8_t(t & 0xFF), hi = uint8_t(t >> 8);
  EXPECT_EQ(lo & 0x1F, 14);            // hour
  EXPECT_EQ(lo >> 5, 29 >> 2);         // bits 2-4 of the count
  EXPECT_EQ(hi & 0x3F, 37);            // minute
  EXPECT_EQ(hi >> 6, 29 & 3);          // bits 0-1 of the count
  EXPECT_EQ(kv::dos_time_from_entry(t), dos_time);

  // 31 December 2107 (year 127), month 12 = binary 1100.
  uint16_t dos_date = uint16_t(127 << 9 | 12 << 5 | 31);
  // Here the month is split: 12 >> 1 = 6 goes low beside the day, giving 0xFE, and its bit 0 goes
  // to the top of the high byte, giving 0x7F.
  uint16_t d = kv::entry_date_from_dos(dos_date);
  lo = uint8_t(d & 0xFF), hi = uint8_t(d >> 8);
  EXPECT_EQ(lo & 0x07, 12 >> 1);       // month bits 1-3
  EXPECT_EQ(lo >> 3, 31);              // day
  EXPECT_EQ(hi & 0x7F, 127);           // year
  EXPECT_EQ(hi >> 7, 12 & 1);          // month bit 0
  EXPECT_EQ(kv::dos_date_from_entry(d), dos_date);
}

// Words that are no real time or date, such as month 15, must survive too, so the conversions may
// move bits but not validate or clamp.
TEST(DirEntry, EveryTimeAndDateWordRoundTrips) {
  // The counter is wider than 16 bits because a uint16_t would wrap to 0 and never reach the end.
  for (unsigned w = 0; w < 0x10000; ++w) {
    ASSERT_EQ(kv::dos_time_from_entry(kv::entry_time_from_dos(uint16_t(w))), w);
    ASSERT_EQ(kv::dos_date_from_entry(kv::entry_date_from_dos(uint16_t(w))), w);
  }
}

// 0x37 covers the five attributes an entry keeps. The volume label bit 0x08 has no flag and is
// lost, hence the mask on the way back.
TEST(DirEntry, AttributeBitsUseTheSystemOrder) {
  struct Case { uint8_t dos, flags; } cases[] = {
      {0x20, 0x01}, {0x02, 0x02}, {0x01, 0x04}, {0x04, 0x08}, {0x10, 0x10}, {0x37, 0x1F}, {0x08, 0x00}};
  for (auto c : cases) {
    EXPECT_EQ(kv::flags_from_dos(c.dos), c.flags) << int(c.dos);
    EXPECT_EQ(kv::dos_from_flags(c.flags, true), c.dos & 0x37) << int(c.dos);
  }
  // With false the directory bit is left out, so 0x1F gives 0x27 and not 0x37. The selection mark
  // never reaches the DOS attributes.
  EXPECT_EQ(kv::dos_from_flags(0x1F | kv::kFlagSelected, false), 0x27);
}

// The record is zeroed first because strncpy adds no zero after a full twelve-character name such
// as "ABCDEFGH.XYZ". The time is 10:30:30 and the date 10 June 1992.
kv::dos::FindRecord find_rec(const char* name, uint8_t attr, uint32_t size) {
  kv::dos::FindRecord r;
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.name, name, 12);
  r.attr = attr;
  r.size = size;
  r.time = uint16_t(10 << 11 | 30 << 5 | 15);
  r.date = uint16_t(12 << 9 | 6 << 5 | 10);
  return r;
}

TEST(DirEntry, EntryFromFindSplitsAndSkips) {
  struct Case { const char* found; uint8_t attr; int skip; const char* name; const char* ext; } cases[] = {
      {"README", 0x20, 0, "README", ""},
      {"CONFIG.SYS", 0x27, 0, "CONFIG", "SYS"},
      {".X", 0x20, 0, ".X", ""},          // the only dot is the first character
      {"A.B.C", 0x20, 0, "A.B", "C"},     // split at the last dot
      {"X.", 0x20, 0, "X", ""},
      {"A.TEXT", 0x20, 1, "", ""},        // four-character extension: not listed
      {".", 0x10, 1, "", ""},
      {"..", 0x10, 1, "", ""},
      {"", 0x20, 1, "", ""},
  };
  for (const auto& c : cases) {
    DirEntry e;
    auto r = find_rec(c.found, c.attr, 777);
    ASSERT_EQ(kv::entry_from_find(r, e), c.skip) << c.found;
    // The entry's content is not checked for a skipped name, so callers must look at the return
    // value first.
    if (c.skip) continue;
    EXPECT_STREQ(e.name, c.name) << c.found;
    EXPECT_STREQ(e.ext, c.ext) << c.found;
    EXPECT_EQ(e.flags, kv::flags_from_dos(c.attr));
    EXPECT_EQ(kv::dos_time_from_entry(e.time), r.time);
    EXPECT_EQ(kv::dos_date_from_entry(e.date), r.date);
  }
  DirEntry d;
  ASSERT_EQ(kv::entry_from_find(find_rec("SUB", 0x10, 4096), d), 0);
  // The unary plus makes a copy, since the test macro takes references and one can't bind to a
  // field of a packed structure.
  EXPECT_EQ(+d.size, 0u);  // directories have no size
  EXPECT_TRUE(kv::entry_is_dir(d));
}

// size starts at byte 18, not a multiple of 4, so the structure must have no padding. Numbers are
// stored low byte first: 0x11223344 has 0x44 at 18 and 0x11 at 21.
TEST(DirEntry, FieldsSitAtTheirOffsets) {
  DirEntry e;
  std::memset(&e, 0, sizeof e);
  std::strcpy(e.name, "ABCDEFGH");
  std::strcpy(e.ext, "XYZ");
  e.flags = 0x21;
  e.size = 0x11223344;
  e.pane_index = 0xFFFF;
  e.extra = 0x0102;
  const auto* b = reinterpret_cast<const uint8_t*>(&e);
  EXPECT_EQ(b[8], 0);
  EXPECT_EQ(b[9], 'X');
  EXPECT_EQ(b[13], 0x21);
  EXPECT_EQ(b[18], 0x44);
  EXPECT_EQ(b[21], 0x11);
  EXPECT_EQ(b[22], 0xFF);
  EXPECT_EQ(b[24], 0x02);
  EXPECT_EQ(b[25], 0x01);
}

}  // namespace
