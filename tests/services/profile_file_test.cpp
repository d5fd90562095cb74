// Profile files on a temporary machine: host folders made by the test as drives C: and R:
// (R: read-only), reached only through the file-system service layer.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dos/machine.h"
#include "services/fs.h"
#include "services/profile.h"
#include "support/oracle.h"

namespace {

// Builds a fresh machine for each test. host() and names_in() look at the host folder directly,
// past the service layer, so a test sees the bytes and file names that a write really left.
class ProfileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((tmp / "c").c_str(), 0755);
    mkdir((tmp / "c/WINDOWS").c_str(), 0755);
    mkdir((tmp / "r").c_str(), 0755);
    // The drive table must exist before load() reads it; the folders c and r named in it were made
    // just above.
    kvtest::write_file(tmp / "machine.ini",
                       "[drives]\nC=dir:c\nR=dir:r\nR.readonly=1\n");
    machine = std::make_unique<kv::dos::Machine>();
    std::string why;
    ASSERT_EQ(machine->load(tmp.path(), why), 0) << why;
    kv::dos::Machine::set_current(machine.get());
    // The calls without a file name, such as write_profile_string, work on win.ini in this folder.
    kv::set_windows_dir("C:\\WINDOWS");
  }
  void TearDown() override {
    // set_current was given a plain pointer, so it is cleared before the machine is destroyed;
    // otherwise it would point at a dead object.
    kv::dos::Machine::set_current(nullptr);
    machine.reset();
  }
  std::string host(const std::string& rel) const { return tmp / rel; }
  // The names come in the order the host returns them, unsorted, so comparing the whole list is
  // only reliable when one name is expected. A folder that cannot be opened gives an empty list.
  std::vector<std::string> names_in(const std::string& rel) const {
    std::vector<std::string> out;
    if (DIR* d = opendir(host(rel).c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
      }
      closedir(d);
    }
    return out;
  }

  kvtest::TempDir tmp;
  std::unique_ptr<kv::dos::Machine> machine;
};

TEST_F(ProfileFiles, NewFileIsMadeWithCrlfAndReadsBack) {
  const char* ini = "C:\\WINDOWS\\KSTVANE.INI";
  char buf[200];
  // A file that does not exist is no error: the default is copied, and the result is its length
  // without the terminator.
  EXPECT_EQ(kv::get_private_profile_string("kv2", "kv2dir", "none", buf, 200, ini), 4);
  EXPECT_STREQ(buf, "none");
  ASSERT_TRUE(kv::write_private_profile_string("kv2", "kv2dir", "C:\\KV2", ini));
  ASSERT_TRUE(kv::write_private_profile_string("kv2", "kv2design", "1", ini));
  EXPECT_EQ(kvtest::read_file(host("c/WINDOWS/KSTVANE.INI")),
            "[kv2]\r\nkv2dir=C:\\KV2\r\nkv2design=1\r\n");
  EXPECT_EQ(kv::get_private_profile_string("KV2", "KV2DIR", "", buf, 200, ini), 6);
  EXPECT_STREQ(buf, "C:\\KV2");
  EXPECT_EQ(kv::get_private_profile_int("kv2", "kv2design", 0, ini), 1);
  EXPECT_EQ(kv::get_private_profile_int("kv2", "missing", 9, ini), 9);
  // One name in the folder shows that the write left no helper file behind.
  EXPECT_EQ(names_in("c/WINDOWS"), std::vector<std::string>{"KSTVANE.INI"});
}

TEST_F(ProfileFiles, EditKeepsCommentsAndLeavesNoTemporaryFile) {
  kvtest::write_file(host("c/WINDOWS/win.ini"),
                     "; my settings\n[windows]\nload=clock.exe\n; keep me\n\n[intl]\niCountry=1\n");
  // The file uses bare line feeds, and the changed and added lines must use them as well; only a
  // new file starts with CR LF.
  ASSERT_TRUE(kv::write_profile_string("intl", "iCountry", "33"));
  ASSERT_TRUE(kv::write_profile_string("windows", "run", "notepad.exe"));
  EXPECT_EQ(kvtest::read_file(host("c/WINDOWS/win.ini")),
            "; my settings\n[windows]\nload=clock.exe\n; keep me\nrun=notepad.exe\n\n"
            "[intl]\niCountry=33\n");
  char buf[64];
  EXPECT_EQ(kv::get_profile_int("intl", "iCountry", 0), 33);
  EXPECT_EQ(kv::get_profile_string("windows", "LOAD", "", buf, 64), 9);
  EXPECT_STREQ(buf, "clock.exe");
  int n = kv::get_profile_string(nullptr, nullptr, "", buf, 64);
  // The list holds a terminator after each name, 8 + 5 = 13 bytes, so both strings are built with
  // a length; a plain C string would stop after "windows".
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), std::string("windows\0intl\0", 13));
  // delete a key, then a section
  ASSERT_TRUE(kv::write_profile_string("windows", "load", nullptr));
  ASSERT_TRUE(kv::write_profile_string("intl", nullptr, nullptr));
  EXPECT_EQ(kvtest::read_file(host("c/WINDOWS/win.ini")),
            "; my settings\n[windows]\n; keep me\nrun=notepad.exe\n\n");
  // The name is still in lower case: the write replaced the existing file and did not add a second
  // one in another spelling.
  EXPECT_EQ(names_in("c/WINDOWS"), std::vector<std::string>{"win.ini"});
}

