// The copy primitive and the line reader on real host folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dos/machine_fixture.h"
#include "support/sparse_files.h"
#include "services/fs.h"
#include "services/messages.h"

using namespace kv;
using namespace kv::dos;

namespace {

// Checks fs_copy_file and read_line against real host folders reached as drive C. A test puts
// files on the host side, calls the services with DOS paths, then compares the host files and the
// found directory entries. Failures show as a result of 1 plus a number in pending_message, so
// SetUp clears that number with show_note(0) and a test clears it again before expecting another
// message. SizeLimit makes writes fail partway, and leftovers tells whether a copy left its
// temporary file behind.
class FsCopy : public kvtest::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    show_note(0);
  }
  FindRecord look(const char* path) {
    FindRecord r{};
    EXPECT_EQ(fs_find_first(path, 0x37, &r), 0) << path;
    return r;
  }
  // Needs a handle open for writing, so the tests stamp a file before they make it read-only. A
  // failed ASSERT here leaves the helper, not the test that called it.
  void stamp(const char* path, uint16_t time, uint16_t date) {
    int h = fs_open_rw(path);
    ASSERT_NE(h, -1) << path;
    ASSERT_EQ(fs_set_file_time(h, time, date), 0);
    ASSERT_EQ(fs_close(h), 0);
  }
  // Entries of C:\ whose name starts with KV_ (temporary files left behind).
  int leftovers() {
    FindRecord r{};
    int n = 0;
    for (int k = fs_find_first("C:\\KV_*.*", 0x37, &r); k == 0; k = fs_find_next(&r)) ++n;
    return n;
  }
};

// A file size limit for this process: writes past it fail (EFBIG) instead of the disk
// filling up, the way a full disk ends a DOS write short.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    // The default action of SIGXFSZ ends the process; with the signal ignored, the write returns
    // an error that the copy can report.
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit r = old_;
    // The hard limit stays as it was, so the destructor can raise the soft one again without
    // privileges.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~SizeLimit() {
    // The limit goes back before the handler: in the other order a write in between could still
    // kill the process.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit old_ {};
  sighandler_t old_handler_;
};

