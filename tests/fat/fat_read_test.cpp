// Volumes written by mtools and mkfs.fat read back through our driver.
#include <gtest/gtest.h>

#include "fat/fat_support.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/floppy.h"

using namespace kv::dos;
using fattest::MEntry;

namespace {

// Flattens a listing to "NAME:size " pairs so that a mismatch prints both lists whole. Order
// counts, and a directory shows as -1.
std::string show(const std::vector<MEntry>& v) {
  std::string s;
  for (auto& e : v) s += e.name + ":" + std::to_string(e.size) + " ";
  return s;
}

struct Content {
  std::string path;  // DOS path inside the volume
  std::string data;
};

// Fills an image through mtools: files in the root and in two levels of directories.
std::vector<Content> populate(const kvtest::TempDir& t, const std::string& img, size_t big) {
  // The sizes cover an empty file, one byte more than a 512-byte sector (513) and a large file
  // picked by the caller. Each pattern has its own seed, so the data of a wrong file would not
  // compare equal.
  std::vector<Content> files = {
      {"\\A.BIN", fattest::pattern(5000, 1)},
      {"\\EMPTY", ""},
      {"\\B.TXT", "small text\r\n"},
      {"\\SUB\\BIG.DAT", fattest::pattern(big, 2)},
      {"\\SUB\\DEEP\\X.Y", fattest::pattern(513, 3)},
  };
  std::string i = " -i '" + img + "' ";
  // Both directories must exist before the copies below, and SUB comes before SUB/DEEP because mmd
  // makes them in argument order.
  EXPECT_EQ(0, fattest::mtools("mmd" + i + "::SUB ::SUB/DEEP"));
  int n = 0;
  for (auto& f : files) {
    std::string host = t / ("f" + std::to_string(n++));
    kvtest::write_file(host, f.data);
    std::string dst = f.path;
    for (char& c : dst) if (c == '\\') c = '/';
    EXPECT_EQ(0, fattest::mtools("mcopy" + i + "'" + host + "' '::" + dst + "'"));
  }
  // mcopy leaves the archive bit set, so B.TXT ends up with read-only, hidden and archive, and
  // A.BIN, with archive taken off, with system alone. check_volume expects exactly these.
  EXPECT_EQ(0, fattest::mtools("mattrib" + i + "+r +h ::B.TXT"));
  EXPECT_EQ(0, fattest::mtools("mattrib" + i + "+s -a ::A.BIN"));
  return files;
}

// Compares the driver's view of a volume from populate with mtools and with the bytes first copied
// in. A failed ASSERT leaves only this function, so the calling test goes on after it.
void check_volume(const std::string& img, const std::vector<Content>& files, const char* label) {
  FatDrive d(DriveKind::Image);
  std::string why;
  ASSERT_EQ(0, d.open_image(img, true, why)) << why;
  for (const char* dir : {"\\", "\\SUB", "\\SUB\\DEEP"}) {
    std::string mdir = dir;
    for (char& c : mdir) if (c == '\\') c = '/';
    auto ours = fattest::listing(d, dir);
    auto theirs = fattest::mdir_entries(img, mdir);
    // Guards the next comparison: if mdir failed or its output could not be parsed, two empty
    // lists would otherwise count as equal.
    EXPECT_FALSE(theirs.empty()) << dir;
    EXPECT_EQ(show(theirs), show(ours)) << dir;
  }
  for (auto& f : files) {
    std::string data;
    ASSERT_EQ(0, fattest::get_file(d, f.path, data)) << f.path;
    EXPECT_TRUE(data == f.data) << f.path;
    std::string p = f.path;
    for (char& c : p) if (c == '\\') c = '/';
    EXPECT_TRUE(data == fattest::mread(img, p)) << f.path;
  }
  uint8_t attr = 0;
  ASSERT_EQ(0, d.get_attr("\\B.TXT", attr));
  EXPECT_EQ(kAttrReadOnly | kAttrHidden | kAttrArchive, attr);
  ASSERT_EQ(0, d.get_attr("\\A.BIN", attr));
  EXPECT_EQ(kAttrSystem, attr);
  ASSERT_EQ(0, d.get_attr("\\SUB", attr));
  EXPECT_EQ(kAttrDirectory, attr & kAttrDirectory);
  std::string lab;
  ASSERT_EQ(0, d.label(lab));
  EXPECT_EQ(label, lab);
  DiskFree df;
  ASSERT_EQ(0, d.disk_free(df));
  // mdir_free gives -1 when it finds no figure, which no free space can equal. The cast comes
  // first so that both multiplications are done in 64 bits.
  EXPECT_EQ(fattest::mdir_free(img),
            static_cast<int64_t>(df.free_clusters) * df.sectors_per_cluster * df.bytes_per_sector);
  // Subdirectories list "." and ".." first, the root lists the label.
  std::vector<DirItem> items;
  ASSERT_EQ(0, d.list("\\SUB", items));
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(".", items[0].name);
  EXPECT_EQ("..", items[1].name);
  ASSERT_EQ(0, d.list("\\", items));
  int labels = 0;
  // A label entry counts with or without the archive bit, since tools differ in setting it. An
  // empty expected label means that there must be no such entry at all.
  for (auto& it : items)
    if (it.attr == kAttrVolume || it.attr == (kAttrVolume | kAttrArchive)) {
      ++labels;
      EXPECT_EQ(label, it.name);
    }
  EXPECT_EQ(*label ? 1 : 0, labels);
}

}  // namespace

