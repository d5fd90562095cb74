// The DOS machine on host directories: paths, find first/next, rename, links, attributes,
// dates, sizes, identity, handles, the machine file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dos/machine_fixture.h"
#include "support/sparse_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/machine_file.h"

using namespace kv::dos;

namespace {

class MachineHost : public kvtest::MachineFixture {
 protected:
  std::vector<std::string> find_all(const std::string& pattern, uint8_t mask, int* first = nullptr) {
    std::vector<std::string> out;
    FindRecord rec{};
    int r = machine->find_first(pattern, mask, rec);
    if (first) *first = r;
    while (r == kOk) {
      out.push_back(rec.name);
      r = machine->find_next(rec);
    }
    return out;
  }
  bool xattrs_supported() { return kvtest::xattrs_supported(host("")); }
};

TEST_F(MachineHost, PathResolutionAsDos) {
  mkdir(host("DOS").c_str(), 0755);
  put("DOS/A.TXT", "a");
  struct Case {
    const char* path;
    int result;
    const char* inside;
  } cases[] = {
      {"C:\\DOS\\A.TXT", kOk, "\\DOS\\A.TXT"},
      {"c:/dos/a.txt", kOk, "\\DOS\\A.TXT"},
      {"C:\\DOS\\..\\DOS\\.\\A.TXT", kOk, "\\DOS\\A.TXT"},
      {"C:\\DOS\\", kOk, "\\DOS"},
      {"C:\\", kOk, "\\"},
      {"C:\\ABC .TX ", kOk, "\\ABC.TX"},         // blanks at the end of each part go
      {"C:\\READ ME", kOk, "\\READ ME"},         // a blank inside is a DOS name character
      {"C:\\..", kErrPathNotFound, ""},
      {"C:\\DOS\\\\A.TXT", kErrPathNotFound, ""},
      {"C:\\TOOLONGNAME.TXT", kErrFileNotFound, ""},
      {"C:\\A.TEXT", kErrFileNotFound, ""},
      {"C:\\A+B.TXT", kErrFileNotFound, ""},
      {"C:\\TOOLONGDIR\\A.TXT", kErrPathNotFound, ""},
      {"C:\\*.TXT", kErrFileNotFound, ""},      // no wildcards outside find
      {"Q:\\X", kErrInvalidDrive, ""},
      {"1:\\X", kErrInvalidDrive, ""},
  };
  for (const Case& c : cases) {
    int d = -1;
    std::string inside;
    EXPECT_EQ(machine->resolve(c.path, d, inside), c.result) << c.path;
    if (c.result == kOk) {
      EXPECT_EQ(d, 2) << c.path;
      EXPECT_EQ(inside, c.inside) << c.path;
    }
  }
  // Relative paths start at DOS's own current directory of the drive.
  ASSERT_EQ(machine->change_dir("C:\\DOS"), kOk);
  int d = -1;
  std::string inside;
  ASSERT_EQ(machine->resolve("A.TXT", d, inside), kOk);
  EXPECT_EQ(inside, "\\DOS\\A.TXT");
  ASSERT_EQ(machine->resolve("C:..\\X", d, inside), kOk);
  EXPECT_EQ(inside, "\\X");
  EXPECT_EQ(machine->change_dir("C:\\DOS\\A.TXT"), kErrPathNotFound);
  // The current directory cannot be removed.
  EXPECT_EQ(machine->remove_dir("C:\\DOS"), kErrCurrentDir);
}

TEST_F(MachineHost, FindPatternsAsDosMatchesThem) {
  for (const char* n : {"README", "README.TXT", "READ.ME", "A.B", "AB", "ABC.TXT", "X.C"})
    put(n, "");
  struct Case {
    const char* pattern;
    std::set<std::string> names;
  } cases[] = {
      {"*.*", {"README", "README.TXT", "READ.ME", "A.B", "AB", "ABC.TXT", "X.C"}},
      {"*", {"README", "AB"}},  // the extension part is blank: names without extension
      {"*.", {"README", "AB"}},
      {"*.TXT", {"README.TXT", "ABC.TXT"}},
      {"A?", {"AB"}},
      {"A??", {"AB"}},  // '?' also matches the blank padding
      {"?.*", {"A.B", "X.C"}},
      {"READ*.*", {"README", "README.TXT", "READ.ME"}},
      {"R*ZZ.T*", {"README.TXT"}},  // what follows '*' in a part is ignored
      {"readme.txt", {"README.TXT"}},
      {"*.?", {"A.B", "X.C", "README", "AB"}},  // blank padding again
  };
  for (const Case& c : cases) {
    auto got = find_all(std::string("C:\\") + c.pattern, 0x37);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.names) << c.pattern;
  }
  int first = 0;
  find_all("C:\\*.ZZZ", 0x37, &first);
  EXPECT_EQ(first, kErrNoMoreFiles);  // existing directory, no match
  find_all("C:\\NODIR\\*.*", 0x37, &first);
  EXPECT_EQ(first, kErrPathNotFound);
  find_all("C:\\README.TXT\\*.*", 0x37, &first);
  EXPECT_EQ(first, kErrPathNotFound);
  find_all("C:\\NOFILE.TXT", 0x37, &first);
  EXPECT_EQ(first, kErrNoMoreFiles);
}

