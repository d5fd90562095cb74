// The raw-track search, replace and text zones of a floppy, driven through the command table
// and the script as a user would, on a 1.44 MB image whose bytes the tests plant and read
// back (cmp -l for the replacements).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/disk_search.h"
#include "disk/disk_work.h"
#include "disk/floppy_commands.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"
#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"
#include "platform/headless/headless_backend.h"
#include "platform/script.h"
#include "shell/dispatcher.h"
#include "support/started_machine.h"

using namespace kv;

namespace {

constexpr size_t kTrack = 18 * 512;

// Swaps the disk in A: while the replace's found dialog is open, as a person could with
// another program: first through the changer (which must refuse), then underneath it.
class SwappingScreen : public headless::HeadlessBackend {
 public:
  std::string swap_to;
  int refused = -1;
  int run_modal(const ui::DialogTemplate& tpl, ui::DialogProc& proc, void* owner) override {
    if (tpl.name == "DISKFOUND2" && !swap_to.empty()) {
      auto& a = static_cast<dos::FatDrive&>(*dos::Machine::current()->drive(0));
      std::string why;
      refused = dos::Machine::current()->mount({'A', "floppy", swap_to, "1440", false}, why);
      EXPECT_EQ(0, a.open_image(swap_to, false, why)) << why;
      swap_to.clear();
    }
    return HeadlessBackend::run_modal(tpl, proc, owner);
  }
};

class DiskSearchTest : public kvtest::StartedMachine<SwappingScreen> {
 protected:
  void SetUp() override {
    StartedMachine::SetUp();
    img = dir / "a.img";
    std::string why;
    ASSERT_EQ(0, dos::fat_format_image(img, 0, "A", why)) << why;
    // A serial of printable bytes would make the boot sector a text zone.
    plant(39, std::string(4, '\0'));
    insert();
  }
  void insert() {
    auto& d = static_cast<dos::FatDrive&>(*dos::Machine::current()->drive(0));
    std::string why;
    ASSERT_EQ(0, d.floppy()->insert(img, false, why)) << why;
  }
  // Writes bytes into the image at a byte offset (the disk is put in again afterwards).
  void plant(size_t at, const std::string& bytes) {
    std::string s = kvtest::read_file(img);
    s.replace(at, bytes.size(), bytes);
    kvtest::write_file(img, s);
  }
  static size_t track_at(int track, int head) { return size_t(track * 2 + head) * kTrack; }
  // Runs a command with its drive dialog answered and `answers` for the rest.
  void run(int id, const std::string& answers) {
    script("dialog DISKFIRST\n select 445 0\n press 1\n" + answers);
    dispatch_main_command(id, false);
  }
  std::vector<std::string> lines_with(const std::string& what) {
    std::vector<std::string> out;
    const std::string t = transcript();
    size_t from = 0;
    for (size_t at; (at = t.find(what, from)) != std::string::npos; from = at + 1) {
      const size_t end = t.find('\n', at);
      out.push_back(t.substr(at, end - at));
    }
    return out;
  }
  std::string img;
};

struct ContextCase {
  size_t pos;
  int length;
  size_t start, find_pos, window_length;
};

// The window lies at the track's start for a find in its first 128 bytes, around the find
// in the middle, and ends with the track's last byte for a find near its end.
TEST(TrackContext, WindowFollowsTheFindAndTheTrackEnds) {
  std::vector<uint8_t> track(kTrack);
  for (size_t i = 0; i < track.size(); ++i) track[i] = uint8_t(i * 7);
  const ContextCase cases[] = {
      {0, 5, 0, 0, 128},          {100, 20, 0, 100, 128},     {120, 10, 61, 59, 128},
      {5000, 4, 4938, 62, 128},   {kTrack - 6, 6, kTrack - 128, 122, 128},
      {kTrack - 1, 1, kTrack - 128, 127, 128}, {kTrack - 60, 30, kTrack - 128, 68, 128},
      {kTrack - 100, 30, kTrack - 149, 49, 128},
  };
  for (const ContextCase& c : cases) {
    SCOPED_TRACE(c.pos);
    const MatchContext m = track_match_context(track.data(), track.size(), c.pos, c.length);
    EXPECT_EQ(m.window_offset, c.start);
    EXPECT_EQ(m.find_pos, c.find_pos);
    EXPECT_EQ(m.window_length, c.window_length);
    EXPECT_EQ(m.bytes[0], track[c.start]);
    EXPECT_EQ(m.bytes[m.window_length - 1], track[c.start + m.window_length - 1]);
  }
}

struct ZoneCase {
  const char* what;
  size_t from, count;  // printable bytes at from .. from + count - 1, the rest 0xF6
  int threshold;
  bool reported;
};

TEST(TrackZones, ThresholdAndTheWindowsOfASector) {
  const ZoneCase cases[] = {
      {"26 of 32 with 26", 100, 26, 26, true},
      {"25 of 32 with 26", 100, 25, 26, false},
      {"31 of 32 with 31", 0, 31, 31, true},
      {"fill bytes only", 0, 0, 26, false},
      {"bytes 484..511 with 28: window 480..511 is never tried", 484, 28, 28, false},
      {"bytes 484..511 with 27: window 479..510 holds 27", 484, 28, 27, true},
      {"first window only", 0, 28, 28, true},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t sector[512];
    std::memset(sector, 0xF6, sizeof sector);
    std::memset(sector + c.from, 'k', c.count);
    EXPECT_EQ(sector_has_text_zone(sector, c.threshold), c.reported);
  }
  // 0x7F counts as printable, 0x1F and 0x80 do not.
  uint8_t sector[512] = {};
  std::memset(sector, 0x7F, 26);
  EXPECT_TRUE(sector_has_text_zone(sector, 26));
  std::memset(sector, 0x80, 26);
  EXPECT_FALSE(sector_has_text_zone(sector, 26));
  std::memset(sector, 0x1F, 32);
  EXPECT_FALSE(sector_has_text_zone(sector, 26));
}

// A string across two sectors of one track is found with its position and context; one
// across two tracks is not; every track is read and marked done.
TEST_F(DiskSearchTest, SearchFindsAcrossSectorsButNotAcrossTracks) {
  plant(track_at(0, 1) + 510, "Qzxwv");               // sectors 2 and 3 of track 0, head 1
  plant(track_at(3, 1) - 2, "Qzxwv");                 // the end of 3/0 into 3/1
  plant(track_at(79, 1) + kTrack - 5, "qZXWV");       // the disk's last bytes, other case
  insert();
  run(9074, "dialog DISKSEARCH\n set 544 qzxwv\n press 1\n"
            "dialog DISKFOUND\n press 408\ndialog DISKFOUND\n press 408\n");
  EXPECT_TRUE(ui::script().done());
  const auto found = lines_with("395: ");
  ASSERT_EQ(found.size(), 2u) << transcript();
  EXPECT_EQ(found[0], "395: Texte recherché trouvé sur piste 00, face 1, offset $01fe");
  EXPECT_EQ(found[1], "395: Texte recherché trouvé sur piste 79, face 1, offset $23fb");
  // The last find's context ends with the track: its last hex row shows the find's end.
  const auto rows = lines_with("403: ");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], "403: $000023F0 :  00 00 00 00 00 00 00 00 00 00 00>71 5A 58 57 56<");
  EXPECT_EQ(lines_with("404: ")[1].substr(0, 5), "404: ");
  EXPECT_EQ(lines_with("407: ")[1], "407: " + std::string(59, ' ') + ">   <");
  EXPECT_EQ(g_disk_work.track(0, 0), kTrackDone);
  EXPECT_EQ(g_disk_work.track(1, 79), kTrackDone);
}