TEST_F(ProfileFiles, DeletingFromAMissingFileCreatesNothing) {
  // Removing what is not there counts as success, and the file must not be created just to say so.
  EXPECT_TRUE(kv::write_private_profile_string("a", "b", nullptr, "C:\\NEW.INI"));
  EXPECT_TRUE(kv::write_private_profile_string("a", nullptr, nullptr, "C:\\NEW.INI"));
  EXPECT_TRUE(names_in("c").size() == 1);  // only WINDOWS
}

TEST_F(ProfileFiles, FailedWritesLeaveTheOldFile) {
  const std::string old = "[a]\r\nx=1\r\n";
  // a read-only drive: the new file cannot be made
  kvtest::write_file(host("r/A.INI"), old);
  EXPECT_FALSE(kv::write_private_profile_string("a", "x", "2", "R:\\A.INI"));
  EXPECT_EQ(kvtest::read_file(host("r/A.INI")), old);
  EXPECT_EQ(names_in("r"), std::vector<std::string>{"A.INI"});
  char buf[8];
  // Reading does not need a writable drive, so the old value still comes back.
  EXPECT_EQ(kv::get_private_profile_int("a", "x", 0, "R:\\A.INI"), 1);
  EXPECT_EQ(kv::get_private_profile_string("a", "x", "", buf, 8, "R:\\A.INI"), 1);

  // a read-only file is not written either
  kvtest::write_file(host("c/B.INI"), old);
  // Attribute 0x01 is read-only. The write must respect it and not get around it by putting a new
  // file in the old one's place.
  ASSERT_EQ(kv::fs_set_attributes("C:\\B.INI", 0x01), 0);
  EXPECT_FALSE(kv::write_private_profile_string("a", "x", "2", "C:\\B.INI"));
  ASSERT_EQ(kv::fs_set_attributes("C:\\B.INI", 0x00), 0);
  EXPECT_EQ(kvtest::read_file(host("c/B.INI")), old);

  // a folder that does not exist
  EXPECT_FALSE(kv::write_private_profile_string("a", "x", "2", "C:\\NOSUCH\\C.INI"));
}

TEST_F(ProfileFiles, SystemAndHiddenAttributesSurviveAWrite) {
  kvtest::write_file(host("c/S.INI"), "[a]\r\nx=1\r\n");
  // 0x06 is hidden (0x02) plus system (0x04). Host file systems that cannot store them skip the
  // test, since there is nothing to preserve.
  if (kv::fs_set_attributes("C:\\S.INI", 0x06) != 0)
    GTEST_SKIP() << "this file system keeps no DOS attributes";
  ASSERT_TRUE(kv::write_private_profile_string("a", "x", "2", "C:\\S.INI"));
  kv::FindRecord rec{};
  // Hidden and system files are found only when the search mask asks for them, hence 0x07.
  ASSERT_EQ(kv::fs_find_first("C:\\S.INI", 0x07, &rec), 0);
  // Only the two bits set earlier are compared; others, such as the archive bit, may change with a
  // write.
  EXPECT_EQ(rec.attr & 0x06, 0x06);
  EXPECT_EQ(kvtest::read_file(host("c/S.INI")), "[a]\r\nx=2\r\n");
}

TEST_F(ProfileFiles, LongLinesThroughTheFile) {
  std::string big(5000, 'x');
  ASSERT_TRUE(kv::write_private_profile_string("s", "big", big.c_str(), "C:\\BIG.INI"));
  // The second write has to read the 5000-character line and write it back whole in order to add a
  // key after it.
  ASSERT_TRUE(kv::write_private_profile_string("s", "after", "1", "C:\\BIG.INI"));
  std::vector<char> buf(6000);
  EXPECT_EQ(kv::get_private_profile_string("s", "big", "", buf.data(), 6000, "C:\\BIG.INI"),
            5000);
  EXPECT_EQ(std::string(buf.data()), big);
  EXPECT_EQ(kv::get_private_profile_int("s", "after", 0, "C:\\BIG.INI"), 1);
  EXPECT_EQ(kvtest::read_file(host("c/BIG.INI")), "[s]\r\nbig=" + big + "\r\nafter=1\r\n");
}

}  // namespace
