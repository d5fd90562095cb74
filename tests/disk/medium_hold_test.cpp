// Holding a floppy's medium: the disk changer refuses while data of the disk are kept, and
// a change forced underneath makes every transfer of the drive fail until the hold goes.
#include <gtest/gtest.h>

#include <cstring>

#include "disk/disk_volume.h"
#include "disk/floppy_drive.h"
#include "disk/medium_hold.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"
#include "platform/dos/floppy.h"
#include "platform/headless/headless_backend.h"
#include "services/dialogs.h"
#include "support/started_machine.h"

using namespace kv;

namespace {

class MediumHoldTest : public kvtest::StartedMachine<headless::HeadlessBackend> {
 protected:
  void SetUp() override {
    StartedMachine::SetUp();
    std::string why;
    ASSERT_EQ(0, drive_a().floppy()->insert(other_disk("a.img"), false, why)) << why;
  }
  dos::Machine& machine() { return *dos::Machine::current(); }
  dos::FatDrive& drive_a() { return static_cast<dos::FatDrive&>(*machine().drive(0)); }
  // Another formatted 1.44 MB disk beside the machine.
  std::string other_disk(const std::string& name) {
    std::string why, path = dir / name;
    EXPECT_EQ(0, dos::fat_format_image(path, 0, name.substr(0, name.find('.')), why)) << why;
    return path;
  }
  // The person swaps the disk without asking the program (nothing refuses that).
  void swap_underneath(const std::string& path) {
    std::string why;
    ASSERT_EQ(0, drive_a().open_image(path, false, why)) << why;
  }
  FloppyDrive identified_a() {
    FloppyDrive fd;
    fd.drive_index = 0;
    fd.drive_letter = 'A';
    EXPECT_EQ(0, floppy_identify(fd));
    return fd;
  }
};

TEST_F(MediumHoldTest, ChangeRefusedWhileHeldAndWritesRefusedAfterAChangeUnderneath) {
  std::string disk_a = drive_a().image_path();
  std::string other = other_disk("other.img");
  const std::string other_before = kvtest::read_file(other);

  // A disk copy has read the first track of A: and holds its medium.
  FloppyDrive fd = identified_a();
  ASSERT_EQ(0, floppy_read_track(fd, 0, 0));
  std::string track_of_a(reinterpret_cast<const char*>(g_track_buffer), 18 * 512);
  ASSERT_NE(track_of_a, other_before.substr(0, track_of_a.size()));
  MediumHold hold;
  ASSERT_EQ(0, medium_hold(0, hold));

  // The changer refuses, says why, and the dialog stays for another choice.
  script("dialog DISKCHG\n set 704 other.img\n press 1\n dialog DISKCHG\n check 708 1\n press 1\n"
         "dialog DISKCHG\n press 2\n");
  EXPECT_EQ(1, open_disk_changer('A', nullptr));
  EXPECT_EQ(disk_a, drive_a().image_path());
  EXPECT_NE(std::string::npos, transcript().find("changement refusé")) << transcript();
  std::string why;
  EXPECT_EQ(dos::kErrDiskChange, machine().mount({'A', "floppy", other, "1440", false}, why));
  EXPECT_EQ(0, medium_check(hold));

  // Forced underneath: nothing reaches the other disk, whichever way it is written.
  swap_underneath(other);
  EXPECT_EQ(3524, medium_check(hold));
  EXPECT_EQ(1, floppy_write_track(fd, 0, 0));
  EXPECT_EQ(3524, fd.last_error);
  EXPECT_NE(std::string::npos, message().find("Disquette déjà changée")) << message();
  EXPECT_EQ(1, floppy_format_track(fd, 1, 5, true));
  EXPECT_EQ(3524, raw_write_sector(0, 0, g_track_buffer));
  // Reading on would mix two disks in the kept data: refused as well.
  uint8_t sector[512];
  EXPECT_EQ(3524, raw_read_sector(0, 0, sector));
  EXPECT_EQ(1, floppy_read_track(fd, 0, 1));
  EXPECT_EQ(other_before, kvtest::read_file(other));

  // The hold given up and taken again on the disk now in the drive: the copy goes on.
  medium_release(hold);
  ASSERT_EQ(0, medium_hold(0, hold));
  std::memcpy(g_track_buffer, track_of_a.data(), track_of_a.size());
  EXPECT_EQ(0, floppy_write_track(fd, 0, 0));
  EXPECT_EQ(track_of_a, kvtest::read_file(other).substr(0, track_of_a.size()));
  medium_release(hold);
  EXPECT_FALSE(drive_a().medium_held());
  script("dialog DISKCHG\n set 704 " + disk_a + "\n press 1\n");
  EXPECT_EQ(0, open_disk_changer('A', nullptr));
  EXPECT_EQ(disk_a, drive_a().image_path());
}

TEST_F(MediumHoldTest, AnOpenVolumeHoldsItsDiskUntilClosed) {
  std::string disk_a = drive_a().image_path();
  std::string other = other_disk("other.img");
  const std::string other_before = kvtest::read_file(other);
  DiskVolume v;
  ASSERT_EQ(0, volume_open(v, 50, 'A', 0));
  v.write_guard = kWriteGuardArmed;
  ASSERT_EQ(0, volume_load_sector(v, root_dir_sector(v)));
  std::string why;
  EXPECT_NE(0, drive_a().floppy()->eject(why));
  EXPECT_TRUE(drive_a().floppy()->has_medium());

  swap_underneath(other);
  volume_slot(v, v.current_slot)[0] = 'X';
  volume_mark_dirty(v);
  EXPECT_EQ(1, volume_flush(v));
  EXPECT_NE(std::string::npos, message().find("Disquette déjà changée")) << message();
  EXPECT_EQ(1, volume_load_sector(v, 40));
  volume_close(v);
  EXPECT_EQ(other_before, kvtest::read_file(other));
  // Closed: the disk may change again, and a new volume works on the new disk.
  EXPECT_FALSE(drive_a().medium_held());
  ASSERT_EQ(0, volume_open(v, 50, 'A', 0));
  volume_close(v);
  EXPECT_EQ(0, drive_a().floppy()->eject(why)) << why;
}

TEST_F(MediumHoldTest, HoldNeedsADiskAndSurvivesNoReplacedDrive) {
  MediumHold hold;
  EXPECT_EQ(2079, medium_hold(25, hold));  // no Z:
  EXPECT_EQ(2079, medium_check(hold));
  std::string why;
  ASSERT_EQ(0, drive_a().floppy()->eject(why)) << why;
  EXPECT_EQ(2079, medium_hold(0, hold));
  EXPECT_EQ(-1, hold.drive_index);
  // A drive line replaced while nothing holds it: an old token does not match the new one
  // and giving it up touches nothing there.
  std::string other = other_disk("other.img");
  ASSERT_EQ(0, drive_a().floppy()->insert(other, false, why)) << why;
  ASSERT_EQ(0, medium_hold(0, hold));
  MediumHold stale = hold;
  medium_release(hold);
  ASSERT_EQ(0, machine().mount({'A', "floppy", other_disk("third.img"), "1440", false}, why))
      << why;
  EXPECT_EQ(3524, medium_check(stale));
  ASSERT_EQ(0, medium_hold(0, hold));
  medium_release(stale);
  EXPECT_TRUE(drive_a().medium_held());
  medium_release(hold);
  EXPECT_FALSE(drive_a().medium_held());
}

}  // namespace