// "&Piste suivante" passes over the rest of that track; a one-byte find is marked '*';
// "Annuler" closes the window at once, leaving the tracks after it unread.
TEST_F(DiskSearchTest, NextTrackSkipsTheRestAndCancelEndsAtOnce) {
  // The byte B5 occurs on the disk in the four places planted only.
  ASSERT_EQ(kvtest::read_file(img).find('\xB5'), std::string::npos);
  plant(track_at(2, 0) + 10, "\xB5");
  plant(track_at(2, 0) + 20, "\xB5");
  plant(track_at(5, 1) + 3000, "\xB5");
  plant(track_at(6, 0), "\xB5");
  insert();
  run(9074, "dialog DISKSEARCH\n set 544 .B5\n press 1\n"
            "dialog DISKFOUND\n press 394\ndialog DISKFOUND\n press 408\ndialog DISKFOUND\n press 2\n");
  EXPECT_TRUE(ui::script().done());
  const auto found = lines_with("395: ");
  ASSERT_EQ(found.size(), 3u) << transcript();
  EXPECT_NE(found[0].find("piste 02, face 0, offset $000a"), std::string::npos);
  EXPECT_NE(found[1].find("piste 05, face 1, offset $0bb8"), std::string::npos);
  EXPECT_NE(found[2].find("piste 06, face 0, offset $0000"), std::string::npos);
  // The match at offset 0 of a track: the context starts there, the marker is a '*'.
  EXPECT_EQ(lines_with("396: ").back().substr(0, 20), "396: $00000000 : >B5");
  EXPECT_EQ(lines_with("406: ").back(), "406: *" + std::string(63, ' '));
  EXPECT_FALSE(g_disk_work.is_open());
  EXPECT_EQ(g_disk_work.track(1, 5), kTrackDone);
  EXPECT_EQ(g_disk_work.track(0, 6), kTrackReading);
  EXPECT_EQ(g_disk_work.track(1, 6), kTrackToDo);
}