// Goes through the whole format table: mtools makes and fills an image of each size, check_volume
// reads it back, and a second drive compares the geometry with the table row.
TEST(FatRead, EverySevenFloppyFormatOfMformat) {
  ASSERT_TRUE(kvtest::require_tool("mformat"));
  for (int row = 0; row < kFloppyFormatCount; ++row) {
    const FloppyFormat& f = floppy_format(row);
    SCOPED_TRACE(f.kb);
    kvtest::TempDir t;
    std::string img = t / "f.img";
    fattest::mformat(img, f.kb, "DISK" + std::to_string(f.kb));
    // 70000 bytes is more than a 16-bit size can hold; formats below 360 KB get a smaller file.
    auto files = populate(t, img, f.kb >= 360 ? 70000 : 30000);
    check_volume(img, files, ("DISK" + std::to_string(f.kb)).c_str());
    // The geometry DOS reports matches the known-formats table.
    FatDrive d(DriveKind::Image);
    std::string why;
    ASSERT_EQ(0, d.open_image(img, true, why)) << why;
    DiskFree df;
    ASSERT_EQ(0, d.disk_free(df));
    EXPECT_EQ(f.media, df.media_id);
    EXPECT_EQ(f.clusters, df.total_clusters);
    EXPECT_EQ(f.sectors_per_cluster, df.sectors_per_cluster);
  }
}

// 65536 KB are 131072 sectors of 512 bytes, more than the 16-bit sector count of the boot sector
// can hold, so the volume size has to come from the 32-bit field.
TEST(FatRead, Fat16FromMkfsWith32BitSectorCount) {
  ASSERT_TRUE(kvtest::require_tool("mkfs.fat"));
  kvtest::TempDir t;
  std::string img = t / "h.img";
  ASSERT_EQ(0, kvtest::run("mkfs.fat -F 16 -n HARDDISK -C '" + img + "' 65536 >/dev/null 2>&1"));
  auto files = populate(t, img, 300000);
  check_volume(img, files, "HARDDISK");
}

TEST(FatRead, LongNamesOfOtherToolsAreSkipped) {
  ASSERT_TRUE(kvtest::require_tool("mcopy"));
  kvtest::TempDir t;
  std::string img = t / "l.img";
  fattest::mformat(img, 1440);
  kvtest::write_file(t / "x", "long name contents");
  // Without MTOOLS_NO_VFAT: a long-name entry set before the short entry.
  ASSERT_EQ(0, kvtest::run("MTOOLS_SKIP_CHECK=1 mcopy -i '" + img + "' '" + (t / "x") +
                           "' '::A rather long file name.text' 2>/dev/null"));
  ASSERT_EQ(0, kvtest::run("MTOOLS_SKIP_CHECK=1 mmd -i '" + img + "' ::SUB && MTOOLS_SKIP_CHECK=1 mcopy -i '" +
                           img + "' '" + (t / "x") + "' '::SUB/Another long name.txt' 2>/dev/null"));
  FatDrive d(DriveKind::Image);
  std::string why;
  ASSERT_EQ(0, d.open_image(img, false, why)) << why;
  // A delete marks the long-name parts deleted with their entry.
  auto sub = fattest::listing(d, "\\SUB");
  ASSERT_EQ(1u, sub.size());
  EXPECT_EQ("ANOTHE~1.TXT", sub[0].name);
  DirItem subdir;
  // The first cluster is noted while the directory still exists; it locates the raw sector read
  // after the delete.
  ASSERT_EQ(0, d.stat("\\SUB", subdir));
  ASSERT_EQ(0, d.remove("\\SUB\\ANOTHE~1.TXT"));
  char sec[512];
  // With one sector per cluster and data from sector 33, cluster 2 is sector 33 and cluster n is
  // 33 + n - 2. In that sector "." is at 0, ".." at 32 and the first long-name part at 64, with
  // its attribute byte 11 further on.
  ASSERT_EQ(0, d.read_sectors(33 + subdir.first_cluster - 2, 1, sec));
  EXPECT_EQ(0x0F, sec[64 + 11]);  // the first long-name part, deleted
  EXPECT_EQ('\xE5', sec[64]);
  EXPECT_EQ(0, d.remove_dir("\\SUB"));
  auto items = fattest::listing(d, "\\");
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ("ARATHE~1.TEX", items[0].name);
  std::string data;
  ASSERT_EQ(0, fattest::get_file(d, "\\ARATHE~1.TEX", data));
  EXPECT_EQ("long name contents", data);
  // A new file does not take the long-name slots.
  ASSERT_EQ(0, fattest::put_file(d, "\\NEW.TXT", "n"));
  d.close_image();
  std::string out;
  fattest::mtools("mdir -i '" + img + "' ::", &out);
  // mdir can show this name only if the long-name parts still stand in front of their short entry,
  // so NEW.TXT did not overwrite them.
  EXPECT_NE(std::string::npos, out.find("A rather long file name.text")) << out;
  EXPECT_TRUE(fattest::fsck_clean(img, &out)) << out;
}
