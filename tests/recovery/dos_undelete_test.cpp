// The DOS undelete of files and directories on images made and emptied by mtools.
#include <cstring>

#include "recovery/recovery_fixture.h"

using namespace kv;
using rectest::Recovery;

namespace {

// The first cluster of a root slot of the image whose 11-byte name is `name`.
uint16_t root_cluster(const std::string& img, const std::string& name) {
  for (size_t off = 19 * 512; off < 33 * 512; off += 32)
    if (img.compare(off, 11, name) == 0)
      return static_cast<uint16_t>(static_cast<uint8_t>(img[off + 26]) | (static_cast<uint8_t>(img[off + 27]) << 8));
  return 0;
}

class DosUndelete : public Recovery {
 protected:
  // Where the deleted slot of a name ("\xE5ULL       ") stands in the list of deleted slots
  // of the root, or of the subdirectory whose first cluster is given.
  int item(const std::string& name11, uint16_t dir_cluster = 0) {
    const std::string img = image_bytes();
    size_t from = dir_cluster ? (33 + dir_cluster - 2) * 512u : 19 * 512u;
    size_t to = dir_cluster ? from + 512 : 33 * 512u;
    int k = 0;
    for (size_t off = from; off < to && img[off] != 0; off += 32) {
      if (static_cast<uint8_t>(img[off]) != 0xE5) continue;
      if (img.compare(off, 11, name11) == 0) return k;
      ++k;
    }
    ADD_FAILURE() << "no deleted slot " << name11;
    return -1;
  }
  void undelete(int item, const std::string& name, const std::string& ext = "") {
    script("dialog UNDELETE4\n select 640 " + std::to_string(item) + "\n press 1\n dialog GETNAME\n set 421 " + name +
           "\n set 420 " + ext + "\n press 1\n");
    entry_undelete_command(9180);
  }
};

class DeletedFiles : public DosUndelete {
 protected:
  void fill() override {
    stage("A", data(512, 1));
    stage("B", data(512, 2));
    stage("C", data(512, 3));
    stage("F", data(1500, 4));
    stage("PLAIN.TXT", data(1200, 5));
  }
  // F lands in B's place and runs on past C: fragmented.
  std::vector<std::string> before_start() override {
    return {"mdel ::/F", "mdel ::/B", "mcopy " + rectest::q(staged("F")) + " ::/F", "mdel ::/F", "mdel ::/PLAIN.TXT"};
  }
};

TEST_F(DeletedFiles, AContiguousFileComesBackUnderItsCorrectedName) {
  panes('D', "\\", 'C', "\\OUT");
  undelete(item("\xE5LAIN   TXT"), "PLAIN", "TXT");
  EXPECT_EQ(message(), "");
  EXPECT_TRUE(same(mread("/PLAIN.TXT"), data(1200, 5)));
  EXPECT_GE(pane_find_entry(source_pane(), "PLAIN", "TXT"), 0);
  EXPECT_TRUE(fsck_clean());
}

TEST_F(DeletedFiles, AFragmentedFileOrATakenNameChangesNothing) {
  panes('D', "\\", 'C', "\\OUT");
  const std::string before = image_bytes();
  // F's slot is the one whose first cluster is 3 (B's old one): its run 3, 4, 5 meets C.
  int f = -1, k = 0;
  for (size_t off = 19 * 512; off < 33 * 512 && before[off] != 0; off += 32)
    if (static_cast<uint8_t>(before[off]) == 0xE5) {
      if (before.compare(off + 1, 10, "          ") == 0 && before[off + 26] == 3) f = k;
      ++k;
    }
  ASSERT_GE(f, 0);
  undelete(f, "F");
  EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(3615)));
  EXPECT_TRUE(image_bytes() == before) << "the image is byte-identical";
  undelete(f, "A");  // the name of an existing entry
  EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(3617)));
  EXPECT_TRUE(image_bytes() == before);
}

class DeletedTree : public DosUndelete {
 protected:
  void fill() override {
    stage("SUB/IN.TXT", data(2000, 1));
    stage("SUB/TWO.TXT", data(100, 2));
    for (int i = 0; i < 14; ++i) stage("FULL/F" + std::to_string(i), data(512, 10 + i));
    stage("AFTER.TXT", data(600, 9));
  }
  std::vector<std::string> before_start() override { return {"mdeltree ::/SUB", "mdeltree ::/FULL"}; }
};

TEST_F(DeletedTree, ADirectoryComesBackWithItsFilesDeletedAndTheyComeBackToo) {
  panes('D', "\\", 'C', "\\OUT");
  const uint16_t sub = root_cluster(image_bytes(), "\xE5UB        ");
  undelete(item("\xE5UB        "), "SUB");
  EXPECT_EQ(message(), "");
  ASSERT_EQ(0, fs_exists("D:\\SUB"));
  EXPECT_TRUE(fsck_clean());
  panes('D', "\\SUB", 'C', "\\OUT");
  undelete(item("\xE5N      TXT", sub), "IN", "TXT");
  undelete(item("\xE5WO     TXT", sub), "TWO", "TXT");
  EXPECT_TRUE(same(mread("/SUB/IN.TXT"), data(2000, 1)));
  EXPECT_TRUE(same(mread("/SUB/TWO.TXT"), data(100, 2)));
  EXPECT_TRUE(fsck_clean());
}

TEST_F(DeletedTree, AFullDirectoryEndsAtItsOwnClusterAndTheDataAfterItIsNotTouched) {
  panes('D', "\\", 'C', "\\OUT");
  const std::string before = image_bytes();
  const uint32_t sub = root_cluster(before, "\xE5ULL       ");
  ASSERT_GE(sub, 2u);
  undelete(item("\xE5ULL       "), "FULL");
  EXPECT_EQ(message(), "");
  const std::string after = image_bytes();
  // Only the FATs, the root directory and the directory's own cluster change.
  const size_t dir_at = (33 + sub - 2) * 512;
  for (size_t i = 33 * 512; i < before.size(); ++i)
    if (before[i] != after[i] && (i < dir_at || i >= dir_at + 512)) {
      ADD_FAILURE() << "byte " << i << " (sector " << i / 512 << ") changed";
      break;
    }
  EXPECT_TRUE(fsck_clean());
  panes('D', "\\FULL", 'C', "\\OUT");
  undelete(item("\xE5" "0         ", static_cast<uint16_t>(sub)), "F0");
  EXPECT_TRUE(same(mread("/FULL/F0"), data(512, 10)));
  EXPECT_TRUE(fsck_clean());
}

}  // namespace
