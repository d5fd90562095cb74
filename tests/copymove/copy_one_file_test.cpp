// Copying one file: dates and attributes, the buffer edges, the in-kernel pieces, cancel,
// and failures on FAT images (a full image, a write-protected one, a bad sector met
// mid-file): the source stays, no partial target is left, an existing target is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copymove/copymove_support.h"
#include "fileops/copy_dialogs.h"
#include "fileops/byte_compare.h"
#include "fileops/copy_one_file.h"

using namespace kv;
using namespace kv::dos;

namespace {

// DOS packs a time as hours << 11, minutes << 5 and seconds halved, so this is 09:15:14. The even
// second survives the two-second steps of the format.
constexpr uint16_t kOldTime = (9 << 11) | (15 << 5) | 7;
constexpr uint16_t kOldDate = (3 << 9) | (2 << 5) | 28;  // 28 Feb 1983

// Each test gets a fresh set of drives: C: is a host folder, and the other letters are floppy
// images, three of them with a fault file beside the image. The usual path is to put files on C:,
// build a job from the source as it stands, run copy_one_file, check through the DOS calls, then
// unmount the images and check them again with mtools and fsck.fat.
class CopyOne : public kvtest::MachineFixture {
 protected:
  // Makes every image and fault file first, then returns the lines that name them, so the files
  // exist by the time the drives are set up from that text.
  std::string drive_lines() override {
    cmtest::make_image(tmp / "d.img", 1440);
    cmtest::make_image(tmp / "small.img", 160);
    cmtest::make_image(tmp / "wp.img", 360);
    kvtest::write_file(tmp / "wp.img.faults", "wp\n");
    cmtest::make_image(tmp / "bad.img", 1440);
    // A damaged stretch well inside the data area of a 1.44 MB floppy.
    kvtest::write_file(tmp / "bad.img.faults", "sectors 200-260 write status=04\n");
    // BIG.BIN (100,000 bytes, sectors 33-228) with a sector that cannot be read.
    cmtest::make_image(tmp / "rd.img", 1440);
    // 100,000 bytes fill 196 sectors of 512. Starting at sector 33, the bad sector 114 lies 81
    // sectors in, so the first 41,472 bytes can still be read.
    kvtest::write_file(tmp / "big.bin", cmtest::pattern(100000, 4));
    std::string out;
    EXPECT_EQ(kvtest::run("MTOOLS_SKIP_CHECK=1 mcopy -i " + cmtest::quoted(tmp / "rd.img") + " " +
                              cmtest::quoted(tmp / "big.bin") + " ::/BIG.BIN 2>&1", &out), 0) << out;
    kvtest::write_file(tmp / "rd.img.faults", "sector 114 read\n");
    return "C=dir:c\nD=image:d.img\nF=image:small.img\nG=image:wp.img\nH=image:bad.img\n"
           "R=image:rd.img\n";
  }
  // The time, date and attributes are those of the source at this moment, so a test has to stamp
  // the file and set its attributes before calling this. The source must exist, or look() records
  // a failure. Options, overwrite, single and poll_cancel keep the defaults of CopyFileJob.
  CopyFileJob job(const std::string& from, const std::string& to) {
    CopyFileJob j;
    j.source = from;
    j.target = to;
    FindRecord r = cmtest::look(from.c_str());
    j.time = r.time;
    j.date = r.date;
    j.attr = r.attr;
    return j;
  }
  // Opens the file for writing, so it has to run before the file is made read-only. A failed
  // ASSERT here leaves only this helper; the calling test goes on.
  void stamp(const char* path) {
    int h = fs_open_rw(path);
    ASSERT_NE(h, -1);
    ASSERT_EQ(fs_set_file_time(h, kOldTime, kOldDate), 0);
    ASSERT_EQ(fs_close(h), 0);
  }
  // Called before mtools or fsck.fat look at an image, so that they examine it after the machine
  // has let it go. Checks through the DOS calls on these letters have to come earlier; C: stays
  // mounted.
  void release_images() {
    for (char l : {'D', 'F', 'G', 'H', 'R'}) machine->unmount(l);
  }
};

TEST_F(CopyOne, SizesAroundTheBufferWithDatesAndAttributesToHostAndImage) {
  // Empty, tiny, one byte either side of the copy buffer, several buffers with a short tail, and
  // just over one in-kernel piece: the places where a loop can lose or repeat bytes.
  const size_t sizes[] = {0, 1, 30720, kCopyBufferSize - 1, kCopyBufferSize, kCopyBufferSize + 1,
                          3 * kCopyBufferSize + 17, kCopyPiece + 5};
  int i = 0;
  mkdir(host("OUT").c_str(), 0755);
  for (size_t n : sizes) {
    std::string name = "F" + std::to_string(i++) + ".BIN";
    // Seeding with the size gives files of different lengths different contents, so data left over
    // from an earlier copy would not pass as the right bytes.
    put(name, cmtest::pattern(n, static_cast<unsigned>(n)));
    std::string src = "C:\\" + name;
    stamp(src.c_str());
    ASSERT_EQ(fs_set_attributes(src.c_str(), kAttrReadOnly | kAttrHidden), 0);
    std::vector<std::string> targets = {"C:\\OUT\\" + name};
    if (n < 1000000) targets.push_back("D:\\" + name);  // the last one does not fit a floppy
    for (const std::string& dst : targets) {
      CopyFileJob j = job(src, dst);
      CopyFileResult res;
      ASSERT_EQ(copy_one_file(j, res), 0) << dst;
      EXPECT_TRUE(res.created);
      FindRecord r = cmtest::look(dst.c_str());
      EXPECT_EQ(size_t{r.size}, n) << dst;
      EXPECT_EQ(uint16_t{r.time}, kOldTime) << dst;
      EXPECT_EQ(uint16_t{r.date}, kOldDate) << dst;
      EXPECT_EQ(r.attr, kAttrReadOnly | kAttrHidden) << dst;
      EXPECT_EQ(res.target_attr, kAttrReadOnly | kAttrHidden);
    }
    EXPECT_EQ(kvtest::read_file(host("OUT/" + name)), kvtest::read_file(host(name))) << n;
  }
  release_images();
  // Stops one short of the last size, which went only to the host: with eight sizes it reads F0 to
  // F6. This has to agree with the size limit that chose the floppy targets above, so a new large
  // size belongs at the end of the list.
  for (size_t k = 0; k + 1 < sizeof sizes / sizeof sizes[0]; ++k) {
    std::string name = "F" + std::to_string(k) + ".BIN";
    EXPECT_EQ(cmtest::mtype(tmp / "d.img", "/" + name), kvtest::read_file(host(name))) << name;
  }
  cmtest::fsck_clean(tmp / "d.img");
}

// A.TXT shows the source bit being cleared, B.TXT that single-entry mode ignores the option to set
// the target bit, and B2.TXT that the same option works outside that mode.
TEST_F(CopyOne, ArchiveOptionsOnlyOutsideSingleEntryMode) {
  put("A.TXT", "a");
  ASSERT_EQ(fs_set_attributes("C:\\A.TXT", kAttrArchive), 0);
  CopyFileJob j = job("C:\\A.TXT", "D:\\A.TXT");
  j.options = kCopyClearSourceArchive;
  CopyFileResult res;
  ASSERT_EQ(copy_one_file(j, res), 0);
  EXPECT_EQ(cmtest::look("C:\\A.TXT").attr & kAttrArchive, 0);
  // The target keeps the archive bit although the source has just lost it: the job took the
  // attributes before the copy began.
  EXPECT_EQ(cmtest::look("D:\\A.TXT").attr, kAttrArchive);
  EXPECT_EQ(res.source_attr, 0);

  put("B.TXT", "b");
  ASSERT_EQ(fs_set_attributes("C:\\B.TXT", 0), 0);
  j = job("C:\\B.TXT", "D:\\B.TXT");
  j.options = kCopySetTargetArchive | kCopyClearSourceArchive;
  j.single = true;
  ASSERT_EQ(copy_one_file(j, res), 0);
  EXPECT_EQ(cmtest::look("D:\\B.TXT").attr, 0);
  // A second name is needed because B.TXT now exists on D: and this job does not allow
  // overwriting.
  j = job("C:\\B.TXT", "D:\\B2.TXT");
  j.options = kCopySetTargetArchive;
  ASSERT_EQ(copy_one_file(j, res), 0);
  EXPECT_EQ(cmtest::look("D:\\B2.TXT").attr, kAttrArchive);
}

// Runs the same job twice with only overwrite changed. The first run must leave the old contents
// alone; the second must get past the read-only attribute. Neither counts as created, because the
// name was already there.
TEST_F(CopyOne, ReplacingAReadOnlyTargetKeepsItUntilTheNewContentsAreComplete) {
  put("NEW.TXT", "new contents");
  put("OLD.TXT", "old contents");
  ASSERT_EQ(fs_set_attributes("C:\\OLD.TXT", kAttrReadOnly), 0);
  CopyFileJob j = job("C:\\NEW.TXT", "C:\\OLD.TXT");
  CopyFileResult res;
  // Without overwrite an existing name is never truncated: the caller hears it exists.
  EXPECT_EQ(copy_one_file(j, res), kCopyTargetExists);
  EXPECT_FALSE(res.created);
  EXPECT_EQ(kvtest::read_file(host("OLD.TXT")), "old contents");
  j.overwrite = true;
  ASSERT_EQ(copy_one_file(j, res), 0);
  EXPECT_FALSE(res.created);
  EXPECT_EQ(kvtest::read_file(host("OLD.TXT")), "new contents");
  EXPECT_EQ(cmtest::leftovers("C:\\"), 0);
}

TEST_F(CopyOne, AReplacedFileTakesTheSourceAttributesOnHostAndImage) {
  // The write bits come from the source's read-only; the target's other permission bits stay.
  struct Case {
    uint8_t source, target;
  } cases[] = {{kAttrReadOnly | kAttrArchive, kAttrArchive},
               {kAttrReadOnly, kAttrReadOnly | kAttrHidden},
               {kAttrArchive, kAttrReadOnly},
               {kAttrSystem, 0}};
  int i = 0;
  for (const Case& c : cases) {
    std::string name = "R" + std::to_string(i++) + ".TXT";
    put("SRC.TXT", "new " + name);
    ASSERT_EQ(fs_set_attributes("C:\\SRC.TXT", c.source), 0);
    for (const std::string& dst : {"C:\\" + name, "D:\\" + name}) {
      if (dst[0] == 'C') {
        put(name, "old");
        // Gives the host file known permission bits before its DOS attributes are set, so the mode
        // left after the copy can be worked out exactly.
        ASSERT_EQ(chmod(host(name).c_str(), 0640), 0);
      } else {
        int h = fs_create_new(dst.c_str());
        ASSERT_NE(h, -1);
        ASSERT_EQ(fs_close(h), 0);
      }
      ASSERT_EQ(fs_set_attributes(dst.c_str(), c.target), 0);
      CopyFileJob j = job("C:\\SRC.TXT", dst);
      j.overwrite = true;
      CopyFileResult res;
      ASSERT_EQ(copy_one_file(j, res), 0) << dst;
      EXPECT_EQ(cmtest::look(dst.c_str()).attr, c.source) << dst;
      EXPECT_EQ(res.target_attr, c.source) << dst;
    }
    struct stat st {};
    ASSERT_EQ(stat(host(name).c_str(), &st), 0);
    // 0640 without its write bits is 0440. A writable source must give 0640 even where the old
    // target was read-only: the owner's write bit comes back, and the group gains none.
    mode_t want = (c.source & kAttrReadOnly) ? 0440 : 0640;
    EXPECT_EQ(st.st_mode & 07777, want) << name;
    // The next round writes SRC.TXT again through the host, which a file left read-only by this
    // case could refuse.
    ASSERT_EQ(fs_set_attributes("C:\\SRC.TXT", 0), 0);
  }
  EXPECT_EQ(cmtest::leftovers("C:\\"), 0);
  release_images();
  cmtest::fsck_clean(tmp / "d.img");
}

TEST_F(CopyOne, CancelBetweenPiecesLeavesNoTarget) {
  // Host to host moves pieces of kCopyPiece in the kernel, an image takes the buffer's
  // pieces: both poll between pieces.
  put("BIG.BIN", cmtest::pattern(2 * kCopyPiece + 100, 3));
  put("OLD.BIN", "old");
  // Static, so that the lambdas below can count in it without capturing anything. It is set back
  // to zero before each run.
  static int polls;
  for (const char* dst : {"C:\\NEW.BIN", "D:\\NEW.BIN", "C:\\OLD.BIN"}) {
    polls = 0;
    CopyFileJob j = job("C:\\BIG.BIN", dst);
    j.overwrite = std::string(dst) == "C:\\OLD.BIN";
    j.poll_cancel = [] { return ++polls == 2 ? 1 : 0; };
    CopyFileResult res;
    EXPECT_EQ(copy_one_file(j, res), 3670) << dst;
    EXPECT_EQ(polls, 2);
    if (j.overwrite) {
      EXPECT_TRUE(res.existing_kept);
    } else {
      // Both flags are set: the file was really made and then taken away again, which differs from
      // never having been created.
      EXPECT_TRUE(res.created);
      EXPECT_TRUE(res.removed);
      EXPECT_NE(fs_exists(dst), 0) << dst;
    }
  }
  EXPECT_EQ(kvtest::read_file(host("OLD.BIN")), "old");
  // In single-entry mode nothing polls.
  polls = 0;
  CopyFileJob j = job("C:\\BIG.BIN", "C:\\ONE.BIN");
  j.single = true;
  // This callback would cancel on its very first call, so a finished copy and a count of zero both
  // show that it was not used.
  j.poll_cancel = [] { return ++polls ? 1 : 0; };
  CopyFileResult res;
  EXPECT_EQ(copy_one_file(j, res), 0);
  EXPECT_EQ(polls, 0);
  EXPECT_EQ(cmtest::leftovers("C:\\"), 0);
  release_images();
  EXPECT_EQ(cmtest::mdir(tmp / "d.img", "/").find("NEW"), std::string::npos);
  cmtest::fsck_clean(tmp / "d.img");
}

TEST_F(CopyOne, FailuresOnImagesKeepTheSourceAndLeaveNoPartialTarget) {
  // Bigger than a 160 KB floppy, and long enough to reach the damaged sectors of H:.
  std::string big = cmtest::pattern(400000, 9);
  // 400,000 bytes need 782 sectors. A 160 KB disk holds only 163,840 bytes, and on H: a file
  // starting at sector 33 would run to sector 814, straight through the damaged 200-260.
  put("BIG.BIN", big);
  put("SMALL.TXT", "fits");
  // An existing target on the small image that a failing replace must keep.
  {
    CopyFileJob j = job("C:\\SMALL.TXT", "F:\\KEEP.TXT");
    CopyFileResult res;
    ASSERT_EQ(copy_one_file(j, res), 0);
  }
  struct Case { const char* dst; bool overwrite; int expect; };
  const Case cases[] = {
      {"F:\\BIG.BIN", false, 2023},   // the image fills up
      {"F:\\KEEP.TXT", true, 2023},   // ... while replacing: the old file stays
      {"G:\\BIG.BIN", false, 2022},   // write-protected: nothing can be created
      {"H:\\BIG.BIN", false, 2023},   // a sector that cannot be written, mid-file
  };
  for (const Case& c : cases) {
    CopyFileJob j = job("C:\\BIG.BIN", c.dst);
    j.overwrite = c.overwrite;
    CopyFileResult res;
    EXPECT_EQ(copy_one_file(j, res), c.expect) << c.dst;
    if (c.overwrite) {
      EXPECT_TRUE(res.existing_kept);
    } else {
      EXPECT_NE(fs_exists(c.dst), 0) << c.dst << ": partial target left";
      // On the write-protected image the create itself fails, so there may be nothing to remove;
      // removal is only required where a target was made.
      if (res.created) {
        EXPECT_TRUE(res.removed) << c.dst;
      }
    }
  }
  EXPECT_EQ(kvtest::read_file(host("BIG.BIN")), big);
  release_images();
  EXPECT_EQ(cmtest::mtype(tmp / "small.img", "/KEEP.TXT"), "fits");
  std::string f = cmtest::mdir(tmp / "small.img", "/");
  // Neither the refused name nor a temporary KV_ name may remain in the directory, also where the
  // DOS view of the drive no longer shows it.
  EXPECT_EQ(f.find("BIG"), std::string::npos) << f;
  EXPECT_EQ(f.find("KV_"), std::string::npos) << f;
  EXPECT_EQ(cmtest::mdir(tmp / "bad.img", "/").find("BIG"), std::string::npos);
  for (const char* img : {"small.img", "bad.img", "wp.img"}) cmtest::fsck_clean(tmp / img);
}

TEST_F(CopyOne, EveryWholeFileReaderFailsOnASourceItCannotReadToTheEnd) {
  // The same bytes on the host, so that only the bad sector can make a difference.
  put("SAME.BIN", cmtest::pattern(100000, 4));
  CopyFileJob j = job("R:\\BIG.BIN", "C:\\ONE.BIN");
  CopyFileResult res;
  EXPECT_EQ(copy_one_file(j, res), 2018);
  EXPECT_TRUE(res.removed);
  EXPECT_NE(fs_copy_file(false, "R:\\BIG.BIN", "C:\\TWO.BIN", nullptr), 0);
  EXPECT_EQ(byte_compare("R:\\BIG.BIN", "C:\\SAME.BIN", true), 2018);
  // With the operands swapped the code changes: 2018 stands for a first file that cannot be read,
  // 2033 for the second.
  EXPECT_EQ(byte_compare("C:\\SAME.BIN", "R:\\BIG.BIN", true), 2033);
  EXPECT_FALSE(host_exists("ONE.BIN"));
  EXPECT_FALSE(host_exists("TWO.BIN"));
  EXPECT_EQ(cmtest::leftovers("C:\\"), 0);
}

}  // namespace
