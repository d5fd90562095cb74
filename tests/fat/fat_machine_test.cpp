// The file services on FAT drive letters, through the machine and the fs_ layer.
#include <gtest/gtest.h>

#include <cstring>

#include "fat/fat_support.h"
#include "platform/dos/fat_drives.h"
#include "platform/dos/machine.h"
#include "services/fs.h"

using namespace kv;

TEST(FatMachine, FileServicesOnFloppyAndImageLetters) {
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  kvtest::TempDir t;
  std::string a = t / "a.img", d = t / "d.img", why;
  ASSERT_EQ(0, dos::fat_format_image(a, 0, "MACHINE", why)) << why;
  ASSERT_EQ(0, kvtest::run("mkfs.fat -F 16 -C '" + d + "' 16384 >/dev/null 2>&1"));
  dos::Machine m;
  dos::Machine* prev = dos::Machine::current();
  dos::Machine::set_current(&m);
  ASSERT_EQ(0, m.mount({'A', "floppy", a, "1440", false}, why)) << why;
  ASSERT_EQ(0, m.mount({'D', "image", d, "", false}, why)) << why;
  scan_drives();
  // Index 0 is A: and 3 is D:, so the image letter must not count as a floppy even though both
  // hold FAT volumes.
  EXPECT_EQ(4, g_drives.floppy_kind[0]);
  EXPECT_EQ(0, g_drives.floppy_kind[3]);

  int h = fs_create("A:\\REPORT.TXT");
  ASSERT_GE(h, 0);
  EXPECT_EQ(0, fs_write_line(h, "premi\xE8re ligne"));
  EXPECT_EQ(0, fs_close(h));
  ASSERT_EQ(0, fs_make_dir("A:\\SOUS"));
  ASSERT_EQ(0, fs_rename("A:\\REPORT.TXT", "A:\\SOUS\\R.TXT"));
  EXPECT_EQ(2021, fs_rename("A:\\NONE.TXT", "A:\\X.TXT"));
  FindRecord rec;
  // The mask has the directory bit 0x10, which lets "." and ".." through, but not the volume label
  // bit 0x08.
  ASSERT_EQ(0, fs_find_first("A:\\SOUS\\*.*", 0x37, &rec));
  std::vector<std::string> names;
  do names.push_back(rec.name); while (fs_find_next(&rec) == 0);
  EXPECT_EQ((std::vector<std::string>{".", "..", "R.TXT"}), names);
  char label[16] = "";
  ASSERT_EQ(0, fs_volume_label('A', label));
  EXPECT_STREQ("MACHINE", label);
  DiskSpace ds;
  fs_disk_space(1, &ds);
  // 2880 sectors less 1 boot, 2 * 9 FAT and 14 root sectors leave 2847 clusters of one sector.
  // Drive number 1 means A: here, while the label call takes the letter.
  EXPECT_EQ(2847, ds.total_clusters);
  EXPECT_EQ(2847 - 2, ds.free_clusters);  // the directory and the file
  uint32_t free_bytes = 0;
  ASSERT_EQ(0, fs_free_bytes('A', &free_bytes));
  EXPECT_EQ(2845u * 512, free_bytes);
  // Copy between the two FAT letters keeps date and contents.
  uint64_t size = 0;
  ASSERT_EQ(0, fs_copy_file(false, "A:\\SOUS\\R.TXT", "D:\\COPY.TXT", &size));
  // 14 characters plus the CR LF that fs_write_line appends.
  EXPECT_EQ(16u, size);
  dos::FileId ia, ib;
  ASSERT_EQ(0, fs_identity("A:\\SOUS\\R.TXT", &ia));
  // A detour through ".." must resolve to the same identity, since it names the same file.
  ASSERT_EQ(0, fs_identity("A:\\SOUS\\..\\SOUS\\R.TXT", &ib));
  EXPECT_EQ(ia, ib);
  ASSERT_EQ(0, fs_identity("D:\\COPY.TXT", &ib));
  EXPECT_NE(ia, ib);
  EXPECT_EQ(0, fs_delete("A:\\SOUS\\R.TXT"));
  EXPECT_EQ(2015, fs_delete("A:\\SOUS\\R.TXT"));
  // The file has to go first: DOS removes only empty directories.
  EXPECT_EQ(0, fs_remove_dir("A:\\SOUS"));
  // fsck and mread open the image files from outside the machine, so pending writes must reach
  // them first.
  m.flush_all();

  std::string report;
  EXPECT_TRUE(fattest::fsck_clean(a, &report)) << report;
  EXPECT_TRUE(fattest::fsck_clean(d, &report)) << report;
  EXPECT_EQ("premi\xE8re ligne\r\n", fattest::mread(d, "/COPY.TXT"));
  dos::Machine::set_current(prev);
}
