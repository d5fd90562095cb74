/*
 * Drives the disk changer from scripted answers and checks its result and what is left in drive
 * A:. The fixture starts the program on a temporary machine directory; a test queues one "dialog
 * DISKCHG" block per showing of the dialog, then calls open_disk_changer. The results expected are
 * 0 after a change or an eject, 1 when the dialog is given up and -1 for a drive that is no
 * floppy.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"
#include "platform/headless/headless_backend.h"
#include "platform/script.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "shell/startup.h"
#include "support/oracle.h"

namespace {

class DiskChanger : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory and the backend must be in place before startup() runs.
    setenv("KV_MACHINE", dir.path().c_str(), 1);
    kv::ui::script().clear();
    kv::ui::set_backend(&screen);
    ASSERT_EQ(kv::startup(), 0);
  }
  void TearDown() override {
    kv::shutdown();
    kv::ui::script().clear();
    // The backend pointer is dropped here because screen is destroyed with the fixture.
    kv::ui::set_backend(nullptr);
    unsetenv("KV_MACHINE");
  }
  void answers(const char* text) {
    std::string why;
    ASSERT_EQ(kv::ui::script().parse(text, why), 0) << why;
  }
  kv::dos::FloppyDevice* floppy() { return kv::dos::Machine::current()->drive(0)->floppy(); }

  kvtest::TempDir dir;
  kv::headless::HeadlessBackend screen;
};

TEST_F(DiskChanger, NewBlankDiskOfAChosenFormatIsMountedAndUsable) {
  ASSERT_NE(floppy(), nullptr);
  // The 3.5" HD drive offers 1440 and 720 KB: item 1 is 720.
  answers("dialog DISKCHG\n check 705 1\n select 706 1\n set 707 new720.img\n press 1\n");
  EXPECT_EQ(kv::open_disk_changer('A', nullptr), 0);
  // 80 tracks x 2 sides x 9 sectors x 512 bytes = 737280.
  EXPECT_EQ(std::filesystem::file_size(dir / "new720.img"), 737280u);
  EXPECT_EQ(floppy()->tracks(), 80);
  EXPECT_EQ(floppy()->sectors_per_track(), 9);
  int h = kv::fs_create("A:\\HELLO.TXT");
  ASSERT_GE(h, 0);
  EXPECT_EQ(kv::fs_write(h, "hi", 2), 2);
  EXPECT_EQ(kv::fs_close(h), 0);
  // mtype reads the image from the host, so pending writes must reach it first.
  kv::dos::Machine::current()->flush_all();
  if (kvtest::require_tool("mtype")) {
    std::string out;
    EXPECT_EQ(kvtest::run("MTOOLS_SKIP_CHECK=1 mtype -i " + (dir / "new720.img") + " ::HELLO.TXT", &out), 0);
    EXPECT_EQ(out, "hi");
  }
}

TEST_F(DiskChanger, MissingImageStaysOpenAndEjectLeavesNoDisk) {
  answers("dialog DISKCHG\n set 704 nothere.img\n press 1\n"
          "dialog DISKCHG\n check 708 1\n press 1\n");
  EXPECT_EQ(kv::open_disk_changer('A', nullptr), 0);
  EXPECT_FALSE(floppy()->has_medium());
  EXPECT_GE(screen.beeps(), 1);  // the missing file was refused first
  EXPECT_NE(kv::fs_exists("A:\\"), 0);
}

TEST_F(DiskChanger, ChangeIsRefusedWhileAFileOfTheDiskIsOpen) {
  int h = kv::fs_create("A:\\OPEN.TXT");
  ASSERT_GE(h, 0);
  std::string before = floppy()->image_path();
  // The eject is refused, so the dialog comes back and the second block gives it up, hence the 1.
  answers("dialog DISKCHG\n check 708 1\n press 1\n dialog DISKCHG\n press 2\n");
  EXPECT_EQ(kv::open_disk_changer('A', nullptr), 1);
  EXPECT_TRUE(floppy()->has_medium());
  EXPECT_EQ(floppy()->image_path(), before);
  kv::fs_close(h);
}

TEST_F(DiskChanger, NotAFloppyDrive) { EXPECT_EQ(kv::open_disk_changer('C', nullptr), -1); }

}  // namespace