// Text written by DOS is in the OEM character set: "Convertir en caractères &OEM" finds it
// as typed, without the option the same word is looked for in ANSI.
TEST_F(DiskSearchTest, OemOptionFindsDosText) {
  plant(track_at(7, 1) + 1234, "Caf\x82 cr\x8Ame");  // "Café crème" in code page 437
  insert();
  for (bool oem : {false, true}) {
    SCOPED_TRACE(oem);
    const size_t before = lines_with("395: ").size();
    run(9074, std::string("dialog DISKSEARCH\n set 544 caf\xC3\xA9 cr\xC3\xA8me\n check 547 ") + (oem ? "1" : "0") +
                  "\n press 1\ndialog DISKFOUND\n press 408\n");
    const auto found = lines_with("395: ");
    ASSERT_EQ(found.size(), before + (oem ? 1 : 0)) << transcript();
    if (oem) {
      EXPECT_NE(found.back().find("piste 07, face 1, offset $04d2"), std::string::npos) << found.back();
    }
    ui::script().clear();
  }
}

// The work window's button stops the examination before the next track.
TEST_F(DiskSearchTest, WorkWindowButtonStopsBeforeTheNextTrack) {
  run(9065, "dialog DISKTEXT\n press 1\ndialog DISKWORK\n press 2\n");
  EXPECT_TRUE(ui::script().done());
  EXPECT_NE(message().find("interrompu"), std::string::npos) << message();
  EXPECT_EQ(g_disk_work.track(0, 0), kTrackDone);
  EXPECT_EQ(g_disk_work.track(1, 0), kTrackToDo);
  EXPECT_FALSE(g_disk_work.is_open());
}

struct RefusedCase {
  const char* answers;
  bool error;
};

// A pattern that does not compile ends the command with 2063 before the disk is touched;
// "Annuler" ends it silently.
TEST_F(DiskSearchTest, InvalidOrCancelledPatternEndsBeforeTheDisk) {
  const RefusedCase cases[] = {
      {"dialog DISKSEARCH\n set 544 ??\n press 1\n", true},
      {"dialog DISKSEARCH\n set 544 .4\n press 1\n", true},
      {"dialog DISKSEARCH\n set 544 abc\n press 2\n", false},
      {"dialog DISKREPLACE\n set 529 abc\n set 530 abcd\n press 1\n", true},
      {"dialog DISKREPLACE\n set 529 abc\n set 530 abc\n press 1\n", true},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.answers);
    show_note(0);
    const size_t before = transcript().size();
    run(std::string(c.answers).find("REPLACE") != std::string::npos ? 9073 : 9074, c.answers);
    EXPECT_TRUE(ui::script().done());
    EXPECT_EQ(message().find("Chaîne non définie") != std::string::npos, c.error) << message();
    EXPECT_EQ(transcript().find("MODELESS DISKWORK", before), std::string::npos);
  }
}

