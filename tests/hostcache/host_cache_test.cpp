// What the host drive keeps between calls (directories reached before, the file just asked
// about, the attribute value of a file it made, the time set on a handle) must never show a
// state that is gone: changes made through the drive are seen at once, changes made on the
// host between two calls are seen by the second.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/machine_fixture.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/lookup_scope.h"

using namespace kv::dos;
namespace fs = std::filesystem;

namespace {

class HostCache : public kvtest::MachineFixture {
 public:
  using MachineFixture::host;
  using MachineFixture::put;

 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    fs::create_directories(host("A/B"));
    put("A/B/F.TXT", "one");
  }
  // The whole contents of a DOS file, or "error N".
  std::string contents(const std::string& path) {
    int h = -1;
    int r = machine->open(path, OpenMode::Read, h);
    if (r) return "error " + std::to_string(r);
    std::string out;
    char buf[256];
    size_t got = 0;
    while (machine->read(h, buf, sizeof buf, got) == kOk && got > 0) out.append(buf, got);
    machine->close(h);
    return out;
  }
  int stat_of(const std::string& path) {
    DirItem it;
    return machine->stat(path, it);
  }
  // Looks at the file the way a copy does: is it a link, then read it.
  void ask_link(const std::string& path) {
    std::string target;
    EXPECT_EQ(machine->read_link(path, target), kErrInvalidFunction) << path;
  }
  bool xattrs_supported() { return kvtest::xattrs_supported(host("")); }
  time_t host_mtime(const std::string& rel) {
    struct stat st {};
    EXPECT_EQ(lstat(host(rel).c_str(), &st), 0) << rel;
    return st.st_mtime;
  }
};

