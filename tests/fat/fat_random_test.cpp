// A short seeded run of random operations; the long one is bench/fat_random.cpp.
#include <gtest/gtest.h>

#include "fat/fat_support.h"
#include "fat/random_ops.h"

using namespace kv::dos;

TEST(FatRandom, ShortSeededRunsAgreeWithModelFsckAndMtools) {
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  ASSERT_TRUE(kvtest::require_tool("mcopy"));
  // Seeds 1 and 2 run on mformat images of 1440 and 360 KB, seed 3 on a 20480 KB FAT16 volume from
  // mkfs.fat.
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    kvtest::TempDir t;
    std::string img = t / "r.img";
    if (seed == 3)
      ASSERT_EQ(0, kvtest::run("mkfs.fat -F 16 -C '" + img + "' 20480 >/dev/null 2>&1"));
    else
      fattest::mformat(img, seed == 1 ? 1440 : 360);
    FatDrive d(DriveKind::Image);
    std::string why;
    ASSERT_EQ(0, d.open_image(img, false, why)) << why;
    fatrandom::Runner r(d, seed);
    std::string e = r.run(300);
    ASSERT_EQ("", e);
    // The image is closed while check_with_tools works on the file by its path, and opened again
    // before check_with_drive runs.
    d.close_image();
    EXPECT_EQ("", r.check_with_tools(img));
    ASSERT_EQ(0, d.open_image(img, false, why)) << why;
    EXPECT_EQ("", r.check_with_drive());
  }
}
