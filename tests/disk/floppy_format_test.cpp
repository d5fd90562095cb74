// Format, erase and the surface test of floppy images, driven through the command table and
// the script as a user would, checked with mtools and fsck.fat.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "disk/disk_work.h"
#include "disk/floppy_commands.h"
#include "disk/floppy_format.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"
#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"
#include "platform/headless/headless_backend.h"
#include "platform/script.h"
#include "shell/dispatcher.h"
#include "shell/options.h"
#include "support/started_machine.h"

using namespace kv;

namespace {

std::string q(const std::string& s) { return "'" + s + "'"; }

class FloppyFormatTest : public kvtest::StartedMachine<headless::HeadlessBackend> {
 protected:
  // A: the default 1.44 MB drive; B: a 5.25" high-density drive with a 1.2 MB disk.
  void extra_drives() override {
    std::string why;
    ASSERT_EQ(0, dos::fat_format_image(dir / "b.img", 1, "B", why)) << why;
    add_drive_line("B=floppy:b.img");
    add_drive_line("B.type=1200");
  }
  void SetUp() override {
    StartedMachine::SetUp();
    std::string why;
    ASSERT_EQ(0, dos::fat_format_image(image('A'), 0, "A", why)) << why;
    insert('A');
  }
  // Puts the disk (with its faults file, if any) into its drive again.
  void insert(char letter) {
    auto& d = static_cast<dos::FatDrive&>(*dos::Machine::current()->drive(letter - 'A'));
    std::string why;
    ASSERT_EQ(0, d.floppy()->insert(image(letter), false, why)) << why;
  }
  void faults(char letter, const std::string& rules) {
    kvtest::write_file(image(letter) + ".faults", rules);
    insert(letter);
  }
  std::string image(char letter) { return dir / (letter == 'A' ? "a.img" : "b.img"); }
  // Format through DISKFORMAT: list item, radio button, verify box.
  void format(int item, int radio, bool verify = false, const std::string& work = "") {
    script("dialog DISKFORMAT\n select 445 " + std::to_string(item) + "\n check " +
           std::to_string(radio) + " 1\n check 201 " + (verify ? "1" : "0") + "\n press 1\n" + work);
    dispatch_main_command(9066, false);
  }
  std::string bytes(const std::string& path, size_t at, size_t n) {
    return kvtest::read_file(path).substr(at, n);
  }
  std::string tool(const std::string& cmd, int* status = nullptr) {
    std::string out;
    int st = kvtest::run(cmd + " 2>&1", &out);
    if (status) *status = st;
    return out;
  }
};

struct FormatCase {
  int kb;
  char drive;
  int item;
  int radio;
};

// Every format against mformat's BPB, and clean for fsck.fat and mdir.
TEST_F(FloppyFormatTest, EveryFormatWritesTheBootSectorOfItsSizeThatToolsAccept) {
  ASSERT_TRUE(kvtest::require_tool("mformat"));
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  const FormatCase cases[] = {{160, 'B', 1, 504}, {180, 'B', 1, 505}, {320, 'B', 1, 506},
                              {360, 'B', 1, 507}, {1200, 'B', 1, 508}, {720, 'A', 0, 509},
                              {1440, 'A', 0, 510}};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.kb);
    format(c.item, c.radio);
    const std::string img = image(c.drive);
    EXPECT_EQ(kvtest::read_file(img).size(), static_cast<size_t>(c.kb) * 1024);
    const std::string ref = dir / ("ref" + std::to_string(c.kb) + ".img");
    int st = 0;
    std::string out = tool("mformat -C -i " + q(ref) + " -f " + std::to_string(c.kb) + " ::", &st);
    ASSERT_EQ(st, 0) << out;
    EXPECT_EQ(bytes(img, 11, 17), bytes(ref, 11, 17));
    EXPECT_EQ(bytes(img, 510, 2), std::string("\x55\xAA", 2));
    out = tool("fsck.fat -n " + q(img), &st);
    EXPECT_EQ(st, 0) << out;
    out = tool("mdir -i " + q(img) + " ::", &st);
    EXPECT_EQ(st, 0) << out;
    EXPECT_EQ(g_disk_work.track(0, 0), kTrackDone);
    EXPECT_EQ(g_disk_work.track(1, 79), c.kb >= 720 ? kTrackDone : kTrackAbsent);
  }
}

