// Purge and the bad-cluster scan on floppy images: free clusters and the sectors past the
// last cluster become zeros while every used cluster keeps its bytes; unreadable clusters
// are found, and a free one is marked bad.
#include "disk_tools_fixture.h"
#include "platform/dos/fat_drives.h"
#include "platform/headless/headless_backend.h"

namespace {

const std::string kMtools = "MTOOLS_SKIP_CHECK=1 ";

class PurgeAndScan : public dttest::DiskToolsMachine {
 protected:
  void extra_drives() override {
    // E: 4 sectors a cluster and a few sectors past the last cluster, three files of which
    // the middle one is deleted, a recovery journal, and 0xAA wherever no file lies.
    ASSERT_EQ(0, kvtest::run("mkfs.fat -F 12 -s 4 -C '" + e() + "' 1443 >/dev/null 2>&1"));
    {
      std::string img = kvtest::read_file(e());
      const dttest::Image probe(e());
      const size_t from = size_t(probe.first_data()) * probe.bps();
      std::fill(img.begin() + long(from), img.end(), char(0xAA));
      kvtest::write_file(e(), img);
    }
    for (const char* n : {"a", "b", "c"}) kvtest::write_file(dir / n, std::string(5000, *n));
    kvtest::write_file(dir / "UNDELETE.KVU", std::string(3000, 'j'));
    ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + e() + "' '" + (dir / "a") + "' '" + (dir / "b") + "' '" +
                             (dir / "c") + "' '" + (dir / "UNDELETE.KVU") + "' :: && " + kMtools + "mdel -i '" +
                             e() + "' ::B"));
    // F: a 1.44 MB floppy with a file in clusters 2..5; sector 35 (cluster 4, used) and
    // sector 131 (cluster 100, free) cannot be read.
    std::string why;
    ASSERT_EQ(0, kv::dos::fat_format_image(f(), 0, "", why)) << why;
    kvtest::write_file(dir / "two", std::string(2048, 't'));
    ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + f() + "' '" + (dir / "two") + "' ::"));
    kvtest::write_file(f() + ".faults", "sector 35 read\nsector 131 read\n");
    add_drive_line("E=image:" + e());
    add_drive_line("F=image:" + f());
  }
  std::string e() const { return dir / "e.img"; }
  std::string f() const { return dir / "f.img"; }
};

TEST_F(PurgeAndScan, PurgeZerosTheFreeClustersAndTheEndAndKeepsEveryUsedByte) {
  const dttest::Image before(e());
  const unsigned end_of_clusters = before.first_data() + before.clusters() * before.spc();
  ASSERT_LT(end_of_clusters, before.total()) << "the fixture needs sectors past the last cluster";
  unsigned journal_cluster = 0;
  for (unsigned i = 0; i < before.root_entries(); ++i)
    if (before.root_entry(i).substr(0, 11) == "UNDELETEKVU") journal_cluster = before.u16(size_t(before.root_sector()) * before.bps() + i * 32 + 26);
  ASSERT_GE(journal_cluster, 2u);

  script(choose('E') + "dialog DISKCLEAN2\n  press 1\n");
  kv::dispatch_command(9059);

  const dttest::Image after(e());
  unsigned free_count = 0;
  for (unsigned c = 2; c < after.clusters() + 2; ++c) {
    if (after.fat(c) == 0) {
      ++free_count;
      EXPECT_EQ(std::string(after.spc() * 512, '\0'), after.cluster(c)) << "free cluster " << c;
    } else {
      EXPECT_EQ(before.cluster(c), after.cluster(c)) << "used cluster " << c;
    }
  }
  EXPECT_GT(free_count, 100u);
  const std::string tail = after.bytes.substr(size_t(end_of_clusters) * 512, size_t(after.total() - end_of_clusters) * 512);
  EXPECT_EQ(size_t(after.total() - end_of_clusters) * 512, tail.size());
  EXPECT_EQ(std::string::npos, tail.find_first_not_of('\0')) << "first byte left at " << tail.find_first_not_of('\0')
                                                            << " of " << tail.size();
  // The journal went first: nothing is left to "restore" from zeros.
  EXPECT_EQ(0u, after.fat(journal_cluster));
  std::string out;
  kvtest::run(kMtools + "mdir -i '" + e() + "' :: 2>&1", &out);
  EXPECT_EQ(std::string::npos, out.find("UNDELETE")) << out;
  ASSERT_EQ(0, kvtest::run(kMtools + "mtype -i '" + e() + "' ::A", &out));
  EXPECT_EQ(std::string(5000, 'a'), out);
  expect_fsck_clean(e());
}

TEST_F(PurgeAndScan, PurgeStopsAtAnnulerAndNotAnsweringOkChangesNothing) {
  const std::string untouched = kvtest::read_file(e());
  script(choose('E') + "dialog DISKCLEAN2\n  press 2\n");
  kv::dispatch_command(9059);
  EXPECT_EQ(untouched, kvtest::read_file(e()));

  // Annuler in the purge window after its first cluster: the run stops there.
  script(choose('E') + "dialog DISKCLEAN2\n  press 1\ndialog DISKCLEAN\n  press 2\n");
  kv::dispatch_command(9059);
  const dttest::Image after(e());
  unsigned zeroed = 0;
  for (unsigned c = 2; c < after.clusters() + 2; ++c)
    if (after.fat(c) == 0 && after.cluster(c) == std::string(after.spc() * 512, '\0')) ++zeroed;
  EXPECT_GE(zeroed, 1u);
  EXPECT_LE(zeroed, 16u);
  // Cancelled: the sectors past the last cluster are left as they were.
  EXPECT_EQ(std::string(512, char(0xAA)), after.bytes.substr(size_t(after.total() - 1) * 512, 512));
  expect_fsck_clean(e());
}

TEST_F(PurgeAndScan, ScanFindsTheUnreadableClustersAndMarksTheFreeOneBad) {
  script(choose('F') + "dialog DISKBAD2\n  press 1\ndialog DISKBAD3\n  press 1\ndialog INFOBOX\n  press 1\n");
  kv::dispatch_command(9072);
  const std::string t = transcript();
  EXPECT_NE(std::string::npos, t.find("600: #4 Les clusters défectueux")) << t;
  EXPECT_NE(std::string::npos, t.find("600: #100 Le cluster défectueux")) << t;
  EXPECT_NE(std::string::npos, t.find("Le support a été complètement examiné une fois")) << t;
  const dttest::Image img(f());
  EXPECT_EQ(0xFF7u, img.fat(100));
  EXPECT_NE(0xFF7u, img.fat(4));  // a cluster of a file is only reported
  expect_fsck_clean(f());

  // A disk without faults: the other closing text.
  script(choose('E') + "dialog INFOBOX\n  press 1\n");
  kv::dispatch_command(9072);
  EXPECT_NE(std::string::npos, transcript().find("Aucun cluster défectueux n'a été trouvé")) << transcript();
}

}  // namespace
