// DOS names on a host directory: plain names, aliases, their stability, and that every
// operation on a name reaches exactly the host file it stands for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/machine_fixture.h"
#include "platform/dos/host_names.h"

using namespace kv::dos;

namespace {

class HostNames : public kvtest::MachineFixture {
 protected:
  // DOS name -> host contents, for every entry of C:\ (mask 0x37).
  std::map<std::string, uint8_t> listing(const std::string& pattern = "C:\\*.*") {
    std::map<std::string, uint8_t> out;
    FindRecord rec{};
    int r = machine->find_first(pattern, 0x37, rec);
    while (r == kOk) {
      out[rec.name] = rec.attr;
      r = machine->find_next(rec);
    }
    EXPECT_EQ(r, kErrNoMoreFiles);
    return out;
  }
  std::string read_dos(const std::string& path) {
    int h = -1;
    if (machine->open(path, OpenMode::Read, h)) return "<missing>";
    char buf[256];
    size_t got = 0;
    machine->read(h, buf, sizeof buf, got);
    machine->close(h);
    return std::string(buf, got);
  }
  void write_dos(const std::string& path, const std::string& bytes) {
    int h = -1;
    ASSERT_EQ(machine->create(path, 0, h), kOk) << path;
    size_t put = 0;
    ASSERT_EQ(machine->write(h, bytes.data(), bytes.size(), put), kOk);
    ASSERT_EQ(machine->close(h), kOk);
  }
};

TEST_F(HostNames, AwkwardHostNamesGetPlainNamesOrAliases) {
  struct Case {
    const char* host;
    const char* dos;  // ANSI
  } cases[] = {
      {"readme.txt", "README.TXT"},          // lower case, valid: shown upper-cased
      {"Mixed.C", "MIXED.C"},                // mixed case, no collision
      {"DATA.TXT", "DATA.TXT"},              // exact upper case keeps the plain name...
      {"DATA.txt", "DATA~1.TXT"},            // ...the names colliding with it get aliases,
      {"Data.TXT", "DATA~2.TXT"},            // numbered in sorted host-name order
      {"my file.doc", "MYFILE~1.DOC"},       // blank
      {"caf\xc3\xa9.txt", "CAF\xc9.TXT"},    // accent inside code page 1252
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "__~1.TXT"},  // outside 1252
      {"bad\xff.txt", "BAD_~1.TXT"},         // not UTF-8
      {".profile", "PROFIL~1"},             // leading dot: alias, hidden
      {"toolongname.c", "TOOLON~1.C"},       // name too long
      {"index.html", "INDEX~1.HTM"},         // extension too long
      {"a+b.txt", "A_B~1.TXT"},              // character DOS refuses
      {"two.dots.txt", "TWODOT~1.TXT"},      // second dot
  };
  for (const Case& c : cases) put(c.host, c.host);
  auto names = listing();
  ASSERT_EQ(names.size(), std::size(cases));
  for (const Case& c : cases) {
    ASSERT_TRUE(names.count(c.dos)) << c.host << " should be " << c.dos;
    // Each name reaches exactly its own host file.
    EXPECT_EQ(read_dos(std::string("C:\\") + c.dos), c.host) << c.dos;
  }
  EXPECT_TRUE(names["PROFIL~1"] & kAttrHidden);
  EXPECT_FALSE(names["README.TXT"] & kAttrHidden);
  // Lower-case spellings in a path are upper-cased first.
  EXPECT_EQ(read_dos("c:\\data~2.txt"), "Data.TXT");
  EXPECT_EQ(read_dos("c:\\caf\xe9.txt"), "caf\xc3\xa9.txt");
}

TEST_F(HostNames, AliasesStayWithTheirFileAndAreNeverReused) {
  put("Long Name One.txt", "one");
  put("Long Name Two.txt", "two");
  auto before = listing();
  ASSERT_TRUE(before.count("LONGNA~1.TXT"));
  ASSERT_TRUE(before.count("LONGNA~2.TXT"));
  // The first one goes (through DOS); a new long name appears on the host.
  ASSERT_EQ(machine->remove("C:\\LONGNA~1.TXT"), kOk);
  EXPECT_FALSE(host_exists("Long Name One.txt"));
  EXPECT_TRUE(host_exists("Long Name Two.txt"));
  put("Long Name Three.txt", "three");
  auto after = listing();
  EXPECT_FALSE(after.count("LONGNA~1.TXT"));
  EXPECT_EQ(read_dos("C:\\LONGNA~2.TXT"), "two");
  EXPECT_EQ(read_dos("C:\\LONGNA~3.TXT"), "three");
  // The freed alias names nothing: an operation on it fails as for a missing file.
  int h = -1;
  EXPECT_EQ(machine->open("C:\\LONGNA~1.TXT", OpenMode::Read, h), kErrFileNotFound);
  EXPECT_EQ(machine->remove("C:\\LONGNA~1.TXT"), kErrFileNotFound);
  // The same host name coming back gets its own alias again.
  put("Long Name One.txt", "one again");
  EXPECT_EQ(read_dos("C:\\LONGNA~1.TXT"), "one again");
}