// A confirmed replacement writes its bytes and nothing else (cmp -l against the image
// before); a passed-over find stays; the wildcard keeps its byte.
TEST_F(DiskSearchTest, ReplaceWritesOnlyTheConfirmedBytes) {
  ASSERT_TRUE(kvtest::require_tool("cmp"));
  plant(track_at(1, 0) + 4000, "Vq1Vq2");
  plant(track_at(1, 0) + 6000, "Vq7Vq8");
  plant(track_at(40, 1) + 511, "Vq3Vq4");
  insert();
  const std::string before = dir / "before.img";
  kvtest::write_file(before, kvtest::read_file(img));
  run(9073, "dialog DISKREPLACE\n set 529 Vq?Vq\n set 530 Zz?Zy\n press 1\n"
            "dialog DISKFOUND2\n press 393\ndialog DISKFOUND2\n press 408\n"
            "dialog DISKFOUND2\n press 393\n");
  EXPECT_TRUE(ui::script().done());
  EXPECT_EQ(g_disk_work.track(0, 1), kTrackDone);
  EXPECT_EQ(g_disk_work.track(1, 79), kTrackDone);
  std::string out;
  EXPECT_EQ(1, kvtest::run("cmp -l " + before + " " + img, &out));
  // cmp -l: 1-based offset, old and new byte in octal.
  auto line = [](size_t at, char from, char to) {
    char b[64];
    std::snprintf(b, sizeof b, "%zu %o %o\n", at + 1, unsigned(uint8_t(from)), unsigned(uint8_t(to)));
    return std::string(b);
  };
  const size_t a = track_at(1, 0) + 4000, c = track_at(40, 1) + 511;
  std::string want = line(a, 'V', 'Z') + line(a + 1, 'q', 'z') + line(a + 3, 'V', 'Z') + line(a + 4, 'q', 'y') +
                     line(c, 'V', 'Z') + line(c + 1, 'q', 'z') + line(c + 3, 'V', 'Z') + line(c + 4, 'q', 'y');
  // cmp pads its offsets to one width.
  std::string got;
  for (size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == ' ' && (i == 0 || out[i - 1] == ' ' || out[i - 1] == '\n'))) got += out[i];
  EXPECT_EQ(got, want) << out;
  std::string fsck;
  EXPECT_EQ(0, kvtest::run("fsck.fat -n " + img + " 2>&1", &fsck)) << fsck;
}

// A disk swapped while a replacement waits for its confirmation: the changer refuses, and
// a swap underneath it makes the write fail; neither disk gets the bytes.
TEST_F(DiskSearchTest, ReplaceConfirmedAfterADiskChangeWritesNothing) {
  plant(track_at(2, 1) + 100, "Wv9Wv9");
  insert();
  const std::string original = kvtest::read_file(img);
  const std::string other = dir / "other.img";
  std::string why;
  ASSERT_EQ(0, dos::fat_format_image(other, 0, "B", why)) << why;
  const std::string other_before = kvtest::read_file(other);
  screen.swap_to = other;
  run(9073, "dialog DISKREPLACE\n set 529 Wv9\n set 530 Xx0\n press 1\n"
            "dialog DISKFOUND2\n press 393\n");
  EXPECT_TRUE(ui::script().done());
  EXPECT_EQ(screen.refused, dos::kErrDiskChange);
  EXPECT_NE(message().find("Disquette déjà changée"), std::string::npos) << message();
  EXPECT_EQ(g_disk_work.track(1, 2), kTrackError);
  EXPECT_EQ(g_disk_work.track(0, 3), kTrackToDo);
  EXPECT_TRUE(kvtest::read_file(other) == other_before);
  EXPECT_TRUE(kvtest::read_file(img) == original);
  // The command let its hold go: the disk can be changed again.
  auto& a = static_cast<dos::FatDrive&>(*dos::Machine::current()->drive(0));
  EXPECT_FALSE(a.medium_held());
}