// Two disks formatted a few seconds apart get different serials: the stamp reads the clock.
TEST_F(FloppyFormatTest, SerialIsStampedFromTheClockAndOnlyWithTheExtendedSignature) {
  NowFields now{3, 4, 1991 - 1980, 14, 5, 16};  // 14:05:32 on 3 April 1991
  EXPECT_EQ(volume_serial_at(now), (5123u << 16) | 5580u);

  FloppyDrive d;
  d.capacity_kb = 1440;
  d.sectors_per_track = 18;
  uint8_t boot[208] = {};
  boot[38] = 0x29;
  format_build_track_image_from(d, 0, 0, boot, now);
  uint32_t serial;
  std::memcpy(&serial, g_track_buffer + 39, 4);
  EXPECT_EQ(serial, volume_serial_at(now));
  EXPECT_EQ(g_track_buffer[512], 0xF0);
  EXPECT_EQ(g_track_buffer[5120], 0xF0);
  boot[38] = 0;
  format_build_track_image_from(d, 0, 0, boot, now);
  EXPECT_EQ(0u, static_cast<uint32_t>(g_track_buffer[39] | g_track_buffer[40] | g_track_buffer[41] |
                                      g_track_buffer[42]));
  // Other tracks are zeros only.
  std::memset(g_track_buffer, 0xAA, sizeof g_track_buffer);
  format_build_track_image_from(d, 1, 0, boot, now);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g_track_buffer), 18 * 512), std::string(18 * 512, '\0'));

  // The shipped boot start carries the signature: the serial follows the clock.
  NowFields a{}, b{};
  fs_now_fields(&a);
  format(0, 510);
  std::string s1 = bytes(image('A'), 39, 4);
  fs_now_fields(&b);
  ASSERT_EQ(bytes(image('A'), 38, 1), "\x29");
  uint32_t got;
  std::memcpy(&got, s1.data(), 4);
  EXPECT_TRUE(got == volume_serial_at(a) || got == volume_serial_at(b)) << std::hex << got;
}

// A bad track in the middle of a 360 KB disk is shown in the map and its clusters are
// marked bad in the FAT; mdir sees the room left.
TEST_F(FloppyFormatTest, BadTrackIsShownAndMarkedInTheFat) {
  faults('B', "sectors 459-467 all\n");
  format(1, 507);
  EXPECT_EQ(g_disk_work.track(1, 25), kTrackError);
  EXPECT_EQ(g_disk_work.track(0, 25), kTrackDone);
  EXPECT_EQ(g_disk_work.track(1, 26), kTrackDone);
  const std::string img = image('B');
  faults('B', "");
  const std::string fat = bytes(img, 512, 2 * 512);
  auto entry = [&](int c) {
    const int at = c * 3 / 2;
    const int v = static_cast<uint8_t>(fat[at]) | static_cast<uint8_t>(fat[at + 1]) << 8;
    return c & 1 ? v >> 4 : v & 0xFFF;
  };
  EXPECT_EQ(entry(224), 0);
  for (int c = 225; c <= 229; ++c) EXPECT_EQ(entry(c), 0xFF7) << c;
  EXPECT_EQ(entry(230), 0);
  int st = 0;
  std::string out = tool("mdir -i " + q(img) + " ::", &st);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find("357 376 bytes free"), std::string::npos) << out;
  out = tool("fsck.fat -n " + q(img), &st);
  EXPECT_EQ(st, 0) << out;
}

struct TrackZeroCase {
  const char* faults;
  bool error_dialog;
};