TEST_F(MachineHost, FindAttributeMasks) {
  put("PLAIN.TXT", "");
  put(".hidden", "");
  put("RO.TXT", "");
  chmod(host("RO.TXT").c_str(), 0444);
  mkdir(host("SUB").c_str(), 0755);
  put("SUB/IN.TXT", "");
  struct Case {
    uint8_t mask;
    std::set<std::string> names;
  } cases[] = {
      {0x00, {"PLAIN.TXT", "RO.TXT"}},          // read-only never excludes
      {0x01, {"PLAIN.TXT", "RO.TXT"}},
      {0x02, {"PLAIN.TXT", "RO.TXT", "HIDDEN~1"}},
      {0x10, {"PLAIN.TXT", "RO.TXT", "SUB"}},
      {0x37, {"PLAIN.TXT", "RO.TXT", "HIDDEN~1", "SUB"}},
      {0x08, {}},                               // a host directory has no label
  };
  for (const Case& c : cases) {
    auto got = find_all("C:\\*.*", c.mask);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.names) << int(c.mask);
  }
  // Subdirectories list "." and ".." first, as DOS does.
  auto sub = find_all("C:\\SUB\\*.*", 0x37);
  ASSERT_EQ(sub.size(), 3u);
  EXPECT_EQ(sub[0], ".");
  EXPECT_EQ(sub[1], "..");
  EXPECT_EQ(sub[2], "IN.TXT");
  FindRecord rec{};
  ASSERT_EQ(machine->find_first("C:\\RO.TXT", 0x37, rec), kOk);
  EXPECT_EQ(rec.attr, kAttrReadOnly | kAttrArchive);
  ASSERT_EQ(machine->find_first("C:\\SUB", 0x37, rec), kOk);
  EXPECT_EQ(rec.attr, kAttrDirectory);
  EXPECT_EQ(machine->find_first("C:\\SUB", 0x00, rec), kErrNoMoreFiles);
}

TEST_F(MachineHost, InterleavedAndAbandonedSearchesKeepTheirOwnState) {
  for (int i = 0; i < 5; ++i) put("F" + std::to_string(i) + ".TXT", "");
  FindRecord a{}, b{};
  ASSERT_EQ(machine->find_first("C:\\*.TXT", 0x37, a), kOk);
  ASSERT_EQ(machine->find_first("C:\\*.TXT", 0x37, b), kOk);
  std::set<std::string> sa{a.name}, sb{b.name};
  while (machine->find_next(a) == kOk) {
    sa.insert(a.name);
    if (machine->find_next(b) == kOk) sb.insert(b.name);
  }
  while (machine->find_next(b) == kOk) sb.insert(b.name);
  EXPECT_EQ(sa.size(), 5u);
  EXPECT_EQ(sa, sb);
  // Many searches started and never finished: the oldest give way, none crashes, a new
  // one still works.
  for (int i = 0; i < 1000; ++i) {
    FindRecord r{};
    ASSERT_EQ(machine->find_first("C:\\*.TXT", 0x37, r), kOk);
  }
  EXPECT_EQ(find_all("C:\\*.TXT", 0x37).size(), 5u);
  FindRecord junk;
  std::memset(&junk, 0x5A, sizeof junk);
  EXPECT_EQ(machine->find_next(junk), kErrNoMoreFiles);
}

