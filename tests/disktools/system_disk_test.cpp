// The system disk from a FAT16 volume with the DOS system files onto a floppy: the files
// contiguous from cluster 2, the boot sector made for the floppy; a floppy that cannot take
// them is refused before anything is written, always with a message.
#include "disk_tools_fixture.h"
#include "platform/dos/fat_drives.h"

namespace {

const std::string kMtools = "MTOOLS_SKIP_CHECK=1 ";

class SystemDisk : public dttest::DiskToolsMachine {
 protected:
  void extra_drives() override {
    ASSERT_EQ(0, kvtest::run("mkfs.fat -F 16 -s 2 -C '" + d() + "' 8192 >/dev/null 2>&1"));
    kvtest::write_file(dir / "IO.SYS", std::string(40000, 'i') + "end");
    kvtest::write_file(dir / "MSDOS.SYS", std::string(3000, 'm'));
    kvtest::write_file(dir / "COMMAND.COM", std::string(50000, 'c'));
    for (const char* n : {"IO.SYS", "MSDOS.SYS", "COMMAND.COM"})
      ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + d() + "' '" + (dir / n) + "' ::" + n));
    std::string why;
    ASSERT_EQ(0, kv::dos::fat_format_image(b(), 0, "", why)) << why;
    add_drive_line("B=floppy:" + b());
    add_drive_line("B.type=1440");
    add_drive_line("D=image:" + d());
  }
  std::string b() const { return dir / "b.img"; }
  std::string d() const { return dir / "d.img"; }
  // D: is the third drive of the source list (A:, B:, C:, D:); B: the second floppy.
  std::string answers(const std::string& after) {
    return "dialog DISKBOOT\n  select 445 3\n  select 446 1\n  press 1\n"
           "dialog DISKBOOT2\n  press 1\n" + after;
  }
  // Puts a floppy with other contents in B: (the disk changer's way, nothing held).
  void insert(const std::string& image) {
    std::string why;
    ASSERT_EQ(0, kv::dos::Machine::current()->mount({'B', "floppy", image, "1440", false}, why)) << why;
  }
};

TEST_F(SystemDisk, TheSystemFilesLieContiguousFromClusterTwoAndTheFloppyChecksClean) {
  const dttest::Image blank(b());
  script(answers(""));
  kv::dispatch_command(9075);
  const dttest::Image img(b());
  EXPECT_EQ("IO      SYS", img.root_entry(0).substr(0, 11));
  EXPECT_EQ("MSDOS   SYS", img.root_entry(1).substr(0, 11));
  EXPECT_EQ(2u, img.u16(size_t(img.root_sector()) * 512 + 26));
  const unsigned io_clusters = (40003 + 511) / 512;
  EXPECT_EQ(2u + io_clusters, img.u16(size_t(img.root_sector()) * 512 + 32 + 26));
  for (unsigned c = 2; c < 2 + io_clusters - 1; ++c) EXPECT_EQ(c + 1, img.fat(c)) << c;
  EXPECT_EQ(0xFFFu, img.fat(2 + io_clusters - 1));
  // The boot sector: the floppy's figures, the source's code, a file system named FAT12.
  EXPECT_EQ(blank.bytes.substr(11, 17), img.bytes.substr(11, 17));
  EXPECT_EQ("FAT12   ", img.bytes.substr(54, 8));
  EXPECT_EQ("NO NAME    ", img.bytes.substr(43, 11));
  std::string out;
  for (const char* n : {"IO.SYS", "MSDOS.SYS", "COMMAND.COM"}) {
    ASSERT_EQ(0, kvtest::run(kMtools + "mtype -i '" + b() + "' ::" + n, &out)) << n << message();
    EXPECT_EQ(kvtest::read_file(dir / n), out) << n << message();
  }
  expect_fsck_clean(b());
}

TEST_F(SystemDisk, AFloppyThatCannotTakeTheFilesIsRefusedBeforeItsBootSectorIsWritten) {
  // A file in the first root entry: DISKBOOTERR names it.
  const std::string taken = dir / "taken.img", holed = dir / "holed.img";
  std::string why;
  ASSERT_EQ(0, kv::dos::fat_format_image(taken, 0, "", why)) << why;
  kvtest::write_file(dir / "x", "x");
  ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + taken + "' '" + (dir / "x") + "' ::README.TXT"));
  // Both first entries deleted, but the clusters the system files need reach the third file.
  ASSERT_EQ(0, kv::dos::fat_format_image(holed, 0, "", why)) << why;
  ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + holed + "' '" + (dir / "x") + "' ::A && " + kMtools +
                           "mcopy -i '" + holed + "' '" + (dir / "x") + "' ::B && " + kMtools + "mcopy -i '" + holed +
                           "' '" + (dir / "x") + "' ::C && " + kMtools + "mdel -i '" + holed + "' ::A ::B"));
  struct Case {
    std::string image, shown;
  } cases[] = {{taken, "1. Entrée : README  TXT (Fichier)"}, {holed, "capacité de l'unité est insuffisante"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    insert(c.image);
    const std::string before = kvtest::read_file(c.image);
    script(answers("dialog DISKBOOTERR\n  press 1\n"));
    kv::dispatch_command(9075);
    EXPECT_EQ(before, kvtest::read_file(c.image));
    const std::string said = transcript() + message();
    EXPECT_NE(std::string::npos, said.find(c.shown)) << said;
  }
}

}  // namespace
