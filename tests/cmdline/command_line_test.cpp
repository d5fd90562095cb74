// The command line: options and arguments, and the drives that images and folders become.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dos/machine_fixture.h"
#include "platform/dos/floppy.h"
#include "platform/dos/start_media.h"
#include "shell/command_line.h"
#include "support/oracle.h"

namespace {

// Checks the way from start arguments to drives in three steps: parsing argv, classifying a path
// by file type and size, and mounting it on a machine. The first two steps run tables of cases; in
// ParseCase a row with a non-zero rc is judged by its message alone. The mount tests use
// StartMediaMount, whose machine starts with the drives from drive_lines(). Order matters there,
// because each newly mounted medium takes a letter that later ones can no longer get.
struct ParseCase {
  std::vector<const char*> args;
  int rc;
  bool help, version;
  std::string machine;
  std::vector<std::string> media;
  std::string error;  // a part of the message, for rc 2
};

// A bare "--" ends the options, so "-odd.img" and even "--help" after it are media. An option may
// also follow a medium, as in "a.img -m m2".
TEST(CommandLine, ParsesOptionsAndArgumentsAndRefusesWhatItDoesNotKnow) {
  const ParseCase cases[] = {
      {{}, 0, false, false, "", {}, ""},
      {{"--help"}, 0, true, false, "", {}, ""},
      {{"-h"}, 0, true, false, "", {}, ""},
      {{"--version"}, 0, false, true, "", {}, ""},
      {{"-V"}, 0, false, true, "", {}, ""},
      {{"--machine", "m", "a.img", "dir"}, 0, false, false, "m", {"a.img", "dir"}, ""},
      {{"a.img", "-m", "m2"}, 0, false, false, "m2", {"a.img"}, ""},
      {{"--machine=/x/y"}, 0, false, false, "/x/y", {}, ""},
      {{"--", "-odd.img", "--help"}, 0, false, false, "", {"-odd.img", "--help"}, ""},
      {{"--bogus"}, 2, false, false, "", {}, "unknown option '--bogus'"},
      {{"a.img", "-x"}, 2, false, false, "", {}, "unknown option '-x'"},
      {{"--machine"}, 2, false, false, "", {}, "'--machine' needs a machine folder"},
      {{"-m", ""}, 2, false, false, "", {}, "'-m' needs a machine folder"},
      {{"--machine="}, 2, false, false, "", {}, "needs a machine folder"},
      {{""}, 2, false, false, "", {}, "empty argument"},
  };
  for (const ParseCase& c : cases) {
    // The parser gets argv with the program name in front, as main does. No row expects
    // "kestrelvane" among its media, so it must be skipped.
    std::vector<const char*> argv{"kestrelvane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    kv::CommandLine cl;
    std::string error;
    // A row without arguments has no args[0] to read, hence the "(none)".
    std::string label = "case starting with " + std::string(c.args.empty() ? "(none)" : c.args[0]);
    ASSERT_EQ(kv::parse_command_line(int(argv.size()), argv.data(), cl, error), c.rc) << label;
    if (c.rc != 0) {
      EXPECT_NE(error.find(c.error), std::string::npos) << label << ": " << error;
      continue;
    }
    EXPECT_EQ(cl.help, c.help) << label;
    EXPECT_EQ(cl.version, c.version) << label;
    EXPECT_EQ(cl.machine, c.machine) << label;
    EXPECT_EQ(cl.media, c.media) << label;
  }
}

TEST(StartMedia, ClassifiesByWhatThePathIsAndByTheFloppySizes) {
  kvtest::TempDir dir;
  struct SizeCase {
    long long bytes;
    const char* kind;
    const char* type;
  } sizes[] = {
      {1474560, "floppy", "1440"}, {1228800, "floppy", "1200"}, {737280, "floppy", "720"},
      {368640, "floppy", "360"},   {163840, "floppy", "360"},   {327680, "floppy", "360"},
      {1474560 + 512, "image", ""}, {8 << 20, "image", ""},
  };
  for (const SizeCase& c : sizes) {
    std::string path = dir / ("s" + std::to_string(c.bytes) + ".img");
    // truncate creates a file that reads as zeros, so there is no boot sector to go by and the
    // size alone decides. 1474560 is 1440 * 1024 and gives type 1440, while 512 bytes more already
    // make it a plain image.
    ASSERT_EQ(kvtest::run("truncate -s " + std::to_string(c.bytes) + " " + path), 0);
    kv::dos::DriveSpec medium;
    std::string why;
    ASSERT_EQ(kv::dos::classify_start_medium(path, medium, why), 0) << c.bytes << ": " << why;
    EXPECT_EQ(medium.kind, c.kind) << c.bytes;
    EXPECT_EQ(medium.floppy_type, c.type) << c.bytes;
    EXPECT_EQ(medium.target, path);
  }

  kv::dos::DriveSpec medium;
  std::string why;
  ASSERT_EQ(kv::dos::classify_start_medium(dir.path(), medium, why), 0) << why;
  EXPECT_EQ(medium.kind, "dir");

  // What can never be a drive is refused before anything is mounted.
  kvtest::write_file(dir / "empty.img", "");
  // Opening a FIFO for reading normally blocks until a writer comes, so the file type has to be
  // found without a plain open, or the test would hang.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::pair<std::string, std::string> refused[] = {
      {dir / "missing.img", "No such file"},
      {dir / "empty.img", "empty"},
      {dir / "fifo", "neither a regular file nor a folder"},
  };
  for (const auto& [path, reason] : refused) {
    // Emptied for each row, so that the reason of the row before cannot satisfy the search.
    why.clear();
    EXPECT_EQ(kv::dos::classify_start_medium(path, medium, why), -1) << path;
    EXPECT_NE(why.find(reason), std::string::npos) << path << ": " << why;
  }
}

// A machine with an empty floppy drive A:, C: and H:, as the default machine has.
class StartMediaMount : public kvtest::MachineFixture {
 protected:
  // The folder is created here because the H: line names it. B: and D: to G: stay free for the
  // tests.
  std::string drive_lines() override {
    mkdir((tmp / "h").c_str(), 0755);
    return "A=floppy:\nA.type=1440\nC=dir:c\nH=dir:h\n";
  }
  // Uses EXPECT because ASSERT cannot return from a function with a result. A letter that was
  // never set comes back as 0 and fails the caller's comparison too.
  char mount(const std::string& path) {
    char letter = 0;
    std::string why;
    EXPECT_EQ(kv::dos::mount_start_medium(*machine, path, letter, why), 0) << path << ": " << why;
    return letter;
  }
};

TEST_F(StartMediaMount, EachMediumTakesTheFirstFreeLetterOfItsKind) {
  ASSERT_TRUE(kvtest::require_tool("mkfs.fat"));
  const std::string ini_before = kvtest::read_file(tmp / "machine.ini");
  const std::string f1 = tmp / "f1.img", f2 = tmp / "f2.img", hd = tmp / "hd.img";
  // mkfs.fat counts in blocks of 1024 bytes: 1440 gives exactly the floppy size 1474560, 8192
  // gives 8 MiB. The different volume labels later tell which medium sits behind which letter.
  ASSERT_EQ(kvtest::run("mkfs.fat -C -n FLOP1 " + f1 + " 1440 >/dev/null && mkfs.fat -C -n FLOP2 " +
                        f2 + " 1440 >/dev/null && mkfs.fat -C -F 16 -s 2 -n HARD " + hd + " 8192 >/dev/null"),
            0);
  mkdir((tmp / "folder").c_str(), 0755);

  // A: is a floppy drive already (without a disk): the first floppy disk goes into B:.
  EXPECT_EQ(mount(f1), 'B');
  ASSERT_NE(machine->floppy(1), nullptr);
  EXPECT_TRUE(machine->floppy(1)->has_medium());
  EXPECT_EQ(machine->drive_spec('B')->floppy_type, "1440");
  // No floppy drive is left: the next one is a plain volume image from C: on (D:).
  EXPECT_EQ(mount(f2), 'D');
  EXPECT_EQ(machine->drive_spec('D')->kind, "image");
  EXPECT_EQ(mount(hd), 'E');
  EXPECT_EQ(mount(tmp / "folder"), 'F');  // H: is taken, F: is not
  EXPECT_EQ(machine->drive_spec('F')->kind, "dir");

  // Each drive reads its own medium.
  const std::pair<char, std::string> labels[] = {{'B', "FLOP1"}, {'D', "FLOP2"}, {'E', "HARD"}};
  for (const auto& [letter, label] : labels) {
    kv::dos::FindRecord rec;
    std::string pattern = std::string(1, letter) + ":\\*.*";
    // Attribute 0x08 asks for the volume label. Only as many characters as the expected label has
    // are compared, so whatever follows it in the name does not matter.
    ASSERT_EQ(machine->find_first(pattern, 0x08, rec), 0) << pattern;
    EXPECT_EQ(std::string(rec.name).substr(0, label.size()), label) << pattern;
  }
  // A medium that is a drive already is shown there, not mounted twice.
  EXPECT_EQ(mount(tmp / "./f1.img"), 'B');
  EXPECT_EQ(mount(tmp / "folder/"), 'F');
  EXPECT_EQ(mount(tmp / "h"), 'H');
  // G: would have been the next free letter, so its absence shows that the three repeated mounts
  // added no drive.
  EXPECT_EQ(machine->drive_spec('G'), nullptr);

  // The run's drives never reach the machine file.
  EXPECT_EQ(kvtest::read_file(tmp / "machine.ini"), ini_before);
}

TEST_F(StartMediaMount, AnImageThatIsNoFatVolumeIsRefusedWithItsReason) {
  // 4096 bytes is none of the floppy sizes, and the fill is no boot sector: its bytes-per-sector
  // field would read 0x5A5A, or 23130.
  kvtest::write_file(tmp / "junk.img", std::string(4096, '\x5A'));
  char letter = 'Q';
  std::string why;
  EXPECT_EQ(kv::dos::mount_start_medium(*machine, tmp / "junk.img", letter, why), -1);
  // The preset letter must survive a refusal, and D:, which the image would have taken, must stay
  // free.
  EXPECT_EQ(letter, 'Q');
  EXPECT_EQ(why.rfind("not usable as a FAT12/FAT16 volume image (", 0), 0u) << why;
  // The reason leaves the path out, so a caller can put the path in front without showing it
  // twice.
  EXPECT_EQ(why.find(tmp / "junk.img"), std::string::npos) << why;
  EXPECT_EQ(machine->drive_spec('D'), nullptr);
}

}  // namespace
