// Symbolic links are copied and deleted as links, never followed into; one file under two
// names (hard links, links, two drives on one host folder) is recognised by its identity.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "copymove/copymove_support.h"
#include "fileops/copy_one_file.h"

using namespace kv;
using namespace kv::dos;

namespace {

// C: is a host folder that can hold links, D: a floppy image that cannot, and E: the folder sub of
// C:, so the host file sub/ONE.TXT is both C:\SUB\ONE.TXT and E:\ONE.TXT.
class Links : public kvtest::MachineFixture {
 protected:
  std::string drive_lines() override {
    mkdir((tmp / "c").c_str(), 0755);
    mkdir((tmp / "c/sub").c_str(), 0755);
    cmtest::make_image(tmp / "d.img", 1440);
    // E: is a second drive on a folder inside C:.
    return "C=dir:c\nD=image:d.img\nE=dir:c/sub\n";
  }
  std::string readlink_of(const std::string& rel) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(host(rel).c_str(), buf, sizeof buf);
    return n < 0 ? std::string("<none>") : std::string(buf, static_cast<size_t>(n));
  }
  // lstat looks at the name itself where stat would follow it, so DANGLING, which leads nowhere,
  // still counts as a link.
  bool is_symlink(const std::string& rel) {
    struct stat st {};
    return lstat(host(rel).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
};

TEST_F(Links, ListedAsLinksAndCopiedAsLinksWithTheSameText) {
  put("DATA.TXT", "the data");
  // Relative texts are resolved from the folder that holds the link. The copy OUT/TOFILE still
  // says DATA.TXT and so means OUT/DATA.TXT, which does not exist: the text is compared, not what
  // it leads to.
  ASSERT_EQ(symlink("DATA.TXT", host("TOFILE").c_str()), 0);
  ASSERT_EQ(symlink("sub", host("TODIR").c_str()), 0);
  ASSERT_EQ(symlink("nowhere/at/all", host("DANGLING").c_str()), 0);
  mkdir(host("OUT").c_str(), 0755);

  DirItem it;
  ASSERT_EQ(machine->stat("C:\\TODIR", it), kOk);
  EXPECT_TRUE(it.link);
  EXPECT_FALSE(it.attr & kAttrDirectory);  // never entered as a directory
  ASSERT_EQ(machine->stat("C:\\DATA.TXT", it), kOk);
  EXPECT_FALSE(it.link);
  EXPECT_EQ(fs_is_link("C:\\TODIR"), 1);
  EXPECT_EQ(fs_is_link("C:\\DATA.TXT"), 0);
  EXPECT_EQ(fs_is_link("C:\\"), 0);

  for (const char* name : {"TOFILE", "TODIR", "DANGLING"}) {
    std::string from = std::string("C:\\") + name, to = std::string("C:\\OUT\\") + name;
    CopyFileJob job;
    job.source = from;
    job.target = to;
    CopyFileResult res;
    ASSERT_EQ(copy_one_file(job, res), 0) << name;
    EXPECT_TRUE(res.link);
    EXPECT_TRUE(res.created);
    EXPECT_TRUE(is_symlink(std::string("OUT/") + name)) << name;
    EXPECT_EQ(readlink_of(std::string("OUT/") + name), readlink_of(name)) << name;
  }
  // A link never replaces an existing name unless asked to; asked, the old file gives way.
  put("OUT/OLD.TXT", "old");
  // fs_copy_link has three results in these tests: 0 for a link made, -1 for this taken name, and
  // 1 when the target is on D:.
  EXPECT_EQ(fs_copy_link("C:\\TOFILE", "C:\\OUT\\OLD.TXT", false), -1);
  EXPECT_EQ(kvtest::read_file(host("OUT/OLD.TXT")), "old");
  EXPECT_EQ(fs_copy_link("C:\\TOFILE", "C:\\OUT\\OLD.TXT", true), 0);
  EXPECT_EQ(readlink_of("OUT/OLD.TXT"), "DATA.TXT");
  EXPECT_EQ(cmtest::leftovers("C:\\OUT\\"), 0);
}

TEST_F(Links, DeletingALinkLeavesWhatItLeadsTo) {
  put("sub/KEEP.TXT", "keep");
  put("DATA.TXT", "data");
  ASSERT_EQ(symlink("sub", host("TODIR").c_str()), 0);
  ASSERT_EQ(symlink("DATA.TXT", host("TOFILE").c_str()), 0);
  // TODIR leads to a directory that is not empty, so the link's own name has to be removed without
  // entering it, or KEEP.TXT would be lost.
  EXPECT_EQ(fs_delete("C:\\TODIR"), 0);
  EXPECT_EQ(fs_delete("C:\\TOFILE"), 0);
  EXPECT_FALSE(host_exists("TODIR"));
  EXPECT_FALSE(host_exists("TOFILE"));
  EXPECT_EQ(kvtest::read_file(host("sub/KEEP.TXT")), "keep");
  EXPECT_EQ(kvtest::read_file(host("DATA.TXT")), "data");
}

TEST_F(Links, OntoAnImageAFileLinkGivesItsContentsAndADirectoryLinkFailsCleanly) {
  put("DATA.TXT", "through the link");
  ASSERT_EQ(symlink("DATA.TXT", host("TOFILE").c_str()), 0);
  ASSERT_EQ(symlink("sub", host("TODIR").c_str()), 0);
  EXPECT_EQ(fs_copy_link("C:\\TOFILE", "D:\\TOFILE", false), 1);  // no links there
  CopyFileJob job;
  job.source = "C:\\TOFILE";
  job.target = "D:\\TOFILE";
  CopyFileResult res;
  ASSERT_EQ(copy_one_file(job, res), 0);
  EXPECT_FALSE(res.link);
  job.source = "C:\\TODIR";
  job.target = "D:\\TODIR";
  // A directory has no contents to write as a file, so the copy ends with 2017 and must leave no
  // TODIR behind; a non-zero fs_exists means the name is absent.
  EXPECT_EQ(copy_one_file(job, res), 2017);
  EXPECT_NE(fs_exists("D:\\TODIR"), 0);
  machine->unmount('D');
  EXPECT_EQ(cmtest::mtype(tmp / "d.img", "/TOFILE"), "through the link");
  EXPECT_EQ(cmtest::mdir(tmp / "d.img", "/").find("TODIR"), std::string::npos);
  cmtest::fsck_clean(tmp / "d.img");
}

TEST_F(Links, OneFileUnderTwoNamesIsRefusedBeforeAnythingIsTouched) {
  put("sub/ONE.TXT", "only copy of these bytes");
  ASSERT_EQ(link(host("sub/ONE.TXT").c_str(), host("HARD.TXT").c_str()), 0);
  ASSERT_EQ(symlink("sub/ONE.TXT", host("SOFT.TXT").c_str()), 0);
  put("OTHER.TXT", "other");
  // The field same is the expected answer for a against b: 1 for one file or directory, 0 for two
  // different files or when a name does not exist, as with NONE.TXT. SOFT.TXT stands on either
  // side because the link has to be followed from both.
  struct Case { const char* a; const char* b; int same; };
  const Case cases[] = {
      {"C:\\SUB\\ONE.TXT", "E:\\ONE.TXT", 1},  // two drives on one folder
      {"C:\\SUB\\ONE.TXT", "C:\\HARD.TXT", 1},  // hard link
      {"C:\\SOFT.TXT", "E:\\ONE.TXT", 1},       // a link and what it leads to
      {"E:\\ONE.TXT", "C:\\SOFT.TXT", 1},
      {"C:\\SUB", "E:\\", 1},                   // the same directory
      {"C:\\OTHER.TXT", "E:\\ONE.TXT", 0},
      {"C:\\OTHER.TXT", "C:\\NONE.TXT", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fs_same_file(c.a, c.b), c.same) << c.a << " " << c.b;

  // Copying a file over itself, or a link over what it leads to, would destroy the only
  // copy of the data: refused, nothing changes.
  for (const auto& [from, to] : {std::pair{"C:\\SUB\\ONE.TXT", "E:\\ONE.TXT"},
                                 std::pair{"C:\\HARD.TXT", "C:\\SUB\\ONE.TXT"},
                                 std::pair{"C:\\SOFT.TXT", "C:\\SUB\\ONE.TXT"}}) {
    CopyFileJob job;
    job.source = from;
    job.target = to;
    // Overwriting is allowed, so 2031 cannot come from the target's name being taken: it comes
    // from both names being one file.
    job.overwrite = true;
    CopyFileResult res;
    EXPECT_EQ(copy_one_file(job, res), 2031) << from;
    EXPECT_FALSE(res.created);
  }
  EXPECT_EQ(kvtest::read_file(host("sub/ONE.TXT")), "only copy of these bytes");
  EXPECT_TRUE(is_symlink("SOFT.TXT"));
  EXPECT_EQ(cmtest::leftovers("C:\\SUB\\"), 0);
}

TEST_F(Links, RenameOnOneDriveNeverReplacesAndMovesALinkItself) {
  put("A.TXT", "a");
  put("B.TXT", "b");
  // A plain POSIX rename would replace B.TXT without a word, so the taken name has to be noticed
  // and refused with 2021.
  EXPECT_EQ(fs_rename("C:\\A.TXT", "C:\\B.TXT"), 2021);
  EXPECT_EQ(kvtest::read_file(host("B.TXT")), "b");
  EXPECT_EQ(kvtest::read_file(host("A.TXT")), "a");
  ASSERT_EQ(symlink("A.TXT", host("L.TXT").c_str()), 0);
  // The link moves with its text unchanged: from sub, A.TXT now means sub/A.TXT, which does not
  // exist, while the file in the root stays.
  ASSERT_EQ(fs_rename("C:\\L.TXT", "C:\\SUB\\L.TXT"), 0);
  EXPECT_TRUE(is_symlink("sub/L.TXT"));
  EXPECT_EQ(readlink_of("sub/L.TXT"), "A.TXT");
  EXPECT_EQ(kvtest::read_file(host("A.TXT")), "a");
}

}  // namespace
