/*
 * Feeds pseudo-random bytes to the readers of the options file and the group file and checks that
 * what comes out is in range and survives a write and a second read. Both generators have fixed
 * seeds, so a failing round fails again on the next run. Files are put in place by host path and
 * read back by their DOS path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "panes/host_machine.h"
#include "panes/panes_fixture.h"
#include "search/groups.h"
#include "services/fs.h"
#include "shell/config_file.h"

namespace {

std::string image_of(const kv::Options& o) { return std::string(reinterpret_cast<const char*>(&o), sizeof o); }

// Whatever an options file holds, loading gives a usable record, and saving what was loaded
// gives a file that loads back the same.
TEST(ConfigRandom, AnyFileLoadsIntoUsableOptions) {
  kvtest::HostMachine m;
  kvtest::RecordingBackend screen;
  kv::ui::Backend* prev = kv::ui::backend();
  kv::ui::set_backend(&screen);
  kv::Options defaults;
  kv::options_defaults(defaults);
  std::mt19937 rng(20240611);
  const std::string sig(kv::kConfigSignature, 40);
  for (int round = 0; round < 300; ++round) {
    // Lengths run from 0 to 129, so they fall on both sides of the 99-byte record.
    size_t len = rng() % 130;
    std::string bytes(len, '\0');
    // One byte in four is 0, 1 or 2, so that small, valid field values turn up among the noise.
    for (auto& b : bytes) b = char(rng() % 4 == 0 ? rng() % 3 : rng());
    if (rng() % 3 && len >= 40) bytes.replace(0, 40, sig);
    if (len > 78 && rng() % 4) bytes[78] = 0;  // most without a password: hashing is slow
    kvtest::write_file(m.host("CONFIG.KV2"), bytes);
    kv::Options o;
    int r = kv::config_read_file("C:\\CONFIG.KV2", o);
    ASSERT_TRUE(r == 0 || r == 2018 || r == 2092) << r;
    // Length decides before content: under 99 bytes the answer is 2018 even when the signature is
    // right.
    EXPECT_EQ(r == 2018, len < 99);
    EXPECT_LE(o.user_level, 2);
    EXPECT_LE(o.start_dir, 3);
    EXPECT_GE(o.tab_width, 2);
    EXPECT_LE(o.tab_width, 30);
    EXPECT_EQ(o.password[20], 0);
    if (r != 0) {
      EXPECT_EQ(image_of(o), image_of(defaults));
      continue;
    }
    // Old plain passwords become one-way on the way out; everything else stays.
    kv::Options saved = o;
    ASSERT_EQ(kv::config_write_file("C:\\CONFIG.KV2", saved), 0);
    kv::Options back;
    ASSERT_EQ(kv::config_read_file("C:\\CONFIG.KV2", back), 0);
    EXPECT_EQ(image_of(back), image_of(saved));
    // The 40-byte signature and 19 two-byte fields make 78 bytes; the password field after them
    // may change form when written.
    EXPECT_EQ(std::memcmp(&back, &o, 78), 0);
  }
  kv::ui::set_backend(prev);
}

TEST(GroupsRandom, AnyGroupFileLoadsIntoUsableGroups) {
  kvtest::HostMachine m;
  std::mt19937 rng(77);
  for (int round = 0; round < 100; ++round) {
    std::string bytes(1020, '\0');
    for (auto& b : bytes) b = char(rng() % 3 ? rng() % 128 : 0);
    kvtest::write_file(m.host("GROUP.KV2"), bytes);
    kv::GroupTable t;
    ASSERT_EQ(kv::groups_read_file("C:\\GROUP.KV2", t), 0);
    EXPECT_EQ(std::string(t.group[0].title), "Tous les fichiers");
    for (int i = 0; i < kv::kGroupCount; ++i) {
      EXPECT_LE(std::strlen(t.group[i].title), 25u);
      for (const auto& e : t.group[i].ext) EXPECT_LE(std::strlen(e), 3u);
      kv::group_name_text(t, i);
      kv::group_description_line(t, i);
    }
    kv::GroupTable copy = t;
    ASSERT_EQ(kv::groups_write_file("C:\\GROUP.KV2", copy), 0);
    kv::GroupTable back;
    ASSERT_EQ(kv::groups_read_file("C:\\GROUP.KV2", back), 0);
    EXPECT_EQ(std::memcmp(&back, &copy, sizeof back), 0);
    // Matching is compared with t, which was never handed to the writer.
    for (int i = 0; i < kv::kGroupCount; ++i)
      for (const char* ext : {"", "TXT", "[X]", "a"}) EXPECT_EQ(kv::group_matches(back, ext, i), kv::group_matches(t, ext, i));
  }
}

}  // namespace