TEST_F(FsCopy, EmptyFileTakesTheSourceDateTimeAndAttributes) {
  put("EMPTY.TXT", "");
  // Packed DOS form: hour 8, minute 30 and 5 two-second units give 08:30:10; the year field 10
  // counts from 1980, then month 3 and day 4.
  const uint16_t t = (8 << 11) | (30 << 5) | 5, d = (10 << 9) | (3 << 5) | 4;
  stamp("C:\\EMPTY.TXT", t, d);
  ASSERT_EQ(fs_set_attributes("C:\\EMPTY.TXT", kAttrReadOnly | kAttrArchive), 0);
  // Starts at a value that is not the answer, so the 0 checked below must have been stored by the
  // copy.
  uint64_t size = 99;
  ASSERT_EQ(fs_copy_file(false, "C:\\EMPTY.TXT", "C:\\COPY.TXT", &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(kvtest::read_file(host("COPY.TXT")), "");
  FindRecord c = look("C:\\COPY.TXT");
  EXPECT_EQ(c.time, t);
  EXPECT_EQ(c.date, d);
  EXPECT_EQ(c.attr, kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(leftovers(), 0);
}

TEST_F(FsCopy, ContentsAcrossSeveralBuffers) {
  std::string data;
  // i * 7 alone repeats every 256 bytes; i >> 9 adds one every 512, so neighbouring 512-byte
  // blocks differ and a misplaced one shows. The 17 extra bytes make the last read a short one.
  for (int i = 0; i < kCopyBufferSize * 3 + 17; ++i) data += static_cast<char>(i * 7 + (i >> 9));
  put("SRC.BIN", data);
  mkdir(host("OUT").c_str(), 0755);
  uint64_t size = 0;
  ASSERT_EQ(fs_copy_file(false, "C:\\SRC.BIN", "C:\\OUT\\DST.BIN", &size), 0);
  EXPECT_EQ(size, data.size());
  EXPECT_EQ(kvtest::read_file(host("OUT/DST.BIN")), data);
  // Exactly one buffer: the loop ends on the empty read that follows.
  put("ONE.BIN", data.substr(0, kCopyBufferSize));
  ASSERT_EQ(fs_copy_file(false, "C:\\ONE.BIN", "C:\\OUT\\ONE.BIN", nullptr), 0);
  EXPECT_EQ(kvtest::read_file(host("OUT/ONE.BIN")), data.substr(0, kCopyBufferSize));
}

TEST_F(FsCopy, KeepTargetGivesSourceContentsWithTheTargetsDateAndAttributes) {
  put("NEW.TXT", "new contents");
  put("OLD.TXT", "old");
  const uint16_t t = (12 << 11), d = (20 << 9) | (7 << 5) | 14;
  stamp("C:\\OLD.TXT", t, d);
  ASSERT_EQ(fs_set_attributes("C:\\OLD.TXT", kAttrReadOnly), 0);
  FindRecord before = look("C:\\OLD.TXT");
  uint64_t size = 0;
  ASSERT_EQ(fs_copy_file(true, "C:\\NEW.TXT", "C:\\OLD.TXT", &size), 0);
  EXPECT_EQ(kvtest::read_file(host("OLD.TXT")), "new contents");
  FindRecord after = look("C:\\OLD.TXT");
  EXPECT_EQ(after.time, t);
  EXPECT_EQ(after.date, d);
  EXPECT_EQ(after.attr, before.attr);
  EXPECT_EQ(size, 3u);  // the looked-up entry is the target's
  EXPECT_EQ(leftovers(), 0);
}

TEST_F(FsCopy, FailedWriteLeavesNoNewTargetAndKeepsAnOldOne) {
  // Larger than the 200000-byte limit below, and written before that limit applies, since put
  // would run into it too.
  std::string big(300000, 'b');
  put("BIG.BIN", big);
  put("OLD.BIN", "old target");
  {
    SizeLimit limit(200000);
    EXPECT_EQ(fs_copy_file(false, "C:\\BIG.BIN", "C:\\NEW.BIN", nullptr), 1);
    EXPECT_EQ(pending_message(), 2023);
    // Without this the second check of 2023 could pass on the message left by the first copy.
    show_note(0);
    EXPECT_EQ(fs_copy_file(true, "C:\\BIG.BIN", "C:\\OLD.BIN", nullptr), 1);
    EXPECT_EQ(pending_message(), 2023);
  }
  EXPECT_FALSE(host_exists("NEW.BIN"));
  EXPECT_EQ(kvtest::read_file(host("OLD.BIN")), "old target");
  // A plain copy over an existing file replaces it only once complete, too.
  {
    // The limit covers the whole process, so the block ends it before the checks go on.
    SizeLimit limit(200000);
    EXPECT_EQ(fs_copy_file(false, "C:\\BIG.BIN", "C:\\OLD.BIN", nullptr), 1);
  }
  EXPECT_EQ(kvtest::read_file(host("OLD.BIN")), "old target");
  EXPECT_EQ(leftovers(), 0);
}

TEST_F(FsCopy, PlainCopyRefusesAReadOnlyTargetAsCreateWould) {
  put("SRC.TXT", "src");
  put("RO.TXT", "keep me");
  ASSERT_EQ(fs_set_attributes("C:\\RO.TXT", kAttrReadOnly), 0);
  EXPECT_EQ(fs_copy_file(false, "C:\\SRC.TXT", "C:\\RO.TXT", nullptr), 1);
  // Refused when the target is to be created, hence 2022, where a write that fails midway gives
  // 2023.
  EXPECT_EQ(pending_message(), 2022);
  EXPECT_EQ(kvtest::read_file(host("RO.TXT")), "keep me");
  // keep_target is the caller's explicit "replace": it goes through.
  EXPECT_EQ(fs_copy_file(true, "C:\\SRC.TXT", "C:\\RO.TXT", nullptr), 0);
  EXPECT_EQ(kvtest::read_file(host("RO.TXT")), "src");
  EXPECT_EQ(leftovers(), 0);
}

TEST_F(FsCopy, MissingSourceOrTargetDirectory) {
  EXPECT_EQ(fs_copy_file(false, "C:\\NONE.TXT", "C:\\X.TXT", nullptr), 1);
  EXPECT_EQ(pending_message(), 2017);
  put("A.TXT", "a");
  show_note(0);
  EXPECT_EQ(fs_copy_file(false, "C:\\A.TXT", "C:\\NODIR\\X.TXT", nullptr), 1);
  EXPECT_EQ(pending_message(), 2022);
  show_note(0);
  // With keep_target the target must exist, because its date and attributes are taken over; a
  // missing one gives 2017, like a missing source.
  EXPECT_EQ(fs_copy_file(true, "C:\\A.TXT", "C:\\NOTTHERE.TXT", nullptr), 1);
  EXPECT_EQ(pending_message(), 2017);
}

TEST_F(FsCopy, CopyOntoTheSameFileKeepsItsData) {
  put("SELF.TXT", "precious");
  // A hard link gives one file two names, so comparing paths would not reveal that source and
  // target are the same. Truncating the target in place would destroy the source.
  ASSERT_EQ(link(host("SELF.TXT").c_str(), host("ALSO.TXT").c_str()), 0);
  ASSERT_EQ(fs_copy_file(false, "C:\\SELF.TXT", "C:\\ALSO.TXT", nullptr), 0);
  EXPECT_EQ(kvtest::read_file(host("SELF.TXT")), "precious");
  EXPECT_EQ(kvtest::read_file(host("ALSO.TXT")), "precious");
  ASSERT_EQ(fs_copy_file(true, "C:\\SELF.TXT", "C:\\SELF.TXT", nullptr), 0);
  EXPECT_EQ(kvtest::read_file(host("SELF.TXT")), "precious");
}

TEST_F(FsCopy, SourceOfFiveGigabytesIsCopiedWholeWithItsHoles) {
  KV_MAKE_SPARSE_OR_SKIP(host("HUGE.BIN"), kvtest::kFiveGiB, kvtest::big_file_pieces(kvtest::kFiveGiB));
  uint64_t size = 0;
  ASSERT_EQ(fs_copy_file(false, "C:\\HUGE.BIN", "C:\\COPY.BIN", &size), 0);
  EXPECT_EQ(size, kvtest::kFiveGiB);
  EXPECT_EQ(kvtest::sparse_difference(host("HUGE.BIN"), host("COPY.BIN")), "");
  // Holes must stay holes: the copy may occupy less than 64 MiB of disk although its length is 5
  // GiB.
  EXPECT_LT(kvtest::disk_bytes(host("COPY.BIN")), 64u << 20);
  // Over an existing target, through a new file put in its place.
  ASSERT_EQ(fs_copy_file(false, "C:\\HUGE.BIN", "C:\\COPY.BIN", &size), 0);
  EXPECT_EQ(kvtest::sparse_difference(host("HUGE.BIN"), host("COPY.BIN")), "");
  EXPECT_EQ(leftovers(), 0);
}

class LineReading : public kvtest::MachineFixture {
 protected:
  // Every result and line read from a file, as "result:text" items.
  std::vector<std::string> all(const std::string& bytes, int max) {
    put("T.TXT", bytes);
    char buffer[kLineBufferSize];
    LineReader r;
    r.path = "C:\\T.TXT";
    r.buffer = buffer;
    std::vector<std::string> out;
    // The '#' bytes are guards. With max 5, four characters and the terminator fill indexes 0 to
    // 4, and index 5 must still be '#'.
    std::vector<char> line(static_cast<size_t>(max) + 8, '#');
    // The bound ends the test should the reader never report the end of the file.
    for (int i = 0; i < 10000; ++i) {
      int k = read_line(&r, line.data(), max);
      if (k == -2) {
        // Nothing is written past the caller's max bytes.
        EXPECT_EQ(line[static_cast<size_t>(max)], '#');
      }
      // Results are 0 for a finished line, -2 for a piece of a line that continues in the next
      // call, -1 for the end and a positive message number for a failure. The last two add no
      // text, as the buffer may still hold an earlier line.
      out.push_back(std::to_string(k) + ":" + (k == 0 || k == -2 ? line.data() : ""));
      if (k == -1 || k > 0) break;
    }
    read_line_close(&r);
    return out;
  }
};

TEST_F(LineReading, Cases) {
  using V = std::vector<std::string>;
  EXPECT_EQ(all("one\r\ntwo\nthree", 20), (V{"0:one", "0:two", "0:three", "-1:"}));
  // An empty line counts as a line, but the newline at the end of the file does not start another
  // one.
  EXPECT_EQ(all("a\n\nb\n", 20), (V{"0:a", "0:", "0:b", "-1:"}));
  EXPECT_EQ(all("", 20), (V{"-1:"}));
  // Carriage returns are dropped wherever they stand, not just before a newline.
  EXPECT_EQ(all("cr\r\r\rx\n", 20), (V{"0:crx", "-1:"}));
  // max 5: a line of 4 characters fits, a line of 5 does not.
  EXPECT_EQ(all("abcd\nz\n", 5), (V{"0:abcd", "0:z", "-1:"}));
  // Four characters come back with -2, and the remaining "e" is then read as a line of its own
  // with result 0.
  EXPECT_EQ(all("abcde\nz\n", 5), (V{"-2:abcd", "0:e", "0:z", "-1:"}));
  // Lines across the 1024-byte refills.
  std::string longline(1500, 'q');
  // The first line and its newline take exactly 1024 bytes, so the second starts on a refill; its
  // 1500 characters then run across offset 2048.
  EXPECT_EQ(all(std::string(1023, 'p') + "\n" + longline + "\nend", 2000),
            (V{"0:" + std::string(1023, 'p'), "0:" + longline, "0:end", "-1:"}));
  // Here the end of the buffer and the end of the file coincide, with no newline to finish the
  // line.
  EXPECT_EQ(all(std::string(1024, 'x'), 2000), (V{"0:" + std::string(1024, 'x'), "-1:"}));
}

TEST_F(LineReading, MissingFile) {
  char buffer[kLineBufferSize], line[10];
  LineReader r;
  r.path = "C:\\NONE.TXT";
  r.buffer = buffer;
  // The file is opened by the first read, so a missing one is reported here, as the message number
  // itself.
  EXPECT_EQ(read_line(&r, line, 10), 2017);
  EXPECT_FALSE(r.opened);
}

}  // namespace

namespace {

TEST_F(FsCopy, ReplacingKeepsThePermissionBitsOfThePrivateFile) {
  put("SRC.TXT", "new");
  put("PRIV.TXT", "old");
  ASSERT_EQ(::chmod(host("PRIV.TXT").c_str(), 0600), 0);
  ASSERT_EQ(fs_copy_file(true, "C:\\SRC.TXT", "C:\\PRIV.TXT", nullptr), 0);
  struct stat st {};
  ASSERT_EQ(::stat(host("PRIV.TXT").c_str(), &st), 0);
  // The replacement is a new file, so the old mode has to be carried over or a private file could
  // become readable to others. The mask removes the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(kvtest::read_file(host("PRIV.TXT")), "new");
}

}  // namespace