// Each case works in C:\A\B after that directory (and the file in it) has been reached and
// read, changes the host behind the drive's back, and looks again at once.
TEST_F(HostCache, HostChangesBetweenCallsAreSeenByTheNextCall) {
  struct Case {
    const char* what;
    std::function<void(HostCache&)> change;
    const char* path;
    std::string expect;  // contents, or "error N"
  };
  const std::string not_found = "error " + std::to_string(kErrFileNotFound);
  const std::string no_path = "error " + std::to_string(kErrPathNotFound);
  std::vector<Case> cases = {
      {"directory replaced by another of that name",
       [](HostCache& t) {
         fs::rename(t.host("A/B"), t.host("A/OLD"));
         fs::create_directories(t.host("A/B"));
         t.put("A/B/F.TXT", "two");
       },
       "C:\\A\\B\\F.TXT", "two"},
      {"directory removed", [](HostCache& t) { fs::remove_all(t.host("A/B")); }, "C:\\A\\B\\F.TXT",
       no_path},
      {"directory replaced by a link to itself, moved",
       [](HostCache& t) {
         fs::rename(t.host("A/B"), t.host("A/MOVED"));
         ASSERT_EQ(symlink("MOVED", t.host("A/B").c_str()), 0);
       },
       "C:\\A\\B\\F.TXT", no_path},
      {"parent replaced by a link to itself, moved",
       [](HostCache& t) {
         fs::rename(t.host("A"), t.host("MOVED"));
         ASSERT_EQ(symlink("MOVED", t.host("A").c_str()), 0);
       },
       "C:\\A\\B\\F.TXT", no_path},
      {"parent renamed", [](HostCache& t) { fs::rename(t.host("A"), t.host("Z")); },
       "C:\\A\\B\\F.TXT", no_path},
      {"parent renamed, new name", [](HostCache& t) { fs::rename(t.host("A"), t.host("Z")); },
       "C:\\Z\\B\\F.TXT", "one"},
      {"new file in the same clock tick", [](HostCache& t) { t.put("A/B/G.TXT", "new"); },
       "C:\\A\\B\\G.TXT", "new"},
      {"new file under a lower-case name", [](HostCache& t) { t.put("A/B/g.txt", "low"); },
       "C:\\A\\B\\G.TXT", "low"},
      {"file removed", [](HostCache& t) { unlink(t.host("A/B/F.TXT").c_str()); }, "C:\\A\\B\\F.TXT",
       not_found},
      {"file replaced by another one",
       [](HostCache& t) {
         t.put("A/B/F.NEW", "fresh");
         fs::rename(t.host("A/B/F.NEW"), t.host("A/B/F.TXT"));
       },
       "C:\\A\\B\\F.TXT", "fresh"},
      {"file replaced by a link to another file",
       [](HostCache& t) {
         t.put("A/OTHER.TXT", "linked");
         unlink(t.host("A/B/F.TXT").c_str());
         ASSERT_EQ(symlink("../OTHER.TXT", t.host("A/B/F.TXT").c_str()), 0);
       },
       "C:\\A\\B\\F.TXT", "linked"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove_all(host("A"));
    fs::remove_all(host("Z"));
    fs::remove_all(host("MOVED"));
    fs::create_directories(host("A/B"));
    put("A/B/F.TXT", "one");
    ASSERT_EQ(contents("C:\\A\\B\\F.TXT"), "one");
    EXPECT_EQ(stat_of("C:\\A\\B\\G.TXT"), kErrFileNotFound);
    // The copy's way of asking right before the change: the file is remembered.
    ask_link("C:\\A\\B\\F.TXT");
    k.change(*this);
    EXPECT_EQ(contents(k.path), k.expect);
  }
}

TEST_F(HostCache, ChangesThroughTheDriveAreSeenAtOnce) {
  ASSERT_EQ(contents("C:\\A\\B\\F.TXT"), "one");
  // A directory renamed: its old path is gone, the new one leads to the same files.
  ASSERT_EQ(machine->rename("C:\\A", "C:\\Y"), kOk);
  EXPECT_EQ(stat_of("C:\\A\\B\\F.TXT"), kErrPathNotFound);
  EXPECT_EQ(contents("C:\\Y\\B\\F.TXT"), "one");
  // Removed and made again: the new directory and its new file.
  ASSERT_EQ(machine->remove("C:\\Y\\B\\F.TXT"), kOk);
  ASSERT_EQ(machine->remove_dir("C:\\Y\\B"), kOk);
  EXPECT_EQ(stat_of("C:\\Y\\B\\F.TXT"), kErrPathNotFound);
  ASSERT_EQ(machine->make_dir("C:\\Y\\B"), kOk);
  int h = -1;
  ASSERT_EQ(machine->create_new("C:\\Y\\B\\F.TXT", kAttrArchive, h), kOk);
  size_t put_n = 0;
  ASSERT_EQ(machine->write(h, "two", 3, put_n), kOk);
  ASSERT_EQ(machine->close(h), kOk);
  EXPECT_EQ(contents("C:\\Y\\B\\F.TXT"), "two");
  // Asked about, renamed away, a new file made under the name: the new one is read.
  ask_link("C:\\Y\\B\\F.TXT");
  ASSERT_EQ(machine->rename("C:\\Y\\B\\F.TXT", "C:\\Y\\B\\G.TXT"), kOk);
  EXPECT_EQ(contents("C:\\Y\\B\\F.TXT"), "error " + std::to_string(kErrFileNotFound));
  ASSERT_EQ(machine->create_new("C:\\Y\\B\\F.TXT", 0, h), kOk);
  ASSERT_EQ(machine->write(h, "three", 5, put_n), kOk);
  ASSERT_EQ(machine->close(h), kOk);
  ask_link("C:\\Y\\B\\F.TXT");
  ASSERT_EQ(machine->rename("C:\\Y\\B\\G.TXT", "C:\\Y\\B\\H.TXT"), kOk);
  EXPECT_EQ(contents("C:\\Y\\B\\F.TXT"), "three");
  EXPECT_EQ(contents("C:\\Y\\B\\H.TXT"), "two");
  // Read-only set through the drive refuses the next delete.
  ASSERT_EQ(machine->set_attr("C:\\Y\\B\\H.TXT", kAttrReadOnly), kOk);
  EXPECT_EQ(machine->remove("C:\\Y\\B\\H.TXT"), kErrAccessDenied);
  ASSERT_EQ(machine->set_attr("C:\\Y\\B\\H.TXT", 0), kOk);
  EXPECT_EQ(machine->remove("C:\\Y\\B\\H.TXT"), kOk);
}

// Inside a lookup scope (one step of a command) the drive takes the directories it checked
// earlier in the scope as they were; its own changes are still seen at once, and the next
// scope looks at the host again.
TEST_F(HostCache, ALookupScopeSeesItsOwnChangesAndTheNextScopeSeesTheHosts) {
  open_lookup_scope();
  ASSERT_EQ(contents("C:\\A\\B\\F.TXT"), "one");
  int h = -1;
  size_t n = 0;
  ASSERT_EQ(machine->create_new("C:\\A\\B\\G.TXT", 0, h), kOk);
  ASSERT_EQ(machine->write(h, "gee", 3, n), kOk);
  ASSERT_EQ(machine->close(h), kOk);
  EXPECT_EQ(contents("C:\\A\\B\\G.TXT"), "gee");
  ASSERT_EQ(machine->rename("C:\\A\\B\\G.TXT", "C:\\A\\B\\H.TXT"), kOk);
  EXPECT_EQ(stat_of("C:\\A\\B\\G.TXT"), kErrFileNotFound);
  EXPECT_EQ(contents("C:\\A\\B\\H.TXT"), "gee");
  ASSERT_EQ(machine->remove("C:\\A\\B\\H.TXT"), kOk);
  ASSERT_EQ(machine->remove("C:\\A\\B\\F.TXT"), kOk);
  ASSERT_EQ(machine->remove_dir("C:\\A\\B"), kOk);
  EXPECT_EQ(stat_of("C:\\A\\B\\F.TXT"), kErrPathNotFound);
  ASSERT_EQ(machine->make_dir("C:\\A\\B"), kOk);
  ASSERT_EQ(machine->create_new("C:\\A\\B\\F.TXT", 0, h), kOk);
  ASSERT_EQ(machine->write(h, "new", 3, n), kOk);
  ASSERT_EQ(machine->close(h), kOk);
  ask_link("C:\\A\\B\\F.TXT");
  EXPECT_EQ(contents("C:\\A\\B\\F.TXT"), "new");
  close_lookup_scope();
  // Changed on the host between two scopes: the next one sees it.
  fs::rename(host("A/B"), host("A/MOVED"));
  ASSERT_EQ(symlink("MOVED", host("A/B").c_str()), 0);
  open_lookup_scope();
  EXPECT_EQ(stat_of("C:\\A\\B\\F.TXT"), kErrPathNotFound);
  close_lookup_scope();
  unlink(host("A/B").c_str());
  fs::rename(host("A/MOVED"), host("A/B"));
  open_lookup_scope();
  EXPECT_EQ(contents("C:\\A\\B\\F.TXT"), "new");
  close_lookup_scope();
  put("A/B/F.TXT", "host");
  fs::rename(host("A"), host("Z"));
  fs::create_directories(host("A/B"));
  put("A/B/F.TXT", "other");
  open_lookup_scope();
  EXPECT_EQ(contents("C:\\A\\B\\F.TXT"), "other");
  EXPECT_EQ(contents("C:\\Z\\B\\F.TXT"), "host");
  close_lookup_scope();
}

// An exclusive create never takes a name a host file has, even one the drive has not seen
// yet (made in the same clock tick as its last look).
TEST_F(HostCache, ExclusiveCreateRefusesUnseenHostFiles) {
  EXPECT_EQ(stat_of("C:\\A\\B\\N.TXT"), kErrFileNotFound);
  for (const char* name : {"N.TXT", "n.txt"}) {
    SCOPED_TRACE(name);
    put(std::string("A/B/") + name, "host");
    int h = -1;
    EXPECT_EQ(machine->create_new("C:\\A\\B\\N.TXT", 0, h), kErrFileExists);
    EXPECT_EQ(kvtest::read_file(host(std::string("A/B/") + name)), "host");
    EXPECT_EQ(contents("C:\\A\\B\\N.TXT"), "host");
    unlink(host(std::string("A/B/") + name).c_str());
    EXPECT_EQ(stat_of("C:\\A\\B\\N.TXT"), kErrFileNotFound);
  }
  EXPECT_FALSE(host_exists("A/B/N.TXT"));
  EXPECT_FALSE(host_exists("A/B/n.txt"));
}

// The time set on a handle is the file's time after the close, whatever was written after
// it through this or another handle of the same file.
TEST_F(HostCache, TheTimeSetOnAHandleSurvivesLaterWrites) {
  const uint16_t date = static_cast<uint16_t>(((2001 - 1980) << 9) | (5 << 5) | 17);
  const uint16_t time = static_cast<uint16_t>((10 << 11) | (20 << 5) | 15);
  const time_t want = from_dos_time(time, date);
  struct Case {
    const char* what;
    int writes_after;  // 0 none, 1 same handle, 2 another handle
  };
  for (const Case& k : {Case{"no write after", 0}, Case{"same handle", 1}, Case{"other handle", 2}}) {
    SCOPED_TRACE(k.what);
    put("A/B/T.TXT", "");
    int h = -1, h2 = -1;
    ASSERT_EQ(machine->open("C:\\A\\B\\T.TXT", OpenMode::ReadWrite, h), kOk);
    ASSERT_EQ(machine->open("C:\\A\\B\\T.TXT", OpenMode::ReadWrite, h2), kOk);
    size_t n = 0;
    ASSERT_EQ(machine->write(h, "abc", 3, n), kOk);
    ASSERT_EQ(machine->set_file_time(h, time, date), kOk);
    if (k.writes_after) {
      usleep(20000);  // a later write would get a later time
      ASSERT_EQ(machine->write(k.writes_after == 1 ? h : h2, "def", 3, n), kOk);
    }
    ASSERT_EQ(machine->close(h), kOk);
    EXPECT_EQ(host_mtime("A/B/T.TXT"), want);
    ASSERT_EQ(machine->close(h2), kOk);
  }
}

// A file made with attributes gains the archive bit when closed after writes; an attribute
// change by path while it is open is not lost at the close.
TEST_F(HostCache, ArchiveBitAtTheCloseOfAFileMadeHere) {
  if (!xattrs_supported()) GTEST_SKIP() << "no user extended attributes here";
  struct Case {
    const char* what;
    uint8_t made;
    int set_while_open;  // -1: none
    uint8_t expect;
  };
  const uint8_t hs = kAttrHidden | kAttrSystem;
  for (const Case& k : {Case{"made without archive", hs, -1, uint8_t(hs | kAttrArchive)},
                        Case{"made plain, system set while open", kAttrArchive, kAttrSystem,
                             uint8_t(kAttrSystem | kAttrArchive)},
                        Case{"made with system, cleared while open", kAttrSystem, 0,
                             uint8_t(kAttrArchive)}}) {
    SCOPED_TRACE(k.what);
    unlink(host("A/B/M.TXT").c_str());
    int h = -1;
    ASSERT_EQ(machine->create_new("C:\\A\\B\\M.TXT", k.made, h), kOk);
    if (k.set_while_open >= 0) {
      ASSERT_EQ(machine->set_attr("C:\\A\\B\\M.TXT", static_cast<uint8_t>(k.set_while_open)), kOk);
    }
    size_t n = 0;
    ASSERT_EQ(machine->write(h, "x", 1, n), kOk);
    ASSERT_EQ(machine->close(h), kOk);
    uint8_t a = 0;
    ASSERT_EQ(machine->get_attr("C:\\A\\B\\M.TXT", a), kOk);
    EXPECT_EQ(a, k.expect);
  }
}

// Inside a scope the drive works in the directories it reached through their descriptors:
// a directory moved away and replaced by a link to another place never takes a read, a
// write or a delete there. After the scope the link is a plain file and the path is gone.
TEST_F(HostCache, ALinkPutInPlaceOfADirectoryInsideAScopeLeadsNowhereElse) {
  char out_tmpl[] = "/tmp/kv_elsewhere.XXXXXX";
  ASSERT_NE(mkdtemp(out_tmpl), nullptr);
  const std::string elsewhere = out_tmpl;
  kvtest::write_file(elsewhere + "/F.TXT", "elsewhere");
  open_lookup_scope();
  ASSERT_EQ(contents("C:\\A\\B\\F.TXT"), "one");
  fs::rename(host("A/B"), host("A/MOVED"));
  ASSERT_EQ(symlink(elsewhere.c_str(), host("A/B").c_str()), 0);
  EXPECT_EQ(contents("C:\\A\\B\\F.TXT"), "one");
  int h = -1;
  size_t n = 0;
  ASSERT_EQ(machine->create_new("C:\\A\\B\\NEW.TXT", 0, h), kOk);
  ASSERT_EQ(machine->write(h, "new", 3, n), kOk);
  ASSERT_EQ(machine->close(h), kOk);
  EXPECT_EQ(machine->remove("C:\\A\\B\\F.TXT"), kOk);
  close_lookup_scope();
  EXPECT_FALSE(fs::exists(elsewhere + "/NEW.TXT"));
  EXPECT_EQ(kvtest::read_file(elsewhere + "/F.TXT"), "elsewhere");
  EXPECT_EQ(kvtest::read_file(host("A/MOVED/NEW.TXT")), "new");
  EXPECT_FALSE(host_exists("A/MOVED/F.TXT"));
  EXPECT_EQ(stat_of("C:\\A\\B\\NEW.TXT"), kErrPathNotFound);
  fs::remove_all(elsewhere);
}

// A listing takes the attribute value it read before only while the entry is unchanged:
// a value set, changed or removed on the host, or a file put in the entry's place, shows at
// the next listing.
TEST_F(HostCache, AttributeValuesChangedOnTheHostShowInTheNextListing) {
  if (!xattrs_supported()) GTEST_SKIP() << "no user extended attributes here";
  auto attr_listed = [&] {
    FindRecord rec{};
    int r = machine->find_first("C:\\A\\B\\F.TXT", 0x37, rec);
    EXPECT_EQ(r, kOk);
    r = machine->find_first("C:\\A\\B\\*.*", 0x37, rec);
    int found = -1;
    while (r == kOk) {
      if (std::string(rec.name) == "F.TXT") found = rec.attr;
      r = machine->find_next(rec);
    }
    return found;
  };
  const std::string f = host("A/B/F.TXT");
  auto set = [&](const char* v) { ASSERT_EQ(setxattr(f.c_str(), kDosAttribXattr, v, std::strlen(v) + 1, 0), 0); };
  EXPECT_EQ(attr_listed(), kAttrArchive);
  set("0x2");
  EXPECT_EQ(attr_listed(), kAttrHidden);
  set("0x4");
  EXPECT_EQ(attr_listed(), kAttrSystem);
  ASSERT_EQ(removexattr(f.c_str(), kDosAttribXattr), 0);
  EXPECT_EQ(attr_listed(), kAttrArchive);
  put("A/B/F.NEW", "other");
  const char* v = "0x6";
  ASSERT_EQ(setxattr(host("A/B/F.NEW").c_str(), kDosAttribXattr, v, 4, 0), 0);
  fs::rename(host("A/B/F.NEW"), f);
  EXPECT_EQ(attr_listed(), kAttrHidden | kAttrSystem);
}

// A directory whose entries take several reads of the directory: every entry is listed once,
// with the bits of its own attribute value, and asked about alone it shows the same bits;
// "." and ".." show the bits of the directory and of its parent.
TEST_F(HostCache, ABigListingHoldsEveryEntryOnceWithItsOwnBits) {
  const bool bits = xattrs_supported();
  const int n = 2500;  // about 80 KiB of directory records
  auto name = [](int i) {
    char b[16];
    std::snprintf(b, sizeof b, "F%05d.TXT", i);
    return std::string(b);
  };
  // Hidden on every 7th, system on every 11th (both on every 77th), none elsewhere.
  auto want = [&](int i) {
    uint8_t a = kAttrArchive;
    if (!bits) return a;
    if (i % 7 == 0) a = kAttrHidden;
    if (i % 11 == 0) a = i % 7 == 0 ? kAttrHidden | kAttrSystem : kAttrSystem;
    return a;
  };
  for (int i = 0; i < n; ++i) {
    const std::string f = host("A/B/" + name(i));
    put("A/B/" + name(i), "x");
    const uint8_t a = want(i);
    if (a != kAttrArchive) {
      char v[8];
      std::snprintf(v, sizeof v, "0x%x", a);
      ASSERT_EQ(setxattr(f.c_str(), kDosAttribXattr, v, std::strlen(v) + 1, 0), 0);
    }
  }
  if (bits) {
    ASSERT_EQ(setxattr(host("A/B").c_str(), kDosAttribXattr, "0x2", 4, 0), 0);
    ASSERT_EQ(setxattr(host("A").c_str(), kDosAttribXattr, "0x5", 4, 0), 0);
  }
  std::vector<int> seen(n, 0);
  FindRecord rec{};
  int r = machine->find_first("C:\\A\\B\\*.*", 0x37, rec);
  int wrong = 0, dots = 0;
  while (r == kOk) {
    int i = -1;
    if (std::string(rec.name) == "." || std::string(rec.name) == "..") {
      ++dots;
      const bool self = std::string(rec.name) == ".";
      const int want_dir = kAttrDirectory | (!bits ? 0 : self ? kAttrHidden : kAttrReadOnly | kAttrSystem);
      EXPECT_EQ(rec.attr, want_dir) << rec.name;
    } else if (std::sscanf(rec.name, "F%05d.TXT", &i) == 1 && i >= 0 && i < n) {
      ++seen[size_t(i)];
      if (rec.attr != want(i) && wrong++ < 5) ADD_FAILURE() << rec.name << " listed with " << int(rec.attr);
    }
    r = machine->find_next(rec);
  }
  EXPECT_EQ(r, kErrNoMoreFiles);
  EXPECT_EQ(dots, 2);
  for (int i = 0; i < n; ++i) EXPECT_EQ(seen[size_t(i)], 1) << name(i);
  for (int i : {0, 11, 77, 2499}) {
    uint8_t a = 0;
    ASSERT_EQ(machine->get_attr("C:\\A\\B\\" + name(i), a), kOk);
    EXPECT_EQ(a, want(i)) << name(i);
    DirItem it;
    ASSERT_EQ(machine->stat("C:\\A\\B\\" + name(i), it), kOk);
    EXPECT_EQ(it.attr, want(i)) << name(i);
  }
}

// Seeks move the handle's position only; the next transfer starts where they left it.
TEST_F(HostCache, ReadsAndWritesStartWhereTheSeeksLeftThem) {
  put("A/B/S.TXT", "0123456789");
  struct Step {
    Whence whence;
    int64_t off;
    int64_t pos;      // -1: the seek fails
    const char* read; // what 3 bytes read next give ("" none)
  };
  const std::vector<Step> steps = {
      {Whence::End, 0, 10, ""},   {Whence::Set, 0, 0, "012"}, {Whence::Cur, 2, 5, "567"},
      {Whence::End, -3, 7, "789"}, {Whence::Cur, -20, -1, ""}, {Whence::Cur, 0, 10, ""},
      {Whence::Set, 4, 4, "456"},  {Whence::End, 5, 15, ""},
  };
  int h = -1;
  ASSERT_EQ(machine->open("C:\\A\\B\\S.TXT", OpenMode::ReadWrite, h), kOk);
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    uint64_t pos = 0;
    int r = machine->seek(h, s.off, s.whence, pos);
    if (s.pos < 0) {
      EXPECT_NE(r, kOk);
      continue;
    }
    ASSERT_EQ(r, kOk);
    EXPECT_EQ(pos, static_cast<uint64_t>(s.pos));
    if (*s.read) {
      char buf[3];
      size_t got = 0;
      ASSERT_EQ(machine->read(h, buf, 3, got), kOk);
      EXPECT_EQ(std::string(buf, got), s.read);
    }
  }
  // A write after a seek past the end lands there (the gap reads as zeros).
  size_t n = 0;
  ASSERT_EQ(machine->write(h, "X", 1, n), kOk);
  ASSERT_EQ(machine->close(h), kOk);
  EXPECT_EQ(kvtest::read_file(host("A/B/S.TXT")), std::string("0123456789") + std::string(5, '\0') + "X");
  // The same on a handle for reading, right after its open.
  ASSERT_EQ(machine->open("C:\\A\\B\\S.TXT", OpenMode::Read, h), kOk);
  uint64_t pos = 0;
  ASSERT_EQ(machine->seek(h, -1, Whence::End, pos), kOk);
  EXPECT_EQ(pos, 15u);
  char c = 0;
  size_t got = 0;
  ASSERT_EQ(machine->read(h, &c, 1, got), kOk);
  EXPECT_EQ(std::string(&c, got), "X");
  ASSERT_EQ(machine->close(h), kOk);
}

}  // namespace