TEST_F(HostNames, AliasOfAFileRemovedOnTheHostFailsAsMissing) {
  put("Some Long Name.txt", "x");
  ASSERT_TRUE(listing().count("SOMELO~1.TXT"));
  unlink(host("Some Long Name.txt").c_str());
  put("Some Long Name2.txt", "other");  // would have been ~1 if numbers were reused
  uint8_t attr = 0;
  EXPECT_EQ(machine->get_attr("C:\\SOMELO~1.TXT", attr), kErrFileNotFound);
  EXPECT_EQ(read_dos("C:\\SOMELO~2.TXT"), "other");
}

TEST_F(HostNames, NewcomerCollidingWithAShownPlainNameGetsAnAlias) {
  put("notes.txt", "lower");
  ASSERT_TRUE(listing().count("NOTES.TXT"));
  put("NOTES.TXT", "upper");  // appears after the listing
  auto names = listing();
  EXPECT_EQ(read_dos("C:\\NOTES.TXT"), "lower");  // still the file it stood for
  ASSERT_TRUE(names.count("NOTES~1.TXT"));
  EXPECT_EQ(read_dos("C:\\NOTES~1.TXT"), "upper");
}

TEST_F(HostNames, DosNamesReachTheLowerCaseHostFileAndNewFilesAreUpperCase) {
  put("readme.txt", "old");
  write_dos("C:\\README.TXT", "new");  // create = truncate the same host file
  EXPECT_EQ(kvtest::read_file(host("readme.txt")), "new");
  EXPECT_FALSE(host_exists("README.TXT"));
  write_dos("C:\\fresh.txt", "f");
  EXPECT_TRUE(host_exists("FRESH.TXT"));
  ASSERT_EQ(machine->make_dir("C:\\newdir"), kOk);
  struct stat st;
  EXPECT_EQ(lstat(host("NEWDIR").c_str(), &st), 0);
  // Rename through DOS gives an upper-case host name too.
  ASSERT_EQ(machine->rename("C:\\README.TXT", "C:\\NEWDIR\\read.me"), kOk);
  EXPECT_EQ(kvtest::read_file(host("NEWDIR/READ.ME")), "new");
  EXPECT_FALSE(host_exists("readme.txt"));
}

TEST_F(HostNames, DeepPathsThroughAliasedDirectories) {
  mkdir(host("Program Files").c_str(), 0755);
  mkdir(host("Program Files/sub dir").c_str(), 0755);
  put("Program Files/sub dir/x.txt", "deep");
  EXPECT_EQ(read_dos("C:\\PROGRA~1\\SUBDIR~1\\X.TXT"), "deep");
  EXPECT_EQ(read_dos("C:\\PROGRA~1\\SUBDIR~1\\..\\SUBDIR~1\\.\\X.TXT"), "deep");
  ASSERT_EQ(machine->change_dir("C:\\PROGRA~1"), kOk);
  EXPECT_EQ(read_dos("SUBDIR~1\\X.TXT"), "deep");
  std::string cur;
  ASSERT_EQ(machine->current_dir(3, cur), kOk);
  EXPECT_EQ(cur, "PROGRA~1");
}

TEST_F(HostNames, RenamingADirectoryKeepsTheNamesInside) {
  mkdir(host("D1").c_str(), 0755);
  put("D1/long name b.txt", "b");
  ASSERT_EQ(read_dos("C:\\D1\\LONGNA~1.TXT"), "b");
  put("D1/long name a.txt", "a");  // sorts first, but comes second
  ASSERT_EQ(read_dos("C:\\D1\\LONGNA~2.TXT"), "a");
  ASSERT_EQ(machine->rename("C:\\D1", "C:\\D2"), kOk);
  EXPECT_EQ(read_dos("C:\\D2\\LONGNA~1.TXT"), "b");
  EXPECT_EQ(read_dos("C:\\D2\\LONGNA~2.TXT"), "a");
}

TEST(HostNameTable, FirstAssignmentIsDeterministicWhateverTheDirectoryOrder) {
  std::vector<std::string> a = {"Zeta long.txt", "alpha long.txt", "Alpha Long.txt"};
  std::vector<std::string> b = {"Alpha Long.txt", "Zeta long.txt", "alpha long.txt"};
  HostNameTable ta, tb;
  ta.update(a);
  tb.update(b);
  for (const auto& h : a) {
    ASSERT_NE(ta.dos_of(h), nullptr);
    EXPECT_EQ(*ta.dos_of(h), *tb.dos_of(h));
  }
  EXPECT_EQ(*ta.dos_of("Alpha Long.txt"), "ALPHAL~1.TXT");
  EXPECT_EQ(*ta.dos_of("alpha long.txt"), "ALPHAL~2.TXT");
  EXPECT_EQ(*ta.dos_of("Zeta long.txt"), "ZETALO~1.TXT");
}