// A track that cannot be read stops the command there with its cell marked; a track that
// cannot be written back stops it likewise.
TEST_F(DiskSearchTest, ReadAndWriteFailuresStopAtTheirTrack) {
  plant(track_at(1, 0) + 50, "Ku8Ku8");
  insert();
  kvtest::write_file(img + ".faults", "sectors 72-89 read\n");  // track 2 head 0
  insert();
  run(9074, "dialog DISKSEARCH\n set 544 Ku8Ku8\n press 1\ndialog DISKFOUND\n press 408\n");
  EXPECT_TRUE(ui::script().done());
  EXPECT_EQ(g_disk_work.track(1, 1), kTrackDone);
  EXPECT_EQ(g_disk_work.track(0, 2), kTrackError);
  EXPECT_EQ(g_disk_work.track(1, 2), kTrackToDo);
  EXPECT_NE(message().find("ERREUR"), std::string::npos) << message();

  kvtest::write_file(img + ".faults", "wp\n");
  insert();
  const std::string original = kvtest::read_file(img);
  run(9073, "dialog DISKREPLACE\n set 529 Ku8Ku8\n set 530 Kv8Kv8\n press 1\ndialog DISKFOUND2\n press 393\n");
  EXPECT_TRUE(ui::script().done());
  EXPECT_EQ(g_disk_work.track(0, 1), kTrackError);
  EXPECT_EQ(g_disk_work.track(1, 1), kTrackToDo);
  EXPECT_TRUE(kvtest::read_file(img) == original);
  kvtest::write_file(img + ".faults", "");
}

// Text zones: the sectors holding enough text are shown whole with their place on the
// disk; the threshold chosen decides; "&Piste suivante" passes over the track's rest.
TEST_F(DiskSearchTest, TextZonesShowTheSectorAndItsPlace) {
  // Nothing of the fresh disk counts as text, even with the lowest threshold.
  {
    const std::string s = kvtest::read_file(img);
    for (size_t at = 0; at < s.size(); at += 512)
      ASSERT_FALSE(sector_has_text_zone(reinterpret_cast<const uint8_t*>(s.data() + at), 26)) << at / 512;
  }
  std::string text27(27, 'h');
  text27.replace(5, 1, "\xB5");  // 26 printable of 27
  plant(track_at(4, 1) + 3 * 512 + 200, "Le chat dort sur le tapis rouge.");
  plant(track_at(4, 1) + 5 * 512, "Un second texte dans ce secteur");
  plant(track_at(9, 0) + 17 * 512 + 300, text27);
  insert();
  run(9065, "dialog DISKTEXT\n check 632 1\n press 1\n"
            "dialog DISKFOUND3\n press 394\ndialog DISKFOUND3\n press 408\n");
  EXPECT_TRUE(ui::script().done());
  EXPECT_EQ(lines_with("404: "), (std::vector<std::string>{"404: Piste :     04", "404: Piste :     09"}));
  EXPECT_EQ(lines_with("405: "), (std::vector<std::string>{"405: Face :     1", "405: Face :     0"}));
  EXPECT_EQ(lines_with("407: "), (std::vector<std::string>{"407: Secteur :   04", "407: Secteur :   18"}));
  EXPECT_EQ(lines_with("406: ")[0], "406: Lecteur : A:");
  // Bytes 192..255 of the sector: the text from byte 200, the fill bytes as blanks.
  EXPECT_EQ(lines_with("399: ")[0], "399: " + std::string(8, ' ') + "Le chat dort sur le tapis rouge." +
                                        std::string(24, ' '));
  EXPECT_EQ(g_disk_work.track(1, 79), kTrackDone);

  // With the preset 28 the 26-byte zone is not reported.
  const size_t before = lines_with("407: ").size();
  run(9065, "dialog DISKTEXT\n press 1\ndialog DISKFOUND3\n press 394\n");
  EXPECT_TRUE(ui::script().done());
  const auto sectors = lines_with("407: ");
  ASSERT_EQ(sectors.size(), before + 1);
  EXPECT_EQ(sectors.back(), "407: Secteur :   04");
}

}  // namespace
