// Reads of checks and searches: a read that must reach the medium gets past every cache
// and meets the medium's faults; a read that keeps the access time leaves it as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "dos/machine_fixture.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/host_read.h"
#include "services/fs.h"
#include "support/sparse_files.h"

using namespace kv;
using namespace kv::dos;

namespace {

constexpr long kTmpfsMagic = 0x01021994;

// Bytes this process has had fetched from the storage layer, or -1 when unknown.
long long storage_bytes_read() { return kvtest::self_io_count("read_bytes:"); }

// Reads a file through the file-system layer to its end: bytes read, or -1 on a failure.
long long read_all(int h) {
  static char buf[65536];
  long long total = 0;
  for (;;) {
    long n = fs_read(h, buf, sizeof buf);
    if (n < 0) return -1;
    if (n == 0) return total;
    total += n;
  }
}

long long read_path(const char* path, unsigned how) {
  int h = how ? fs_open_read_with(path, how) : fs_open_read(path);
  EXPECT_GE(h, 0) << path;
  if (h < 0) return -1;
  long long n = read_all(h);
  fs_close(h);
  return n;
}

std::string atime_of(const std::string& path) {
  std::string out;
  EXPECT_EQ(0, kvtest::run("stat -c %X '" + path + "'", &out));
  return out;
}

class CheckRead : public kvtest::MachineFixture {
 protected:
  std::string drive_lines() override {
    std::string img = tmp / "d.img";
    kvtest::run("mformat -C -i " + img + " -f 1440 :: 2>&1");
    kvtest::write_file(tmp / "data.bin", std::string(3 * 512, 'd'));
    kvtest::run("mcopy -i " + img + " " + (tmp / "data.bin") + " ::DATA.BIN 2>&1");
    // Cluster 2 is sector 33 on this format: the file's second sector fails.
    kvtest::write_file(img + ".faults", "sector 34 read\n");
    return "C=dir:c\nD=image:d.img\n";
  }
};

}  // namespace

TEST_F(CheckRead, HostFileReadForACheckComesFromTheDiskNotTheCache) {
  struct statfs fs {};
  ASSERT_EQ(0, statfs(tmp.path().c_str(), &fs));
  if (fs.f_type == kTmpfsMagic || storage_bytes_read() < 0)
    GTEST_SKIP() << "the scratch folder keeps its files in memory, or no I/O accounting";
  const long long size = 4 << 20;
  put("BIG.BIN", std::string(static_cast<size_t>(size), 'b'));
  // Written and read once: every page of it is in the page cache now.
  ASSERT_EQ(size, read_path("C:\\BIG.BIN", 0));
  long long before = storage_bytes_read();
  ASSERT_EQ(size, read_path("C:\\BIG.BIN", kReadKeepAccessTime));
  EXPECT_LT(storage_bytes_read() - before, size / 4) << "a plain read is served by the cache";
  before = storage_bytes_read();
  ASSERT_EQ(size, read_path("C:\\BIG.BIN", kReadFromMedium));
  EXPECT_GE(storage_bytes_read() - before, size) << "a check read must reach the disk";
}

TEST_F(CheckRead, ImageFileReadForACheckMeetsTheInjectedFault) {
  ASSERT_NE(machine->drive(3), nullptr);
  EXPECT_EQ(-1, read_path("D:\\DATA.BIN", kReadFromMedium));
  EXPECT_EQ(-1, read_path("D:\\DATA.BIN", kReadFromMedium | kReadKeepAccessTime));
  // A directory sector that goes bad after the driver has read it: a plain open is served
  // from the driver's cache, a check goes to the medium and fails there.
  auto& d = static_cast<FatDrive&>(*machine->drive(3));
  int h = fs_open_read("D:\\DATA.BIN");
  ASSERT_GE(h, 0);
  fs_close(h);
  std::string why;
  ASSERT_EQ(0, d.image().faults().parse("sector 19 read\nsector 34 read\n", why)) << why;
  h = fs_open_read("D:\\DATA.BIN");
  EXPECT_GE(h, 0);
  fs_close(h);
  EXPECT_LT(fs_open_read_with("D:\\DATA.BIN", kReadFromMedium), 0);
  EXPECT_NE(0, fs_last_error());
}

TEST_F(CheckRead, ReadKeepingTheAccessTimeLeavesItAlone) {
  put("SEEN.TXT", std::string(10000, 's'));
  const std::string host_file = host("SEEN.TXT");
  // With relatime an access time older than the last change is brought forward by any read:
  // put it in the past first, so that a plain read shows what a kept one must not do.
  ASSERT_EQ(0, kvtest::run("touch -a -d '2 days ago' '" + host_file + "'"));
  std::string past = atime_of(host_file);
  ASSERT_EQ(10000, read_path("C:\\SEEN.TXT", 0));
  if (past == atime_of(host_file))
    GTEST_SKIP() << "the file system keeps no access times (noatime)";
  ASSERT_EQ(0, kvtest::run("touch -a -d '2 days ago' '" + host_file + "'"));
  past = atime_of(host_file);
  EXPECT_EQ(10000, read_path("C:\\SEEN.TXT", kReadKeepAccessTime));
  EXPECT_EQ(past, atime_of(host_file));
  EXPECT_EQ(10000, read_path("C:\\SEEN.TXT", kReadKeepAccessTime | kReadFromMedium));
  EXPECT_EQ(past, atime_of(host_file));
}

TEST_F(CheckRead, KeepingTheAccessTimeFallsBackQuietlyForAFileOfAnotherOwner) {
  put("MINE.TXT", "mine");
  bool noatime = false;
  int fd = open_host_file(host("MINE.TXT").c_str(), O_RDONLY, kReadKeepAccessTime, noatime);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(noatime);
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NOATIME);
  close(fd);
  // The kernel grants O_NOATIME to the owner only: another user still reads the file.
  ASSERT_EQ(0, chmod(host("MINE.TXT").c_str(), 0644));
  ASSERT_EQ(0, chmod(host("").c_str(), 0755));
  ASSERT_EQ(0, chmod(tmp.path().c_str(), 0755));
  if (geteuid() != 0) {
    // Not root: root's own files are another owner's.
    bool kept = true;
    int f = open_host_file("/etc/passwd", O_RDONLY, kReadKeepAccessTime, kept);
    ASSERT_GE(f, 0);
    EXPECT_FALSE(kept);
    close(f);
    return;
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setuid(65534) != 0) _exit(3);
    bool kept = true;
    int f = open_host_file(host("MINE.TXT").c_str(), O_RDONLY, kReadKeepAccessTime, kept);
    char c = 0;
    _exit(f < 0 ? 1 : kept || read(f, &c, 1) != 1 || c != 'm' ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}