TEST(HostNameTable, AliasNumbersGrowIntoTheNamePart) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("longfilename " + std::to_string(i) + ".txt");
  HostNameTable t;
  t.update(names);
  std::set<std::string> seen;
  for (const auto& h : names) {
    ASSERT_NE(t.dos_of(h), nullptr);
    EXPECT_TRUE(seen.insert(*t.dos_of(h)).second) << *t.dos_of(h);
    EXPECT_LE(t.dos_of(h)->find('.'), 8u);
  }
  EXPECT_TRUE(seen.count("LONGFI~9.TXT"));
  EXPECT_TRUE(seen.count("LONGF~10.TXT"));
  // A host name that is itself shaped like an alias keeps its plain name, and the
  // aliases go round it.
  HostNameTable u;
  u.update({"LONGFI~1.TXT", "longfilename.txt"});
  EXPECT_EQ(*u.dos_of("LONGFI~1.TXT"), "LONGFI~1.TXT");
  EXPECT_EQ(*u.dos_of("longfilename.txt"), "LONGFI~2.TXT");
}

}  // namespace

namespace {

TEST_F(HostNames, NamesKeepTheirMeaningAfterHundredsOfOtherDirectories) {
  mkdir(host("KEEP").c_str(), 0755);
  mkdir(host("CASE").c_str(), 0755);
  put("KEEP/Long Name One.txt", "one");
  put("CASE/notes.txt", "lower");
  ASSERT_TRUE(listing("C:\\KEEP\\*.*").count("LONGNA~1.TXT"));
  ASSERT_TRUE(listing("C:\\CASE\\*.*").count("NOTES.TXT"));
  unlink(host("KEEP/Long Name One.txt").c_str());
  put("KEEP/Long Name Two.txt", "two");
  // Many more directories than the drive keeps name tables for.
  for (int i = 0; i < 600; ++i) {
    char dir[16];
    std::snprintf(dir, sizeof dir, "D%03d", i);
    mkdir(host(dir).c_str(), 0755);
    put(std::string(dir) + "/F.TXT", dir);
    ASSERT_EQ(listing("C:\\" + std::string(dir) + "\\*.*").size(), 3u) << dir;  // ., .., F.TXT
  }
  put("CASE/NOTES.TXT", "upper");  // would take the plain name in a table made anew
  EXPECT_EQ(read_dos("C:\\CASE\\NOTES.TXT"), "lower");
  EXPECT_EQ(read_dos("C:\\CASE\\NOTES~1.TXT"), "upper");
  EXPECT_EQ(read_dos("C:\\KEEP\\LONGNA~1.TXT"), "<missing>");  // never given to another file
  EXPECT_EQ(read_dos("C:\\KEEP\\LONGNA~2.TXT"), "two");
  EXPECT_EQ(read_dos("C:\\D000\\F.TXT"), "D000");
  EXPECT_EQ(read_dos("C:\\D599\\F.TXT"), "D599");
}

// The tables of directories with aliases are bounded too: past the limit the one used
// longest ago goes (its aliases are made again from the directory), but never one a pane
// shows, whose names keep their meaning while it is on show.
TEST_F(HostNames, TablesWithAliasesAreBoundedExceptThoseOnShow) {
  const int pane = 0;  // the holder of the shown directory
  for (const char* d : {"SHOWN", "OTHER"}) {
    mkdir(host(d).c_str(), 0755);
    put(std::string(d) + "/Long Name One.txt", "one");
    ASSERT_TRUE(listing(std::string("C:\\") + d + "\\*.*").count("LONGNA~1.TXT")) << d;
    unlink(host(std::string(d) + "/Long Name One.txt").c_str());
    put(std::string(d) + "/Long Name Two.txt", "two");
    ASSERT_TRUE(listing(std::string("C:\\") + d + "\\*.*").count("LONGNA~2.TXT")) << d;
  }
  machine->show_names(&pane, "C:\\SHOWN");
  for (int i = 0; i < 300; ++i) {
    char dir[16];
    std::snprintf(dir, sizeof dir, "A%03d", i);
    mkdir(host(dir).c_str(), 0755);
    put(std::string(dir) + "/A long name.txt", dir);
    ASSERT_EQ(listing("C:\\" + std::string(dir) + "\\*.*").count("ALONGN~1.TXT"), 1u) << dir;
  }
  EXPECT_EQ(read_dos("C:\\SHOWN\\LONGNA~1.TXT"), "<missing>");  // never given to another file
  EXPECT_EQ(read_dos("C:\\SHOWN\\LONGNA~2.TXT"), "two");
  // The other table went: made again from the directory as it is now.
  EXPECT_EQ(read_dos("C:\\OTHER\\LONGNA~1.TXT"), "two");
  EXPECT_EQ(read_dos("C:\\A299\\ALONGN~1.TXT"), "A299");
  // Shown elsewhere: the directory is no longer held.
  machine->show_names(&pane, "C:\\A000");
  for (int i = 300; i < 600; ++i) {
    char dir[16];
    std::snprintf(dir, sizeof dir, "A%03d", i);
    mkdir(host(dir).c_str(), 0755);
    put(std::string(dir) + "/A long name.txt", dir);
    ASSERT_EQ(listing("C:\\" + std::string(dir) + "\\*.*").size(), 3u) << dir;
  }
  EXPECT_EQ(read_dos("C:\\SHOWN\\LONGNA~1.TXT"), "two");
}

}  // namespace