// A fault on the first track ends the format: a write-protected disk without the format
// error dialog, a sector not found with it; the same fault further on only marks.
TEST_F(FloppyFormatTest, FirstTrackFaultEndsTheFormat) {
  const TrackZeroCase cases[] = {{"wp\n", false}, {"sectors 0-17 all status=4\n", true}};
  for (const TrackZeroCase& c : cases) {
    SCOPED_TRACE(c.faults);
    faults('A', c.faults);
    const size_t before = screen.dialogs_opened().size();
    format(0, 510, false, c.error_dialog ? "dialog DISKFORMATERROR\n press 1\n" : "");
    EXPECT_TRUE(ui::script().done());
    bool shown = false;
    for (size_t i = before; i < screen.dialogs_opened().size(); ++i)
      shown = shown || screen.dialogs_opened()[i] == "DISKFORMATERROR";
    EXPECT_EQ(shown, c.error_dialog);
    EXPECT_EQ(g_disk_work.track(0, 1), kTrackToDo);
    EXPECT_FALSE(g_disk_work.is_open());
  }
  faults('A', "");
}
}  // namespace

namespace {

struct PreselectCase {
  int item;
  bool prefer_high_density;
  size_t kb;
};

// "Ok" without touching the format buttons formats the pre-selected capacity.
TEST_F(FloppyFormatTest, PreselectedCapacityFollowsTheDriveAndTheOption) {
  const PreselectCase cases[] = {{0, false, 720}, {0, true, 1440}, {1, false, 360}, {1, true, 1200}};
  for (const PreselectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " " << c.prefer_high_density);
    g_options.high_density = c.prefer_high_density;
    script("dialog DISKFORMAT\n select 445 " + std::to_string(c.item) + "\n press 1\n");
    dispatch_main_command(9066, false);
    EXPECT_EQ(kvtest::read_file(image(c.item ? 'B' : 'A')).size(), c.kb * 1024);
  }
}

struct EraseCase {
  bool first_track_only;
};

// Erase leaves an empty disk that the tools accept; with the first track only, the map shows
// every other track left alone and the data of those tracks stay.
TEST_F(FloppyFormatTest, EraseWholeOrFirstTrackOnly) {
  for (bool first_only : {true, false}) {
    SCOPED_TRACE(first_only);
    std::string why;
    ASSERT_EQ(0, dos::fat_format_image(image('A'), 0, "A", why)) << why;
    kvtest::write_file(dir / "f.txt", std::string(3000, 'k'));
    int st = 0;
    std::string out = tool("mcopy -i " + q(image('A')) + " " + q(dir / "f.txt") + " ::F.TXT", &st);
    ASSERT_EQ(st, 0) << out;
    insert('A');
    const std::string data_before = bytes(image('A'), 36 * 512, 512);
    ASSERT_EQ(data_before, std::string(512, 'k'));
    script(std::string("dialog DISKDELETE\n select 445 0\n check 200 ") + (first_only ? "1" : "0") +
           "\n press 1\n");
    dispatch_main_command(9062, false);
    const std::string img = image('A');
    EXPECT_EQ(g_disk_work.track(0, 0), kTrackDone);
    EXPECT_EQ(g_disk_work.track(1, 0), kTrackDone);
    EXPECT_EQ(g_disk_work.track(0, 1), first_only ? kTrackAbsent : kTrackDone);
    EXPECT_EQ(g_disk_work.track(1, 79), first_only ? kTrackAbsent : kTrackDone);
    EXPECT_EQ(bytes(img, 36 * 512, 512), first_only ? data_before : std::string(512, '\0'));
    out = tool("mdir -b -i " + q(img) + " ::", &st);
    EXPECT_EQ(out.find("F.TXT"), std::string::npos) << out;
    out = tool("fsck.fat -n " + q(img), &st);
    EXPECT_EQ(st, 0) << out;
  }
}

// A disk DOS cannot read is not erased.
TEST_F(FloppyFormatTest, EraseOfAnUnknownDiskWritesNothing) {
  const std::string blank(1474560, '\xF6');
  kvtest::write_file(image('A'), blank);
  insert('A');
  script("dialog DISKDELETE\n select 445 0\n press 1\n");
  dispatch_main_command(9062, false);
  EXPECT_TRUE(kvtest::read_file(image('A')) == blank);
  EXPECT_NE(message().find("ERREUR"), std::string::npos) << message();
  EXPECT_EQ(transcript().find("MODELESS DISKWORK"), std::string::npos);
}

