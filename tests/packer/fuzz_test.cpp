/*
 * Reads back four sound archives, then runs 3000 mutations and requires whole reads, refusals and
 * failed expansions to occur, with nothing unexpected.
 */
#include <gtest/gtest.h>

#include "../../tools/fuzz_packer.h"

TEST(PackerFuzz, MutatedArchivesAndCodeStreams) {
  // The sound archives read back whole first.
  packfuzz::Stats sound;
  for (bool strong : {false, true})
    for (bool pw : {false, true}) {
      auto parts = packfuzz::sound_archive(strong, pw);
      EXPECT_GE(parts.size(), 2u);
      EXPECT_EQ(0, packfuzz::read_archive(parts, sound));
    }
  // One Stats gathers all four calls: two flags, two values each.
  EXPECT_EQ(sound.read_whole, 4);
  packfuzz::Stats st;
  packfuzz::run(20261222, 3000, st);
  EXPECT_EQ(st.iterations, 3000);
  EXPECT_EQ(st.unexpected, 0);
  EXPECT_GT(st.refused, 0);
  EXPECT_GT(st.read_whole, 0);  // some mutations hit only content
  EXPECT_GT(st.expand_failed, 0);
}
