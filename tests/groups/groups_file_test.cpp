/*
 * Checks that the group table survives the trip between memory and GROUP.KV2 in the install
 * directory. Tests build a table, write its raw bytes as the file, and let load_groups fill the
 * global g_groups, which save_groups writes back. They compare whole byte images, so unused bytes
 * matter too. The failing cases cover a missing file, one cut short and a folder that cannot be
 * written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "panes/host_machine.h"
#include "panes/panes_fixture.h"
#include "search/groups.h"
#include "services/fs.h"

namespace {

// The path is the host's view of the file, so tests can plant or read it without going through the
// drive layer under test.
class GroupFile : public kvtest::InstallDirTest<kvtest::RecordingBackend> {
 protected:
  std::string path() const { return m.host("KV2/GROUP.KV2"); }
};

// Group i gets i % 11 extensions: group 3 has E00 to E02, group 10 fills all ten slots and group
// 11 has none. Clearing the table first makes the bytes behind each text zero, which the byte
// comparisons need.
kv::GroupTable table() {
  kv::GroupTable t;
  std::memset(&t, 0, sizeof t);
  for (int i = 1; i < kv::kGroupCount; ++i) {
    kv::GroupRecord& g = t.group[i];
    g.mode = uint16_t(i % 2);
    std::snprintf(g.title, sizeof g.title, "Groupe num\xE9ro %d", i);
    for (int k = 0; k < i % 11 && k < 10; ++k) {
      g.ext[k][0] = 'E';
      g.ext[k][1] = char('0' + k / 10);
      g.ext[k][2] = char('0' + k % 10);
    }
  }
  // Slots 3 to 8 of this group stay empty, so a gap before a used slot has to survive as well.
  std::strcpy(t.group[3].ext[9], "[X]");
  kv::force_group_zero(t);
  return t;
}

std::string bytes(const kv::GroupTable& t) { return std::string(reinterpret_cast<const char*>(&t), sizeof t); }

TEST_F(GroupFile, RoundTripByteForByte) {
  kv::GroupTable t = table();
  kvtest::write_file(path(), bytes(t));
  ASSERT_EQ(kv::load_groups(), 0);
  EXPECT_EQ(bytes(kv::g_groups), bytes(t));
  std::filesystem::remove(path());
  ASSERT_EQ(kv::save_groups(), 0);
  EXPECT_EQ(kvtest::read_file(path()), bytes(t));
  EXPECT_EQ(kv::group_name_text(1), kvtest::ansi("Groupe 2 : Groupe numéro 1"));
}

TEST_F(GroupFile, GroupZeroIsForcedAndStaleBytesAreCleared) {
  kv::GroupTable t = table();
  t.group[0].mode = 0;
  std::strcpy(t.group[0].title, "Mine");
  std::strcpy(t.group[0].ext[0], "EXE");
  // Stale bytes behind the terminating NULs.
  std::memcpy(t.group[2].title, "Ab\0ZZZZ", 7);
  std::memcpy(t.group[2].ext[0], "C\0Q", 3);
  kvtest::write_file(path(), bytes(t));
  ASSERT_EQ(kv::load_groups(), 0);
  // The unary plus passes a copy of the value, since EXPECT_EQ would otherwise bind a reference to
  // the record's field.
  EXPECT_EQ(+kv::g_groups.group[0].mode, kv::kGroupNegative);
  EXPECT_EQ(kv::g_groups.group[0].ext[0][0], 0);
  EXPECT_EQ(kv::group_matches("EXE", 0), 1);
  ASSERT_EQ(kv::save_groups(), 0);
  std::string saved = kvtest::read_file(path());
  // 15 records of 68 bytes each: 2 for the mode, 26 for the title and 10 extensions of 4.
  ASSERT_EQ(saved.size(), 1020u);
  kv::GroupTable back;
  std::memcpy(&back, saved.data(), sizeof back);
  EXPECT_EQ(std::string(back.group[0].title), "Tous les fichiers");
  EXPECT_EQ(std::string(back.group[2].title, 26), std::string("Ab") + std::string(24, '\0'));
  EXPECT_EQ(std::string(back.group[2].ext[0], 4), std::string("C\0\0\0", 4));
}

TEST_F(GroupFile, MissingOrShortFileGivesEmptyGroups) {
  // A missing file is reported by -1 alone, with nothing on the screen, unlike the short file
  // below.
  ASSERT_EQ(kv::load_groups(), -1);
  EXPECT_TRUE(screen.lines.empty());
  for (int i = 1; i < kv::kGroupCount; ++i) {
    EXPECT_EQ(kv::g_groups.group[i].title[0], 0);
    EXPECT_EQ(kv::group_matches("TXT", i), 0);  // empty positive groups
  }
  EXPECT_EQ(kv::group_matches("TXT", 0), 1);

  // One byte less than the full 1020. Nothing of the partial content may stay in the table, not
  // even the complete first records.
  kvtest::write_file(path(), bytes(table()).substr(0, 1019));
  EXPECT_EQ(kv::load_groups(), 2018);
  EXPECT_EQ(screen.last(), "ERREUR : Impossible de lire le contenu du fichier");
  EXPECT_EQ(kv::g_groups.group[1].title[0], 0);
  EXPECT_EQ(std::string(kv::g_groups.group[0].title), "Tous les fichiers");
}

TEST_F(GroupFile, FailedSaveKeepsTheOldFile) {
  kv::GroupTable t = table();
  kvtest::write_file(path(), bytes(t));
  ASSERT_EQ(kv::load_groups(), 0);
  // The same folder seen through a read-only drive: no new file can be made there.
  kv::dos::DriveSpec r;
  r.letter = 'R';
  r.kind = "dir";
  r.target = m.dir.path();
  r.read_only = true;
  std::string why;
  ASSERT_EQ(m.machine.mount(r, why), 0) << why;
  // Saving now goes through R:, while path() still reads the same file directly on the host.
  kv::set_install_dir("R:\\KV2");
  std::strcpy(kv::g_groups.group[1].title, "Changed");
  EXPECT_EQ(kv::save_groups(), 2022);
  EXPECT_EQ(screen.last(), "ERREUR : Impossible d'ouvrir le fichier en écriture");
  EXPECT_EQ(kvtest::read_file(path()), bytes(t));
}

}  // namespace