// The surface test shows a failing track in the map and goes on; the button stops it before
// the next track, keeping what was tested.
TEST_F(FloppyFormatTest, SurfaceTestShowsErrorsAndStopsOnTheButton) {
  faults('A', "sectors 36-53 verify\n");  // track 1 head 0
  script("dialog DISKFIRST\n select 445 0\n press 1\n");
  dispatch_main_command(9058, false);
  EXPECT_EQ(g_disk_work.track(0, 1), kTrackError);
  EXPECT_EQ(g_disk_work.track(1, 1), kTrackDone);
  EXPECT_EQ(g_disk_work.track(1, 79), kTrackDone);
  EXPECT_EQ(message().find("ERREUR"), std::string::npos) << message();  // errors only in the map

  script("dialog DISKFIRST\n select 445 0\n press 1\ndialog DISKWORK\n press 2\n");
  dispatch_main_command(9058, false);
  EXPECT_EQ(g_disk_work.track(0, 0), kTrackDone);
  EXPECT_EQ(g_disk_work.track(1, 79), kTrackToDo);
  EXPECT_NE(message().find("interrompu"), std::string::npos) << message();
  EXPECT_FALSE(g_disk_work.is_open());
}

// The map lays out 160 cells, one repaint per changed cell.
TEST_F(FloppyFormatTest, TrackMapRepaintsOnlyTheChangedCell) {
  ui::CellGrid g;
  track_map_layout(g, 210, 80);
  ASSERT_EQ(g.count(), kTrackCells);
  EXPECT_EQ(g.rect(0), (ui::Rect{0, 0, 9, 9}));
  EXPECT_EQ(g.rect(80 + 13), (ui::Rect{210 - 100 + 2 + 30, 10, 9, 9}));
  const int before = g.cell_repaints(), full = g.full_repaints();
  g.set(25, track_cell(kTrackError, true));
  g.set(25, track_cell(kTrackError, true));
  EXPECT_EQ(g.cell_repaints(), before + 1);
  EXPECT_EQ(g.full_repaints(), full);
  EXPECT_EQ(g.cell(25).bg, ui::Colour::Red);
  EXPECT_EQ(track_cell(kTrackError, false).bg, ui::Colour::Black);
}

}  // namespace

namespace {

// Bad tracks that cannot be written into the FAT are named, not passed over.
TEST_F(FloppyFormatTest, BadTracksThatCannotBeMarkedAreNamed) {
  faults('A', "wp\n");
  FloppyDrive d;
  d.drive_letter = 'A';
  d.capacity_kb = 1440;
  floppy_geometry_of(d);
  std::memset(g_bad_tracks, 0, sizeof g_bad_tracks);
  g_bad_tracks[25 * 2 + 1] = 1;
  g_bad_tracks[30 * 2] = 1;
  const std::string before = kvtest::read_file(image('A'));
  std::string unmarked;
  EXPECT_EQ(format_mark_bad_tracks(d, unmarked), 1);
  EXPECT_EQ(unmarked, "25/1 30/0");
  EXPECT_TRUE(kvtest::read_file(image('A')) == before);

  faults('A', "");
  EXPECT_EQ(format_mark_bad_tracks(d, unmarked), 0);
  EXPECT_EQ(unmarked, "");
  std::memset(g_bad_tracks, 0, sizeof g_bad_tracks);
}

}  // namespace

namespace {

// The button during a format stops it before the next track: what is done stays done.
TEST_F(FloppyFormatTest, CancelledFormatStopsBeforeTheNextTrack) {
  std::string before = kvtest::read_file(image('A'));
  format(0, 510, false, "dialog DISKWORK\n press 2\n");
  EXPECT_NE(message().find("interrompu"), std::string::npos) << message();
  EXPECT_EQ(g_disk_work.track(0, 0), kTrackDone);
  EXPECT_EQ(g_disk_work.track(1, 0), kTrackToDo);
  const std::string after = kvtest::read_file(image('A'));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(bytes(image('A'), 510, 2), std::string("\x55\xAA", 2));
  // Track 0 head 1 on: as the disk was.
  EXPECT_TRUE(after.substr(18 * 512) == before.substr(18 * 512));
}

}  // namespace