TEST_F(MachineHost, RenameNeverReplaces) {
  put("A.TXT", "a");
  put("B.TXT", "b");
  put("lower.txt", "l");
  EXPECT_EQ(machine->rename("C:\\A.TXT", "C:\\B.TXT"), kErrAccessDenied);
  EXPECT_EQ(machine->rename("C:\\A.TXT", "C:\\A.TXT"), kErrAccessDenied);
  EXPECT_EQ(machine->rename("C:\\A.TXT", "C:\\LOWER.TXT"), kErrAccessDenied);  // lower.txt
  EXPECT_EQ(kvtest::read_file(host("A.TXT")), "a");
  EXPECT_EQ(kvtest::read_file(host("B.TXT")), "b");
  EXPECT_EQ(kvtest::read_file(host("lower.txt")), "l");
  EXPECT_EQ(machine->rename("C:\\NONE.TXT", "C:\\X.TXT"), kErrFileNotFound);
  // Files move between directories of one drive; directories only change their name.
  mkdir(host("D1").c_str(), 0755);
  mkdir(host("D2").c_str(), 0755);
  EXPECT_EQ(machine->rename("C:\\A.TXT", "C:\\D1\\A2.TXT"), kOk);
  EXPECT_EQ(kvtest::read_file(host("D1/A2.TXT")), "a");
  EXPECT_EQ(machine->rename("C:\\D1", "C:\\D2\\D1"), kErrAccessDenied);
  EXPECT_EQ(machine->rename("C:\\D1", "C:\\D3"), kOk);
  EXPECT_EQ(kvtest::read_file(host("D3/A2.TXT")), "a");
  // replace() is the one way to put a file over another.
  EXPECT_EQ(machine->replace("C:\\D3\\A2.TXT", "C:\\B.TXT"), kOk);
  EXPECT_EQ(kvtest::read_file(host("B.TXT")), "a");
  EXPECT_FALSE(host_exists("D3/A2.TXT"));
}

