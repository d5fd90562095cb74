// The journal's geometry comes from the decoded boot sector with the layout checks only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/fat_drives.h"
#include "recovery/journal_core.h"
#include "support/oracle.h"

using namespace kv;

TEST(JournalGeometry, LayoutChecksInTheirOrderAndTheFiguresOfAFloppy) {
  kvtest::TempDir t;
  std::string why;
  ASSERT_EQ(0, dos::fat_format_image(t / "f.img", 0, "", why)) << why;
  const std::string image = kvtest::read_file(t / "f.img");
  struct Case { const char* what; size_t at; uint8_t value; int msg; };
  // Offsets are those of the boot sector's parameter block, low byte first. Byte 12 is the high
  // half of the sector size, so 4 turns 512 into 1024; 225 root entries of 32 bytes no longer fill
  // whole sectors.
  const Case cases[] = {
      {"sound", 0, 0xEB, 0},
      // The journal addresses sectors by number: no head or track count is needed.
      {"0 heads", 26, 0, 0},
      {"0 sectors per track", 24, 0, 0},
      {"1024-byte sectors", 12, 4, 3586},
      {"225 root entries", 17, 225, 3587},
      {"3 sectors per cluster", 13, 3, 3588},
      {"no FAT", 16, 0, 3589},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy, so one changed byte is its sole fault.
    std::string boot = image.substr(0, 512);
    boot[c.at] = static_cast<char>(c.value);
    recovery::Geometry g;
    const auto* sector = reinterpret_cast<const uint8_t*>(boot.data());
    EXPECT_EQ(c.msg, recovery::geometry_from_boot(sector, 'A', g));
    if (c.msg) continue;
    EXPECT_EQ('A', g.letter);
    // One reserved sector and two FATs of 9 give 19; 224 entries of 32 bytes take 14 sectors, so
    // data starts at 33 and 2880 - 33 = 2847 clusters remain.
    EXPECT_EQ(19u, g.root_sector());
    EXPECT_EQ(14u, g.root_sectors());
    EXPECT_EQ(33u, g.first_data_sector);
    EXPECT_EQ(2847, g.cluster_count);
    EXPECT_FALSE(g.fat16);
    EXPECT_EQ(2880u, g.total_sectors);
    EXPECT_EQ(512u, g.bytes_per_cluster);
    EXPECT_EQ(10, g.slots);
  }
}
