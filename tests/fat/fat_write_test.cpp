// What our driver writes: checked by fsck.fat and read back through mtools, and the DOS
// rules that undelete and the journal depend on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "fat/fat_support.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"

using namespace kv::dos;

namespace {

// A fresh mformat image with a drive open on it. The order of the members matters: path is built
// from t, and d, declared last, is destroyed first, before the directory that holds its image.
struct Img {
  kvtest::TempDir t;
  std::string path = t / "v.img";
  FatDrive d{DriveKind::Image};
  explicit Img(int kb = 1440, const std::string& label = "") {
    fattest::mformat(path, kb, label);
    open();
  }
  void open() {
    std::string why;
    EXPECT_EQ(0, d.open_image(path, false, why)) << why;
  }
  // Flushes the drive before reading the file, so that the bytes include what was written through
  // d up to now.
  std::string bytes() {
    d.flush();
    return kvtest::read_file(path);
  }
};

uint16_t le16(const std::string& s, size_t at) {
  // The bytes go through uint8_t because char may be signed: a byte such as 0xF0 would otherwise
  // extend its sign over the upper half of the result.
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

// 1.44 MB layout of mformat: FATs at sectors 1 and 10, root at 19, data from 33.
constexpr size_t kFat1 = 512, kFat2 = 10 * 512, kRoot = 19 * 512, kData = 33 * 512;

// Reads one entry of a FAT12 table, where two entries share three bytes. For cluster 2 the offset
// is 3 and the low 12 bits count; for cluster 3 the offset is 4 and the high 12 bits count.
uint32_t fat12(const std::string& img, size_t fat, uint32_t c) {
  size_t b = fat + c * 3 / 2;
  uint32_t v = le16(img, b);
  return (c & 1) ? v >> 4 : v & 0xFFF;
}

uint32_t first_cluster_of(FatDrive& d, const std::string& path) {
  DirItem it;
  EXPECT_EQ(0, d.stat(path, it));
  return it.first_cluster;
}

}  // namespace

// Carries out a long mix of operations on a FAT12 and a FAT16 volume. The map `want` follows each
// change to a file's path or contents, and after the close fsck.fat and mtools judge the result
// against it without our driver.
TEST(FatWrite, EverythingWrittenPassesFsckAndReadsBackThroughMtools) {
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  ASSERT_TRUE(kvtest::require_tool("mcopy"));
  for (bool fat16 : {false, true}) {
    SCOPED_TRACE(fat16 ? "FAT16" : "FAT12");
    kvtest::TempDir t;
    std::string img = t / "w.img";
    if (fat16)
      ASSERT_EQ(0, kvtest::run("mkfs.fat -F 16 -C '" + img + "' 20480 >/dev/null 2>&1"));
    else
      fattest::mformat(img, 1440);
    FatDrive d(DriveKind::Image);
    std::string why;
    ASSERT_EQ(0, d.open_image(img, false, why)) << why;
    std::map<std::string, std::string> want;
    // The sizes cover an empty file, a single byte, a full 512-byte sector and one byte over it,
    // and a file too big for a 16-bit size.
    for (size_t n : {0u, 1u, 512u, 513u, 2048u, 5000u, 70000u}) {
      std::string p = "\\F" + std::to_string(n) + ".BIN";
      want[p] = fattest::pattern(n, static_cast<uint32_t>(n));
      ASSERT_EQ(0, fattest::put_file(d, p, want[p])) << p;
    }
    ASSERT_EQ(0, d.make_dir("\\DIR"));
    ASSERT_EQ(0, d.make_dir("\\DIR\\INNER"));
    // Written in odd pieces, then patched in the middle, then extended past a gap.
    int fh = -1;
    ASSERT_EQ(0, d.create("\\DIR\\INNER\\PIECES.TXT", 0, true, fh));
    std::string all = fattest::pattern(9001, 7);
    // 9001 bytes make 11 pieces of 777 and a last one of 454. After the first, no piece starts on
    // a sector boundary, so writes have to join partly filled sectors.
    for (size_t at = 0; at < all.size(); at += 777) {
      size_t put = 0;
      size_t len = std::min<size_t>(777, all.size() - at);
      ASSERT_EQ(0, d.write(fh, all.data() + at, len, put));
      ASSERT_EQ(len, put);
    }
    uint64_t pos = 0;
    ASSERT_EQ(0, d.seek(fh, 1000, Whence::Set, pos));
    size_t put = 0;
    ASSERT_EQ(0, d.write(fh, "PATCH", 5, put));
    all.replace(1000, 5, "PATCH");
    ASSERT_EQ(0, d.seek(fh, 12000, Whence::Set, pos));
    ASSERT_EQ(0, d.write(fh, "END", 3, put));
    // The write at 12000 leaves a gap of 2999 bytes after the old end at 9001. The gap must read
    // as zeros, not as old disk contents, and the file ends at 12003.
    all.resize(12000, '\0');
    all += "END";
    ASSERT_EQ(0, d.close(fh));
    want["\\DIR\\INNER\\PIECES.TXT"] = all;
    // Truncate by a write of nothing.
    ASSERT_EQ(0, d.open("\\F70000.BIN", OpenMode::ReadWrite, fh));
    ASSERT_EQ(0, d.seek(fh, 3000, Whence::Set, pos));
    // A write of length 0 sets the end of the file to the current position, so 70000 bytes become
    // 3000.
    ASSERT_EQ(0, d.write(fh, "", 0, put));
    ASSERT_EQ(0, d.close(fh));
    want["\\F70000.BIN"].resize(3000);
    // Renames within a directory and across directories (a directory moves too).
    ASSERT_EQ(0, d.rename("\\F513.BIN", "\\RENAMED.BIN"));
    want["\\RENAMED.BIN"] = want["\\F513.BIN"];
    want.erase("\\F513.BIN");
    ASSERT_EQ(0, d.rename("\\F5000.BIN", "\\DIR\\MOVED.BIN"));
    want["\\DIR\\MOVED.BIN"] = want["\\F5000.BIN"];
    want.erase("\\F5000.BIN");
    ASSERT_EQ(0, d.make_dir("\\OTHER"));
    ASSERT_EQ(0, d.rename("\\DIR\\INNER", "\\OTHER\\INNER"));
    // Moving a directory takes its contents along, so the file inside changes its path in the map
    // but not its data.
    want["\\OTHER\\INNER\\PIECES.TXT"] = want["\\DIR\\INNER\\PIECES.TXT"];
    want.erase("\\DIR\\INNER\\PIECES.TXT");
    // A directory cannot go below itself: OTHER would hang under its own child INNER and could no
    // longer be reached from the root.
    EXPECT_EQ(kErrAccessDenied, d.rename("\\OTHER", "\\OTHER\\INNER\\LOOP"));
    ASSERT_EQ(0, d.remove("\\F1.BIN"));
    want.erase("\\F1.BIN");
    ASSERT_EQ(0, d.set_attr("\\F0.BIN", kAttrHidden | kAttrReadOnly));
    ASSERT_EQ(0, d.set_label("MINE"));
    // The tools below read the image file by its path, so the drive has to let go of it first.
    d.close_image();

    std::string report;
    EXPECT_TRUE(fattest::fsck_clean(img, &report)) << report;
    for (auto& [p, data] : want) {
      std::string m = p;
      for (char& c : m) if (c == '\\') c = '/';
      EXPECT_TRUE(fattest::mread(img, m) == data) << p;
    }
    std::string out;
    fattest::mtools("mattrib -i '" + img + "' ::F0.BIN", &out);
    EXPECT_NE(std::string::npos, out.find("  HR")) << out;
    fattest::mtools("mlabel -s -i '" + img + "' ::", &out);
    EXPECT_NE(std::string::npos, out.find("MINE")) << out;
    auto theirs = fattest::mdir_entries(img, "/OTHER/INNER");
    ASSERT_EQ(1u, theirs.size());
    EXPECT_EQ("PIECES.TXT", theirs[0].name);
  }
}

// Deletes the same file from two identical images, once with mdel and once with our driver, and
// compares the images byte for byte. The checks after that spell out what a delete keeps and what
// it clears.
TEST(FatWrite, DeleteLooksExactlyAsMdelLeavesIt) {
  ASSERT_TRUE(kvtest::require_tool("mdel"));
  kvtest::TempDir t;
  std::string a = t / "a.img", b = t / "b.img";
  fattest::mformat(a, 1440);
  kvtest::write_file(t / "f", fattest::pattern(3000, 9));
  kvtest::write_file(t / "g", fattest::pattern(700, 10));
  ASSERT_EQ(0, fattest::mtools("mcopy -i '" + a + "' '" + (t / "f") + "' ::FILE.DAT"));
  ASSERT_EQ(0, fattest::mtools("mcopy -i '" + a + "' '" + (t / "g") + "' ::KEEP.DAT"));
  // The copy is made before either delete, so any difference between the images afterwards comes
  // from the delete alone.
  ASSERT_EQ(0, kvtest::run("cp '" + a + "' '" + b + "'"));
  ASSERT_EQ(0, fattest::mtools("mdel -i '" + a + "' ::FILE.DAT"));
  {
    FatDrive d(DriveKind::Image);
    std::string why;
    ASSERT_EQ(0, d.open_image(b, false, why)) << why;
    ASSERT_EQ(0, d.remove("\\FILE.DAT"));
  }
  std::string ia = kvtest::read_file(a), ib = kvtest::read_file(b);
  ASSERT_EQ(ia.size(), ib.size());
  // The whole image is the same: 0xE5, first cluster and size kept, both FATs freed, data kept.
  EXPECT_TRUE(ia == ib);
  EXPECT_EQ('\xE5', ib[kRoot]);
  // FILE.DAT has the first root entry, with its first cluster at offset 26 and its size at 28. The
  // size field is 32 bits wide, but 3000 fits in the low 16 that le16 reads.
  EXPECT_EQ(2u, le16(ib, kRoot + 26));
  EXPECT_EQ(3000u, le16(ib, kRoot + 28));
  // 3000 bytes take six clusters of 512, numbered 2 to 7; KEEP.DAT starts behind them at 8.
  for (uint32_t c = 2; c < 8; ++c) {
    EXPECT_EQ(0u, fat12(ib, kFat1, c));
    EXPECT_EQ(0u, fat12(ib, kFat2, c));
  }
  EXPECT_TRUE(ib.substr(kData, 3000) == fattest::pattern(3000, 9));
}

// Checks that deleting a file or directory by its short name also marks its long-name entries,
// with mdel or mrd on a twin image as the model. The second loop does the same for renames, where
// a leftover long name would attach itself to the wrong entry.
TEST(FatWrite, ALongNameGoesWithItsDeletedEntryAsMtoolsLeavesIt) {
  ASSERT_TRUE(kvtest::require_tool("mdel"));
  struct Case {
    const char* long_name;
    bool dir;
  } cases[] = {{"Long File Name.txt", false}, {"Long Directory Name", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.long_name);
    kvtest::TempDir t;
    std::string a = t / "a.img", b = t / "b.img";
    fattest::mformat(a, 1440);
    kvtest::write_file(t / "f", fattest::pattern(3000, 9));
    if (k.dir) ASSERT_EQ(0, fattest::mtools("mmd -i '" + a + "' '::" + k.long_name + "'"));
    else ASSERT_EQ(0, fattest::mtools("mcopy -i '" + a + "' '" + (t / "f") + "' '::" + k.long_name + "'"));
    // A neighbour whose long name follows right behind: it stays whole.
    ASSERT_EQ(0, fattest::mtools("mcopy -i '" + a + "' '" + (t / "f") + "' '::Another Long Name.dat'"));
    ASSERT_EQ(0, kvtest::run("cp '" + a + "' '" + b + "'"));
    ASSERT_EQ(0, fattest::mtools(std::string(k.dir ? "mrd" : "mdel") + " -i '" + a + "' '::" + k.long_name + "'"));
    {
      FatDrive d(DriveKind::Image);
      std::string why;
      ASSERT_EQ(0, d.open_image(b, false, why)) << why;
      std::string alias;
      // The driver is addressed by the short name, so the alias is looked up by its LONG prefix.
      // The neighbour's short name begins with ANOTHE and cannot match.
      for (const auto& e : fattest::listing(d, "\\"))
        if (e.name.rfind("LONG", 0) == 0) alias = e.name;
      ASSERT_FALSE(alias.empty());
      ASSERT_EQ(0, k.dir ? d.remove_dir("\\" + alias) : d.remove("\\" + alias));
    }
    // Whole images are compared, so the long-name parts, the short entry and both FATs must all be
    // as mtools leaves them, and the neighbour untouched.
    EXPECT_TRUE(kvtest::read_file(a) == kvtest::read_file(b));
    // The next file takes the freed slots and the volume stays sound.
    {
      FatDrive d(DriveKind::Image);
      std::string why;
      ASSERT_EQ(0, d.open_image(b, false, why)) << why;
      ASSERT_EQ(0, fattest::put_file(d, "\\NEW.TXT", "new"));
    }
    std::string report;
    EXPECT_TRUE(fattest::fsck_clean(b, &report)) << report;
    std::string out;
    fattest::mtools("mdir -i '" + b + "' ::", &out);
    EXPECT_NE(out.find("Another Long Name.dat"), std::string::npos) << out;
    EXPECT_EQ(out.find(k.long_name), std::string::npos) << out;
  }
  // A rename in place or into another directory leaves no long name behind that would
  // stand for the new short name.
  for (bool into_dir : {false, true}) {
    SCOPED_TRACE(into_dir ? "moved" : "renamed");
    kvtest::TempDir t;
    std::string a = t / "a.img";
    fattest::mformat(a, 1440);
    kvtest::write_file(t / "f", "x");
    ASSERT_EQ(0, fattest::mtools("mcopy -i '" + a + "' '" + (t / "f") + "' '::Long File Name.txt'"));
    ASSERT_EQ(0, fattest::mtools("mmd -i '" + a + "' ::SUB"));
    {
      FatDrive d(DriveKind::Image);
      std::string why;
      ASSERT_EQ(0, d.open_image(a, false, why)) << why;
      ASSERT_EQ(0, d.rename("\\LONGFI~1.TXT", into_dir ? "\\SUB\\SHORT.TXT" : "\\SHORT.TXT"));
    }
    std::string report, out;
    EXPECT_TRUE(fattest::fsck_clean(a, &report)) << report;
    // The -/ option lists subdirectories too, so one search covers the rename in place and the
    // move into SUB.
    fattest::mtools("mdir -/ -i '" + a + "' ::", &out);
    EXPECT_EQ(out.find("Long File Name"), std::string::npos) << out;
    EXPECT_NE(out.find("SHORT"), std::string::npos) << out;
  }
}

// Each case prepares a volume, makes writes to some sectors fail, tries one operation and then
// checks three things: the call reports an error, the same drive agrees with the image about the
// entry, and fsck.fat finds nothing to repair.
TEST(FatWrite, AFailedFatOrDirectoryWriteLeavesTheVolumeAsItWas) {
  // 1.44 MB: FATs at sectors 1-18, root at 19-32, the first free cluster (2) at 33.
  enum Op { MakeDir, NewFile, Delete, RemoveDir, Move };
  struct Case {
    const char* what;
    Op op;
    const char* faults;
    bool listed_after;  // the entry the operation is about
  } cases[] = {
      {"mkdir, FATs fail", MakeDir, "sectors 1-18 write\n", false},
      {"mkdir, root fails", MakeDir, "sectors 19-32 write\n", false},
      {"mkdir, its cluster fails", MakeDir, "sector 33 write\n", false},
      {"mkdir, second FAT fails", MakeDir, "sectors 10-18 write\n", false},
      {"new file, FATs fail", NewFile, "sectors 1-18 write\n", true},  // empty, as created
      {"delete, root fails", Delete, "sectors 19-32 write\n", true},
      {"rmdir, root fails", RemoveDir, "sectors 19-32 write\n", true},
      {"delete, FATs fail", Delete, "sectors 1-18 write\n", true},
      {"rmdir, FATs fail", RemoveDir, "sectors 1-18 write\n", true},
      {"move into a directory, FATs fail", Move, "sectors 1-18 write\n", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    kvtest::TempDir t;
    std::string img = t / "v.img";
    fattest::mformat(img, 1440);
    {
      FatDrive d(DriveKind::Image);
      std::string why;
      ASSERT_EQ(0, d.open_image(img, false, why)) << why;
      if (k.op == Delete || k.op == Move) {
        ASSERT_EQ(0, fattest::put_file(d, "\\OLD.DAT", fattest::pattern(5000, 3)));
      }
      // A full directory cluster: the move must grow it.
      if (k.op == Move) {
        ASSERT_EQ(0, d.make_dir("\\FULL"));
        // 14 files together with "." and ".." make 16 entries of 32 bytes, exactly one 512-byte
        // cluster. The moved entry would be the 17th, so the rename has to allocate in the FAT,
        // where the writes fail.
        for (int i = 0; i < 14; ++i) ASSERT_EQ(0, fattest::put_file(d, "\\FULL\\F" + std::to_string(i), ""));
      }
      if (k.op == RemoveDir) {
        ASSERT_EQ(0, d.make_dir("\\OLDDIR"));
      }
    }
    // The fault file appears only after the first drive is gone, so the preparation runs without
    // faults and the drive opened next meets them.
    kvtest::write_file(img + ".faults", k.faults);
    {
      FatDrive d(DriveKind::Image);
      std::string why;
      ASSERT_EQ(0, d.open_image(img, false, why)) << why;
      switch (k.op) {
        case MakeDir: EXPECT_NE(0, d.make_dir("\\NEWDIR")); break;
        case NewFile: EXPECT_NE(0, fattest::put_file(d, "\\NEW.DAT", fattest::pattern(20000, 4))); break;
        case Delete: EXPECT_NE(0, d.remove("\\OLD.DAT")); break;
        case RemoveDir: EXPECT_NE(0, d.remove_dir("\\OLDDIR")); break;
        case Move: EXPECT_NE(0, d.rename("\\OLD.DAT", "\\FULL\\OLD.DAT")); break;
      }
      // The driver goes on from what the image holds.
      DirItem it;
      const char* path = k.op == MakeDir ? "\\NEWDIR" : k.op == NewFile ? "\\NEW.DAT"
                         : k.op == Delete ? "\\OLD.DAT" : k.op == Move ? "\\FULL\\OLD.DAT" : "\\OLDDIR";
      // Asked of the same drive that saw the failure, with the faults still in place: what it
      // remembers must not run ahead of what reached the disk.
      EXPECT_EQ(k.listed_after, d.stat(path, it) == 0);
      if (k.op == NewFile) {
        // Creating the entry in the root worked, but the FAT could not be written for the data, so
        // the file must not claim a size without clusters.
        EXPECT_EQ(0u, it.size);
      }
    }
    // The faults are taken away so that the drive opened below reads the volume as a normal one.
    std::remove((img + ".faults").c_str());
    std::string report;
    EXPECT_TRUE(fattest::fsck_clean(img, &report)) << report;
    if (k.op == Delete || k.op == Move) {
      FatDrive d(DriveKind::Image);
      std::string why, data;
      ASSERT_EQ(0, d.open_image(img, false, why)) << why;
      // The source of a failed delete or move must still be there under its old name with all its
      // 5000 bytes, which also needs its cluster chain intact.
      ASSERT_EQ(0, fattest::get_file(d, "\\OLD.DAT", data));
      EXPECT_TRUE(data == fattest::pattern(5000, 3));
    }
  }
}

// Follows which directory slot and which cluster the driver picks. Slots are taken from the front,
// while clusters are searched for from the last one allocated, so the order of the steps and the
// file sizes fix the numbers expected below.
TEST(FatWrite, SlotsAllocationAndTruncation) {
  Img v;
  FatDrive& d = v.d;
  ASSERT_EQ(0, fattest::put_file(d, "\\A", std::string(600, 'a')));  // clusters 2-3
  ASSERT_EQ(0, fattest::put_file(d, "\\B", std::string(100, 'b')));  // 4
  ASSERT_EQ(0, fattest::put_file(d, "\\C", std::string(100, 'c')));  // 5
  DirItem b_before;
  ASSERT_EQ(0, d.stat("\\B", b_before));
  ASSERT_EQ(0, d.remove("\\A"));
  ASSERT_EQ(0, d.remove("\\B"));
  // The first deleted slot is taken again; the clusters come after the last allocated one.
  ASSERT_EQ(0, fattest::put_file(d, "\\D", std::string(100, 'd')));
  DirItem it;
  ASSERT_EQ(0, d.stat("\\D", it));
  std::vector<DirItem> items;
  ASSERT_EQ(0, d.list("\\", items));
  ASSERT_EQ("D", items[0].name);  // A's slot, the first one
  // Clusters 2 to 4 are free by now, yet the search goes on after cluster 5, the last one given
  // out. This leaves the data of deleted files alone for longer.
  EXPECT_EQ(6u, it.first_cluster);
  // A media change starts the search at cluster 2 again.
  d.media_changed();
  ASSERT_EQ(0, fattest::put_file(d, "\\E", std::string(100, 'e')));
  EXPECT_EQ(2u, first_cluster_of(d, "\\E"));
  ASSERT_EQ(0, d.stat("\\E", it));
  // A's slot now belongs to D, so the first free one is B's. The id is the same although the file
  // and its cluster are others, so here it follows the slot.
  EXPECT_EQ(b_before.id, it.id);  // B's slot
  // Wrapping: the search runs to the end and starts again at 2.
  DiskFree df;
  ASSERT_EQ(0, d.disk_free(df));
  uint16_t free_before = df.free_clusters;
  // Truncating frees the chain in both FATs.
  ASSERT_EQ(0, fattest::put_file(d, "\\BIG", std::string(20 * 512, 'x')));
  ASSERT_EQ(0, d.disk_free(df));
  EXPECT_EQ(free_before - 20, df.free_clusters);
  std::vector<uint32_t> chain;
  {
    std::string before = v.bytes();
    // Follows the chain in a copy of the first FAT until an end mark, 0xFF8 or above. The limit of
    // 30 ends the loop if a broken chain runs in a circle; a sound one has 20 clusters.
    for (uint32_t c = first_cluster_of(d, "\\BIG"); c < 0xFF8 && chain.size() < 30;
         c = fat12(before, kFat1, c))
      chain.push_back(c);
  }
  ASSERT_EQ(20u, chain.size());
  int fh = -1;
  // With false, create empties an existing file and gives its clusters back, so the free count
  // returns to the value before BIG. With true, as at the end of this test, it refuses an existing
  // name.
  ASSERT_EQ(0, d.create("\\BIG", 0, false, fh));
  ASSERT_EQ(0, d.close(fh));
  ASSERT_EQ(0, d.disk_free(df));
  EXPECT_EQ(free_before, df.free_clusters);
  std::string img = v.bytes();
  for (uint32_t c : chain) {
    EXPECT_EQ(0u, fat12(img, kFat1, c));
    EXPECT_EQ(0u, fat12(img, kFat2, c));
  }
  // Each FAT is 9 sectors long, and the two copies must agree throughout, not just for the chain
  // that was freed.
  EXPECT_EQ(img.substr(kFat1, 9 * 512), img.substr(kFat2, 9 * 512));
  EXPECT_EQ(kErrFileExists, d.create("\\BIG", 0, true, fh));
}

// Grows a subdirectory into a cluster full of old data, then fills the fixed root directory to its
// last entry. The two limits differ: a subdirectory can gain clusters, the root cannot.
TEST(FatWrite, FullRootAndGrownDirectoryIsZeroFilled) {
  Img v;
  FatDrive& d = v.d;
  // Leave garbage in clusters 2.. and free them: the next directory cluster is one of them.
  ASSERT_EQ(0, fattest::put_file(d, "\\JUNK", std::string(8 * 512, '\x55')));
  ASSERT_EQ(0, d.remove("\\JUNK"));
  // Without this the search would go on after JUNK's clusters, and the directory would land on
  // unused ones where a missing zero fill would not show.
  d.media_changed();
  ASSERT_EQ(0, d.make_dir("\\S"));  // cluster 2
  for (int i = 0; i < 14; ++i) ASSERT_EQ(0, fattest::put_file(d, "\\S\\F" + std::to_string(i), ""));
  ASSERT_EQ(0, fattest::put_file(d, "\\S\\GROW", ""));  // the 17th entry: cluster 3
  ASSERT_EQ(0, fattest::put_file(d, "\\S\\GROW2", "x"));
  std::string img = v.bytes();
  // Cluster 2 now links to 3, so the directory has grown by one cluster.
  EXPECT_EQ(3u, fat12(img, kFat1, 2));
  std::string grown = img.substr(kData + 512, 512);
  EXPECT_EQ(0, std::memcmp(grown.data(), "GROW       ", 11));
  // GROW and GROW2 take the first 64 bytes. The other 448 must be zero, because a zero first byte
  // ends a directory, while leftover 0x55 bytes would be read as entries.
  EXPECT_EQ(std::string(512 - 64, '\0'), grown.substr(64));
  EXPECT_EQ(16u, fattest::listing(d, "\\S").size());
  // The root holds 224 entries; the 225th is refused.
  for (int i = 1; i < 224; ++i) ASSERT_EQ(0, fattest::put_file(d, "\\R" + std::to_string(i), "")) << i;
  int fh = -1;
  EXPECT_EQ(kErrAccessDenied, d.create("\\LAST", 0, false, fh));
  EXPECT_EQ(kErrAccessDenied, d.make_dir("\\LASTDIR"));
  d.close_image();
  std::string report;
  EXPECT_TRUE(fattest::fsck_clean(v.path, &report)) << report;
}

// Checks the errors for removing the wrong kind of thing, then that a successful rmdir frees the
// cluster in both FATs but leaves the bytes of the directory and its root entry for an undelete.
TEST(FatWrite, RmdirOnlyWhenEmptyAndKeepsTheContents) {
  Img v;
  FatDrive& d = v.d;
  ASSERT_EQ(0, d.make_dir("\\D"));
  ASSERT_EQ(0, fattest::put_file(d, "\\D\\F", "x"));
  EXPECT_EQ(kErrAccessDenied, d.remove_dir("\\D"));
  // remove is for files and remove_dir for directories; each refuses the other kind, with
  // different errors.
  EXPECT_EQ(kErrAccessDenied, d.remove("\\D"));
  EXPECT_EQ(kErrPathNotFound, d.remove_dir("\\D\\F"));
  ASSERT_EQ(0, d.remove("\\D\\F"));
  // The cluster number is taken while stat can still find the directory; the checks on the raw
  // image need it afterwards.
  uint32_t c = first_cluster_of(d, "\\D");
  ASSERT_EQ(0, d.remove_dir("\\D"));
  std::string img = v.bytes();
  EXPECT_EQ(0u, fat12(img, kFat1, c));
  EXPECT_EQ(0u, fat12(img, kFat2, c));
  size_t at = kData + (c - 2) * 512;
  EXPECT_EQ(0, std::memcmp(img.data() + at, ".          ", 11));
  EXPECT_EQ('\xE5', img[at + 64]);  // the deleted file's entry is still there
  EXPECT_EQ('\xE5', img[kRoot]);
  // The deleted root entry still names the first cluster, the only link left from the root to the
  // old contents.
  EXPECT_EQ(c, le16(img, kRoot + 26));
}

// Runs through the rules for attributes, times, read-only files, renames and identity on one
// labelled volume. Later steps build on earlier ones: A.TXT must be writable again before the
// renames, and its last contents show up in B.TXT.
TEST(FatWrite, ArchiveBitRenameRulesAndIdentity) {
  Img v(1440, "LBL");
  FatDrive& d = v.d;
  ASSERT_EQ(0, fattest::put_file(d, "\\A.TXT", "1"));
  uint8_t attr = 0;
  ASSERT_EQ(0, d.get_attr("\\A.TXT", attr));
  EXPECT_EQ(kAttrArchive, attr);
  // The archive bit is cleared so that the next checks can tell whether reading or writing sets it
  // again.
  ASSERT_EQ(0, d.set_attr("\\A.TXT", 0));
  int fh = -1;
  ASSERT_EQ(0, d.open("\\A.TXT", OpenMode::Read, fh));
  ASSERT_EQ(0, d.close(fh));
  ASSERT_EQ(0, d.get_attr("\\A.TXT", attr));
  EXPECT_EQ(0, attr);  // reading does not set it
  ASSERT_EQ(0, d.open("\\A.TXT", OpenMode::ReadWrite, fh));
  size_t put = 0;
  ASSERT_EQ(0, d.write(fh, "2", 1, put));
  // The time set through the handle must survive the close, although data was written through the
  // same handle before.
  ASSERT_EQ(0, d.set_time(fh, 0x1234, 0x2345));
  ASSERT_EQ(0, d.close(fh));
  DirItem it;
  ASSERT_EQ(0, d.stat("\\A.TXT", it));
  EXPECT_EQ(kAttrArchive, it.attr);
  EXPECT_EQ(0x1234, it.time);
  EXPECT_EQ(0x2345, it.date);
  // A read-only file cannot be opened for writing, deleted or truncated.
  ASSERT_EQ(0, d.set_attr("\\A.TXT", kAttrReadOnly));
  EXPECT_EQ(kErrAccessDenied, d.open("\\A.TXT", OpenMode::Write, fh));
  EXPECT_EQ(kErrAccessDenied, d.remove("\\A.TXT"));
  EXPECT_EQ(kErrAccessDenied, d.create("\\A.TXT", 0, false, fh));
  ASSERT_EQ(0, d.set_attr("\\A.TXT", 0));
  // Rename never replaces; replace does.
  ASSERT_EQ(0, fattest::put_file(d, "\\B.TXT", "bb"));
  EXPECT_EQ(kErrAccessDenied, d.rename("\\A.TXT", "\\B.TXT"));
  EXPECT_EQ(kErrFileNotFound, d.rename("\\NONE", "\\X"));
  EXPECT_EQ(kErrPathNotFound, d.rename("\\A.TXT", "\\NODIR\\X"));
  // replace puts A.TXT in the place of the existing B.TXT: the old "bb" is gone, B.TXT holds "2"
  // and the name A.TXT no longer exists.
  ASSERT_EQ(0, d.replace("\\A.TXT", "\\B.TXT"));
  std::string data;
  ASSERT_EQ(0, fattest::get_file(d, "\\B.TXT", data));
  EXPECT_EQ("2", data);
  EXPECT_EQ(kErrFileNotFound, d.stat("\\A.TXT", it));
  // Identity: "." is the directory itself, ".." its parent; the label sits in the root only.
  ASSERT_EQ(0, d.make_dir("\\P"));
  ASSERT_EQ(0, d.make_dir("\\P\\Q"));
  DirItem p, q, root;
  ASSERT_EQ(0, d.stat("\\P", p));
  ASSERT_EQ(0, d.stat("\\P\\Q", q));
  ASSERT_EQ(0, d.stat("\\", root));
  std::vector<DirItem> items;
  ASSERT_EQ(0, d.list("\\P\\Q", items));
  // The first two items are "." and "..", so their ids must equal those that stat gives for the
  // directory itself and for its parent. For a directory directly below the root, the parent id is
  // that of the root.
  EXPECT_EQ(q.id, items[0].id);
  EXPECT_EQ(p.id, items[1].id);
  ASSERT_EQ(0, d.list("\\P", items));
  EXPECT_EQ(root.id, items[1].id);
  EXPECT_NE(p.id, q.id);
  std::string lab;
  ASSERT_EQ(0, d.label(lab));
  EXPECT_EQ("LBL", lab);
  EXPECT_EQ(kErrFileNotFound, d.stat("\\LBL", it));  // the label is no file
  // A label entry inside a subdirectory (written by some other tool) is not listed.
  std::string img = v.bytes();
  uint32_t pc = p.first_cluster;
  std::string sec = img.substr(kData + (pc - 2) * 512, 512);
  // Offset 96 is the fourth entry, behind ".", ".." and Q. The 11 name characters are followed by
  // the attribute byte, where 0x08 marks a volume label.
  std::memcpy(&sec[96], "FAKELABEL  \x08", 12);
  ASSERT_EQ(0, d.write_sectors(33 + pc - 2, 1, sec.data()));
  auto l = fattest::listing(d, "\\P");
  ASSERT_EQ(1u, l.size());
  EXPECT_EQ("Q", l[0].name);
}

// Formats an image for each row of the table and has fsck.fat look at it twice: fresh, and again
// after our driver has put a file on it.
TEST(FatWrite, FormatImageMakesAVolumeFsckAndMtoolsAccept) {
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  for (int row = 0; row < 7; ++row) {
    kvtest::TempDir t;
    std::string img = t / "new.img", why;
    ASSERT_EQ(0, fat_format_image(img, row, row == 0 ? "Kestrel" : "", why)) << why;
    std::string report;
    EXPECT_TRUE(fattest::fsck_clean(img, &report)) << row << report;
    std::string out;
    fattest::mtools("minfo -i '" + img + "' ::", &out);
    EXPECT_NE(std::string::npos, out.find("sector size: 512 bytes")) << out;
    FatDrive d(DriveKind::Image);
    ASSERT_EQ(0, d.open_image(img, false, why)) << why;
    ASSERT_EQ(0, fattest::put_file(d, "\\HELLO.TXT", "hi"));
    std::string lab;
    ASSERT_EQ(0, d.label(lab));
    // The label given as "Kestrel" comes back in capitals; the rows formatted with an empty label
    // must report none.
    EXPECT_EQ(row == 0 ? "KESTREL" : "", lab);
    d.close_image();
    EXPECT_EQ("hi", fattest::mread(img, "/HELLO.TXT"));
    EXPECT_TRUE(fattest::fsck_clean(img, &report)) << row << report;
  }
}

// Fills a 160 KB volume to the last byte and goes on writing. A full disk shows as a success with
// a smaller count, not as an error, so callers have to look at `put`.
TEST(FatWrite, DiskFullGivesShortWritesAndAConsistentVolume) {
  Img v(160);
  FatDrive& d = v.d;
  DiskFree df;
  ASSERT_EQ(0, d.disk_free(df));
  const size_t capacity = static_cast<size_t>(df.free_clusters) * 512;
  int fh = -1;
  ASSERT_EQ(0, d.create("\\FILL", 0, false, fh));
  // Leaves 1000 bytes of room: 488 at the end of the last cluster in use and one free cluster of
  // 512. The next write has to use both.
  std::string data = fattest::pattern(capacity - 1000, 3);
  size_t put = 0;
  ASSERT_EQ(0, d.write(fh, data.data(), data.size(), put));
  ASSERT_EQ(data.size(), put);
  // 2000 more bytes: only what the last free clusters hold goes in.
  ASSERT_EQ(0, d.write(fh, data.data(), 2000, put));
  EXPECT_EQ(1000u, put);
  // Past the end with nothing left: nothing written, the size stays what the chain holds.
  uint64_t pos = 0;
  ASSERT_EQ(0, d.seek(fh, 50000, Whence::End, pos));
  // At a position past the end, a write needs clusters for the gap too. None is left, so the size
  // must not grow to that position.
  ASSERT_EQ(0, d.write(fh, "x", 1, put));
  EXPECT_EQ(0u, put);
  ASSERT_EQ(0, d.close(fh));
  DirItem it;
  ASSERT_EQ(0, d.stat("\\FILL", it));
  EXPECT_EQ(capacity, it.size);
  // Unlike an empty file, a directory needs a cluster from the start for its "." and ".." entries.
  EXPECT_EQ(kErrAccessDenied, d.make_dir("\\NOROOM"));
  int fh2 = -1;
  ASSERT_EQ(0, d.create("\\EMPTY", 0, false, fh2));  // an empty file needs no cluster
  EXPECT_EQ(0, d.write(fh2, "y", 1, put));
  EXPECT_EQ(0u, put);
  ASSERT_EQ(0, d.close(fh2));
  d.close_image();
  std::string report;
  EXPECT_TRUE(fattest::fsck_clean(v.path, &report)) << report;
  EXPECT_EQ(capacity, fattest::mread(v.path, "/FILL").size());
}

// Lays out files so that the search for free clusters reaches the end of the volume and must begin
// again at the front. With 313 clusters numbered from 2, the last one is 314.
TEST(FatWrite, NextFitWrapsToTheStartOfTheVolume) {
  Img v(160);
  FatDrive& d = v.d;
  DiskFree df;
  ASSERT_EQ(0, d.disk_free(df));
  ASSERT_EQ(313, df.total_clusters);
  ASSERT_EQ(0, fattest::put_file(d, "\\A", "a"));                          // cluster 2
  ASSERT_EQ(0, fattest::put_file(d, "\\B", std::string(300 * 512, 'b')));  // 3..302
  ASSERT_EQ(0, fattest::put_file(d, "\\C", "c"));                          // 303
  ASSERT_EQ(0, d.remove("\\A"));
  ASSERT_EQ(0, fattest::put_file(d, "\\D", std::string(11 * 512, 'd')));   // 304..314
  EXPECT_EQ(304u, first_cluster_of(d, "\\D"));
  ASSERT_EQ(0, d.remove("\\C"));
  // Past the last cluster the search starts again at 2, before the freed 303.
  ASSERT_EQ(0, fattest::put_file(d, "\\E", std::string(2 * 512, 'e')));
  EXPECT_EQ(2u, first_cluster_of(d, "\\E"));
  ASSERT_EQ(0, d.disk_free(df));
  EXPECT_EQ(0, df.free_clusters);
  d.close_image();
  std::string report;
  EXPECT_TRUE(fattest::fsck_clean(v.path, &report)) << report;
  // Reading E back through mtools shows that the chain from 2 to 303 is linked properly.
  EXPECT_EQ(std::string(1024, 'e'), fattest::mread(v.path, "/E"));
}