TEST_F(MachineHost, SymbolicLinksArePlainFilesAndNeverEntered) {
  mkdir(host("REAL").c_str(), 0755);
  put("REAL/INSIDE.TXT", "inside");
  put("TARGET.TXT", "target bytes");
  ASSERT_EQ(symlink("REAL", host("DIRLINK").c_str()), 0);
  ASSERT_EQ(symlink("TARGET.TXT", host("FILELINK").c_str()), 0);
  FindRecord rec{};
  ASSERT_EQ(machine->find_first("C:\\DIRLINK", 0x37, rec), kOk);
  EXPECT_FALSE(rec.attr & kAttrDirectory);
  EXPECT_EQ(machine->find_first("C:\\DIRLINK\\*.*", 0x37, rec), kErrPathNotFound);
  int h = -1;
  EXPECT_EQ(machine->open("C:\\DIRLINK\\INSIDE.TXT", OpenMode::Read, h), kErrPathNotFound);
  EXPECT_EQ(machine->change_dir("C:\\DIRLINK"), kErrPathNotFound);
  // A link to a file reads as that file but is never written through.
  ASSERT_EQ(machine->find_first("C:\\FILELINK", 0x37, rec), kOk);
  EXPECT_EQ(uint32_t{rec.size}, 12u);
  ASSERT_EQ(machine->open("C:\\FILELINK", OpenMode::Read, h), kOk);
  machine->close(h);
  EXPECT_EQ(machine->open("C:\\FILELINK", OpenMode::ReadWrite, h), kErrAccessDenied);
  ASSERT_EQ(machine->create("C:\\FILELINK", 0, h), kOk);  // the link is replaced, not followed
  machine->close(h);
  EXPECT_EQ(kvtest::read_file(host("TARGET.TXT")), "target bytes");
  struct stat st;
  ASSERT_EQ(lstat(host("FILELINK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Deleting a link removes the link only.
  ASSERT_EQ(machine->remove("C:\\DIRLINK"), kOk);
  EXPECT_TRUE(host_exists("REAL/INSIDE.TXT"));
}

TEST_F(MachineHost, IdentityByDeviceAndInode) {
  put("ONE.TXT", "1");
  put("TWO.TXT", "1");
  ASSERT_EQ(link(host("ONE.TXT").c_str(), host("SAME.TXT").c_str()), 0);
  FileId a, b, c;
  ASSERT_EQ(machine->identity("C:\\ONE.TXT", a), kOk);
  ASSERT_EQ(machine->identity("C:\\SAME.TXT", b), kOk);
  ASSERT_EQ(machine->identity("C:\\TWO.TXT", c), kOk);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  // Two drive letters on one host folder see the same files.
  DriveSpec s;
  s.letter = 'E';
  s.kind = "dir";
  s.target = tmp / "c";
  std::string why;
  ASSERT_EQ(machine->mount(s, why), kOk) << why;
  FileId e;
  ASSERT_EQ(machine->identity("E:\\ONE.TXT", e), kOk);
  EXPECT_EQ(a, e);
  // Still two drives for DOS: no rename from one to the other.
  EXPECT_EQ(machine->rename("C:\\ONE.TXT", "E:\\X.TXT"), kErrNotSameDevice);
  EXPECT_EQ(machine->replace("C:\\ONE.TXT", "E:\\TWO.TXT"), kErrNotSameDevice);
}

TEST_F(MachineHost, HandleTableIsBounded) {
  put("F.TXT", "f");
  std::vector<int> open;
  int h = -1, r = kOk;
  while ((r = machine->open("C:\\F.TXT", OpenMode::Read, h)) == kOk && open.size() < 1000)
    open.push_back(h);
  EXPECT_EQ(r, kErrTooManyOpen);
  EXPECT_EQ(open.size(), 250u);
  std::set<int> distinct(open.begin(), open.end());
  EXPECT_EQ(distinct.size(), open.size());
  EXPECT_EQ(*distinct.begin(), 5);
  for (int x : open) EXPECT_EQ(machine->close(x), kOk);
  ASSERT_EQ(machine->open("C:\\F.TXT", OpenMode::Read, h), kOk);
  EXPECT_EQ(h, 5);  // freed numbers are used again, lowest first
  machine->close(h);
}

TEST_F(MachineHost, AttributesOnTheHost) {
  put("F.TXT", "x");
  uint8_t attr = 0;
  ASSERT_EQ(machine->get_attr("C:\\F.TXT", attr), kOk);
  EXPECT_EQ(attr, kAttrArchive);
  // Read-only is the write permission.
  ASSERT_EQ(machine->set_attr("C:\\F.TXT", kAttrReadOnly | kAttrArchive), kOk);
  struct stat st;
  ASSERT_EQ(::stat(host("F.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  int h = -1;
  EXPECT_EQ(machine->open("C:\\F.TXT", OpenMode::ReadWrite, h), kErrAccessDenied);
  EXPECT_EQ(machine->create("C:\\F.TXT", 0, h), kErrAccessDenied);
  EXPECT_EQ(machine->remove("C:\\F.TXT"), kErrAccessDenied);
  ASSERT_EQ(machine->set_attr("C:\\F.TXT", kAttrArchive), kOk);
  ASSERT_EQ(::stat(host("F.TXT").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  if (xattrs_supported()) {
    ASSERT_EQ(machine->set_attr("C:\\F.TXT", kAttrHidden | kAttrSystem), kOk);
    ASSERT_EQ(machine->get_attr("C:\\F.TXT", attr), kOk);
    EXPECT_EQ(attr, kAttrHidden | kAttrSystem);  // archive cleared and kept cleared
    char v[32] = {};
    ASSERT_GT(getxattr(host("F.TXT").c_str(), "user.DOSATTRIB", v, sizeof v - 1), 0);
    EXPECT_STREQ(v, "0x6");
    // Writing through DOS marks the file for backup again.
    ASSERT_EQ(machine->open("C:\\F.TXT", OpenMode::ReadWrite, h), kOk);
    size_t put_n = 0;
    ASSERT_EQ(machine->write(h, "y", 1, put_n), kOk);
    ASSERT_EQ(machine->close(h), kOk);
    ASSERT_EQ(machine->get_attr("C:\\F.TXT", attr), kOk);
    EXPECT_EQ(attr, kAttrHidden | kAttrSystem | kAttrArchive);
    // Back to the plain state: the attribute goes away.
    ASSERT_EQ(machine->set_attr("C:\\F.TXT", kAttrArchive), kOk);
    EXPECT_LT(getxattr(host("F.TXT").c_str(), "user.DOSATTRIB", v, sizeof v), 0);
  } else {
    // Without extended attributes the bits cannot be kept, and that is not a failure.
    EXPECT_EQ(machine->set_attr("C:\\F.TXT", kAttrHidden), kOk);
  }
}

// Attributes set on an open file are the ones it keeps: the close marks no archive bit over
// them, also after later writes, and the file is written through its handle whatever they say.
TEST_F(MachineHost, AttributesSetOnTheOpenFileAreTheOnesItKeeps) {
  struct Case {
    uint8_t made, set;
    const char* xattr;  // the value the file carries after the close ("" none)
  } cases[] = {
      {0x00, 0x04, "0x4"}, {0x20, 0x21, ""}, {0x06, 0x20, ""}, {0x00, 0x00, "0x0"}, {0x02, 0x27, "0x26"},
  };
  int n = 0;
  for (const Case& k : cases) {
    const std::string name = "F" + std::to_string(n++) + ".TXT";
    int h = -1;
    ASSERT_EQ(machine->create("C:\\" + name, k.made, h), kOk);
    size_t put_n = 0;
    ASSERT_EQ(machine->write(h, "x", 1, put_n), kOk);
    ASSERT_EQ(machine->set_open_attr(h, k.set), kOk) << name;
    ASSERT_EQ(machine->write(h, "y", 1, put_n), kOk);
    ASSERT_EQ(put_n, 1u) << name;
    ASSERT_EQ(machine->close(h), kOk);
    EXPECT_EQ(kvtest::read_file(host(name)), "xy") << name;
    struct stat st {};
    ASSERT_EQ(::stat(host(name).c_str(), &st), 0);
    EXPECT_EQ((st.st_mode & 0200) == 0, (k.set & kAttrReadOnly) != 0) << name;
    if (!xattrs_supported()) continue;
    uint8_t attr = 0;
    ASSERT_EQ(machine->get_attr("C:\\" + name, attr), kOk);
    EXPECT_EQ(int(attr), int(k.set)) << name;
    char v[32] = {};
    ssize_t got = getxattr(host(name).c_str(), "user.DOSATTRIB", v, sizeof v - 1);
    if (*k.xattr) {
      EXPECT_STREQ(v, k.xattr) << name;
    } else {
      EXPECT_LT(got, 0) << name << " carries " << v;
    }
  }
}

// The kernel lets a user change the user attributes of a file he may write only: a file
// made read-only together with other bits, or a read-only file that gains or loses one,
// keeps every bit for its owner as it does for root. Each case runs as root and then, in a
// child, as an ordinary user on files of that user.
TEST_F(MachineHost, ReadOnlyWithOtherBitsHoldsForTheFilesOwner) {
  if (!xattrs_supported() || geteuid() != 0) GTEST_SKIP() << "needs root and extended attributes";
  struct Case {
    uint8_t before;  // set by path first
    uint8_t set;
    bool on_handle;  // set on the open file, else by path
  } cases[] = {
      {0x20, 0x03, false}, {0x01, 0x05, false}, {0x07, 0x01, false}, {0x21, 0x23, false},
      {0x20, 0x07, true},  {0x00, 0x21, true},
  };
  const int n = int(sizeof cases / sizeof cases[0]);
  // The attributes each case ends with (or 0xFF where a call failed).
  auto run = [&](const std::string& prefix, uint8_t* got) {
    for (int i = 0; i < n; ++i) {
      const Case& k = cases[i];
      const std::string dos = "C:\\" + prefix + std::to_string(i) + ".TXT";
      got[i] = 0xFF;
      int h = -1;
      size_t put_n = 0;
      if (machine->create(dos, 0, h) != kOk || machine->write(h, "x", 1, put_n) != kOk) continue;
      if (machine->close(h) != kOk || machine->set_attr(dos, k.before) != kOk) continue;
      if (k.on_handle) {
        if (machine->open(dos, OpenMode::Read, h) != kOk) continue;
        const int r = machine->set_open_attr(h, k.set);
        if (machine->close(h) != kOk || r != kOk) continue;
      } else if (machine->set_attr(dos, k.set) != kOk) {
        continue;
      }
      uint8_t attr = 0;
      if (machine->get_attr(dos, attr) == kOk) got[i] = attr;
    }
  };
  uint8_t as_root[8] = {};
  run("R", as_root);
  for (int i = 0; i < n; ++i) EXPECT_EQ(int(as_root[i]), int(cases[i].set)) << "root, case " << i;
  ASSERT_EQ(0, chown(host("").c_str(), 65534, 65534));
  ASSERT_EQ(0, chmod(tmp.path().c_str(), 0755));
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    uint8_t as_user[8] = {};
    run("U", as_user);
    _exit(::write(pipe_fds[1], as_user, size_t(n)) == n ? 0 : 4);
  }
  ::close(pipe_fds[1]);
  uint8_t as_user[8] = {};
  const ssize_t got = ::read(pipe_fds[0], as_user, size_t(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  ASSERT_EQ(got, n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(int(as_user[i]), int(cases[i].set)) << "user, case " << i;
}

TEST_F(MachineHost, PackedDatesInLocalTimeWithTwoSecondSteps) {
  put("D.TXT", "x");
  int h = -1;
  ASSERT_EQ(machine->open("C:\\D.TXT", OpenMode::ReadWrite, h), kOk);
  // 1999-12-31 23:59:58
  uint16_t time = (23 << 11) | (59 << 5) | 29, date = ((1999 - 1980) << 9) | (12 << 5) | 31;
  ASSERT_EQ(machine->set_file_time(h, time, date), kOk);
  size_t n = 0;
  ASSERT_EQ(machine->write(h, "more", 4, n), kOk);  // later writes do not stamp it again
  ASSERT_EQ(machine->close(h), kOk);
  struct stat st;
  ASSERT_EQ(::stat(host("D.TXT").c_str(), &st), 0);
  struct tm tm {};
  localtime_r(&st.st_mtime, &tm);
  EXPECT_EQ(tm.tm_year, 99);
  EXPECT_EQ(tm.tm_mon, 11);
  EXPECT_EQ(tm.tm_mday, 31);
  EXPECT_EQ(tm.tm_hour, 23);
  EXPECT_EQ(tm.tm_min, 59);
  EXPECT_EQ(tm.tm_sec, 58);
  FindRecord rec{};
  ASSERT_EQ(machine->find_first("C:\\D.TXT", 0x37, rec), kOk);
  EXPECT_EQ(rec.time, time);
  EXPECT_EQ(rec.date, date);
  // Odd seconds on the host are shown in 2-second steps; dates before 1980 as 1980.
  uint16_t t2, d2;
  tm = {};
  tm.tm_year = 110; tm.tm_mon = 5; tm.tm_mday = 15; tm.tm_hour = 10; tm.tm_min = 20;
  tm.tm_sec = 33; tm.tm_isdst = -1;
  to_dos_time(mktime(&tm), t2, d2);
  EXPECT_EQ(t2, (10 << 11) | (20 << 5) | 16);
  EXPECT_EQ(d2, (30 << 9) | (6 << 5) | 15);
  to_dos_time(0, t2, d2);
  EXPECT_EQ(d2, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(from_dos_time(0, 0), -1);  // day 0 is no date
}

TEST_F(MachineHost, FilesOfFourGigabytesAndMoreAreHandledWhole) {
  const uint64_t size = 0x100000000ull + 3;
  KV_MAKE_SPARSE_OR_SKIP(host("BIG.BIN"), size, std::vector<kvtest::SparsePiece>{{0xFFFFFFFEull, "abcde"}});
  // Found by name and by a listing: the DOS field keeps the lower bits, the record the rest.
  for (const char* pattern : {"C:\\BIG.BIN", "C:\\*.*"}) {
    FindRecord rec{};
    ASSERT_EQ(machine->find_first(pattern, 0x37, rec), kOk) << pattern;
    EXPECT_EQ(std::string(rec.name), "BIG.BIN");
    EXPECT_EQ(find_size(rec), size) << pattern;
    EXPECT_EQ(uint32_t{rec.size}, 3u);
  }
  int h = -1;
  ASSERT_EQ(machine->open("C:\\BIG.BIN", OpenMode::Read, h), kOk);
  uint64_t pos = 0;
  ASSERT_EQ(machine->seek(h, 0xFFFFFFFE, Whence::Set, pos), kOk);
  char buf[16] = {};
  size_t got = 0;
  ASSERT_EQ(machine->read(h, buf, sizeof buf, got), kOk);
  EXPECT_EQ(std::string(buf, got), "abcde");
  EXPECT_EQ(machine->read(h, buf, sizeof buf, got), kOk);
  EXPECT_EQ(got, 0u);
  // Cut by another program while it is read: what ends early is a failed read.
  ASSERT_EQ(machine->seek(h, 0xFFFFFFF8, Whence::Set, pos), kOk);
  ASSERT_EQ(truncate(host("BIG.BIN").c_str(), 0x100000000LL), 0);
  EXPECT_EQ(machine->read(h, buf, sizeof buf, got), kErrReadFault);
  machine->close(h);
  // A host file grows past 4 GiB.
  ASSERT_EQ(machine->open("C:\\BIG.BIN", OpenMode::ReadWrite, h), kOk);
  ASSERT_EQ(machine->seek(h, 0, Whence::End, pos), kOk);
  EXPECT_EQ(pos, 0x100000000ull);
  size_t n = 0;
  ASSERT_EQ(machine->write(h, "xy", 2, n), kOk);
  EXPECT_EQ(n, 2u);
  machine->close(h);
  DirItem it;
  ASSERT_EQ(machine->stat("C:\\BIG.BIN", it), kOk);
  EXPECT_EQ(it.size, 0x100000002ull);
}

TEST_F(MachineHost, HandlesReadsAndWrites) {
  int h = -1;
  ASSERT_EQ(machine->create_new("C:\\NEW.DAT", 0, h), kOk);
  EXPECT_GE(h, 5);
  int h2 = -1;
  EXPECT_EQ(machine->create_new("C:\\NEW.DAT", 0, h2), kErrFileExists);
  std::string data(100000, 'z');
  size_t n = 0;
  ASSERT_EQ(machine->write(h, data.data(), data.size(), n), kOk);
  EXPECT_EQ(n, data.size());
  uint64_t pos = 0;
  ASSERT_EQ(machine->seek(h, 10, Whence::Set, pos), kOk);
  ASSERT_EQ(machine->write(h, "", 0, n), kOk);  // a write of 0 bytes cuts the file here
  ASSERT_EQ(machine->close(h), kOk);
  EXPECT_EQ(kvtest::read_file(host("NEW.DAT")).size(), 10u);
  EXPECT_EQ(machine->close(h), kErrInvalidHandle);
  size_t got = 0;
  char b[4];
  EXPECT_EQ(machine->read(h, b, 4, got), kErrInvalidHandle);
  // A file opened for reading refuses writes.
  ASSERT_EQ(machine->open("C:\\NEW.DAT", OpenMode::Read, h), kOk);
  EXPECT_NE(machine->write(h, "q", 1, n), kOk);
  machine->close(h);
  // Directories are not files.
  mkdir(host("DIR").c_str(), 0755);
  EXPECT_EQ(machine->open("C:\\DIR", OpenMode::Read, h), kErrAccessDenied);
  EXPECT_EQ(machine->remove("C:\\DIR"), kErrAccessDenied);
  put("DIR/X", "");
  EXPECT_EQ(machine->remove_dir("C:\\DIR"), kErrAccessDenied);  // not empty
  EXPECT_EQ(machine->make_dir("C:\\DIR"), kErrAccessDenied);
  unlink(host("DIR/X").c_str());
  EXPECT_EQ(machine->remove_dir("C:\\DIR"), kOk);
}

TEST_F(MachineHost, DiskFreeLooksLikeDos) {
  DiskFree f;
  ASSERT_EQ(machine->disk_free(3, f), kOk);
  EXPECT_EQ(f.bytes_per_sector, 512);
  EXPECT_LE(f.sectors_per_cluster, 64);
  EXPECT_LE(f.free_clusters, f.total_clusters);
  EXPECT_GT(f.total_clusters, 0);
  EXPECT_EQ(machine->disk_free(17, f), kErrInvalidDrive);
}

TEST_F(MachineHost, TemporaryFilesArePrivateAndHidden) {
  std::string a, b;
  ASSERT_EQ(machine->make_temp_file(a), kOk);
  ASSERT_EQ(machine->make_temp_file(b), kOk);
  EXPECT_NE(a, b);
  EXPECT_NE(a.find(":\\KV_"), std::string::npos);
  std::string ha = machine->host_path(a);
  ASSERT_FALSE(ha.empty());
  struct stat st;
  ASSERT_EQ(::stat(ha.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(machine->temp_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  // Usable like any file, yet its letter is no drive of the machine.
  int h = -1;
  ASSERT_EQ(machine->open(a, OpenMode::ReadWrite, h), kOk);
  machine->close(h);
  int letter = a[0] - 'A';
  EXPECT_EQ(machine->drive(letter), nullptr);
  EXPECT_EQ(machine->drive_spec(a[0]), nullptr);
  // Nothing probing the letter finds a drive there.
  std::string root = a.substr(0, 3);
  uint8_t attr = 0;
  EXPECT_EQ(machine->get_attr(root, attr), kErrInvalidDrive);
  FindRecord rec{};
  EXPECT_EQ(machine->find_first(root + "*.*", 0x37, rec), kErrInvalidDrive);
  DiskFree df;
  EXPECT_EQ(machine->disk_free(letter + 1, df), kErrInvalidDrive);
  EXPECT_EQ(machine->make_dir(root + "SUB"), kErrInvalidDrive);
  EXPECT_EQ(machine->remove(a), kOk);
  EXPECT_EQ(machine->remove(b), kOk);
}

class ReadOnlyDrive : public kvtest::MachineFixture {
 protected:
  std::string drive_lines() override { return "C=dir:c\nC.readonly=1\n"; }
};

TEST_F(ReadOnlyDrive, RefusesEveryChange) {
  put("A.TXT", "a");
  int h = -1;
  EXPECT_EQ(machine->create("C:\\B.TXT", 0, h), kErrWriteProtect);
  EXPECT_EQ(machine->open("C:\\A.TXT", OpenMode::ReadWrite, h), kErrWriteProtect);
  EXPECT_EQ(machine->remove("C:\\A.TXT"), kErrWriteProtect);
  EXPECT_EQ(machine->rename("C:\\A.TXT", "C:\\C.TXT"), kErrWriteProtect);
  EXPECT_EQ(machine->set_attr("C:\\A.TXT", 0), kErrWriteProtect);
  EXPECT_EQ(machine->make_dir("C:\\D"), kErrWriteProtect);
  ASSERT_EQ(machine->open("C:\\A.TXT", OpenMode::Read, h), kOk);
  machine->close(h);
}

TEST(MachineFile, ParsesDrivesAndRefusesBadLines) {
  std::vector<DriveSpec> specs;
  std::string why;
  ASSERT_EQ(parse_machine_file("; machine\n[drives]\nC=dir:c\nd=image:/x/disk.img\n"
                               "A=floppy:\nA.type=720\nB=alias:a\nc.readonly=1\n"
                               "[other]\nZ=whatever\n",
                               "/m", specs, why),
            0)
      << why;
  ASSERT_EQ(specs.size(), 4u);
  EXPECT_EQ(specs[0].letter, 'A');
  EXPECT_EQ(specs[0].kind, "floppy");
  EXPECT_EQ(specs[0].target, "");
  EXPECT_EQ(specs[0].floppy_type, "720");
  EXPECT_EQ(specs[1].kind, "alias");
  EXPECT_EQ(specs[1].target, "A");
  EXPECT_EQ(specs[2].target, "/m/c");
  EXPECT_TRUE(specs[2].read_only);
  EXPECT_EQ(specs[3].target, "/x/disk.img");
  const char* bad[] = {
      "[drives]\nC=nothing\n",      "[drives]\nC=tape:x\n",    "[drives]\n1=dir:x\n",
      "[drives]\nA=floppy:\nA.type=999\n", "[drives]\nB=alias:A\n", "[drives]\nC.colour=1\n",
      "[drives\nC=dir:x\n",
  };
  for (const char* text : bad) EXPECT_NE(parse_machine_file(text, "/m", specs, why), 0) << text;
}

TEST(MachineLoad, MissingFolderAndAliasLetters) {
  kvtest::TempDir t;
  Machine m;
  std::string why;
  EXPECT_NE(m.load(t.path(), why), 0);
  EXPECT_FALSE(why.empty());
  mkdir((t / "c").c_str(), 0755);
  kvtest::write_file(t / "machine.ini", "[drives]\nC=dir:c\nE=dir:missing\nF=alias:C\n");
  EXPECT_NE(m.load(t.path(), why), 0);  // E cannot be made; C and F still are
  EXPECT_NE(why.find("E"), std::string::npos);
  EXPECT_NE(m.drive(2), nullptr);
  EXPECT_EQ(m.drive(4), nullptr);
  EXPECT_TRUE(m.is_alias(5));
  EXPECT_EQ(m.drive(5), m.drive(2));
  EXPECT_EQ(m.current_drive(), 2);
}

}  // namespace

namespace {

// Seeded random input for the machine-file parser and the path resolver: nothing may
// crash, and whatever the resolver accepts is an absolute path of valid 8.3 components.
TEST_F(MachineHost, RandomMachineFilesAndPaths) {
  std::mt19937 rng(4242);
  const char* tokens[] = {"[drives]", "\n", "C", "=", "dir:", "image:", "floppy:", "alias:",
                          ".type", ".readonly", "1440", "A", "Z", ":", "\\", "/", ".", "..",
                          "*", "?", " ", "\xff", "\xe9", "LONGNAME", "X", "[", "]", ";", "~1"};
  std::uniform_int_distribution<int> pick(0, std::size(tokens) - 1), len(0, 24);
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    for (int n = len(rng); n > 0; --n) s += tokens[pick(rng)];
    std::vector<DriveSpec> specs;
    std::string why;
    if (parse_machine_file(s, "/m", specs, why) == 0) {
      for (const auto& d : specs) EXPECT_TRUE(d.letter >= 'A' && d.letter <= 'Z');
    }
    int drive = -1;
    std::string inside;
    if (machine->resolve(s, drive, inside) == kOk) {
      ASSERT_EQ(inside[0], '\\') << s;
      size_t p = 1;
      while (p < inside.size()) {
        size_t q = inside.find('\\', p);
        if (q == std::string::npos) q = inside.size();
        EXPECT_TRUE(is_valid_83(inside.substr(p, q - p))) << s << " -> " << inside;
        p = q + 1;
      }
    }
    FindRecord rec{};
    machine->find_first(s, 0x37, rec);
  }
}

}  // namespace
