// Disk copy, disk compare and the disk image file, driven through the command table and the
// script as a user would (the other disks put in through "&Image..." at each prompt), and
// checked with cmp, dd, fsck.fat and mdir.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "disk/disk_image_file.h"
#include "disk/disk_work.h"
#include "disk/floppy_commands.h"
#include "panes/pane_model.h"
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

namespace fs = std::filesystem;

std::string q(const std::string& s) { return "'" + s + "'"; }

// Format rows of the image layer: 1440, 1200, 720, 180, 360, 160, 320 KB.
constexpr int kRow1440 = 0, kRow720 = 2, kRow360 = 4;

class DiskCopyTest : public kvtest::StartedMachine<headless::HeadlessBackend> {
 protected:
  // A: the default 1.44 MB drive; B: a 5.25" high-density drive (for the 360 KB disks).
  void extra_drives() override {
    std::string why;
    ASSERT_EQ(0, dos::fat_format_image(dir / "b.img", kRow360, "B", why)) << why;
    add_drive_line("B=floppy:b.img");
    add_drive_line("B.type=1200");
  }
  void SetUp() override {
    // The temporary disk file goes where the test can see it.
    fs::create_directories(dir / "tmp");
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    if (const char* x = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = x, had_runtime_ = true;
    unsetenv("XDG_RUNTIME_DIR");
    StartedMachine::SetUp();
    std::string why;
    ASSERT_EQ(0, dos::fat_format_image(dir / "a.img", kRow1440, "SOURCE", why)) << why;
    insert('A', dir / "a.img");
    // Files on the source disk, one of them spread over many tracks.
    kvtest::write_file(dir / "small.txt", "a few bytes\r\n");
    ASSERT_EQ(kvtest::run("dd if=/dev/urandom of=" + q(dir / "big.bin") +
                          " bs=1024 count=300 2>/dev/null"), 0);
    ASSERT_EQ(tool_status("mcopy -i " + q(dir / "a.img") + " " + q(dir / "small.txt") + " " +
                          q(dir / "big.bin") + " ::"), 0);
    insert('A', dir / "a.img");
    pane_reload(source_pane(), 'C', "\\WORK", false);
  }
  void TearDown() override {
    StartedMachine::TearDown();
    if (had_runtime_) setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
    unsetenv("TMPDIR");
  }
  void insert(char letter, const std::string& path) {
    auto& d = static_cast<dos::FatDrive&>(*dos::Machine::current()->drive(letter - 'A'));
    std::string why;
    ASSERT_EQ(0, d.floppy()->insert(path, false, why)) << why;
  }
  std::string blank(const std::string& name, int kb) {
    const std::string p = dir / name;
    kvtest::write_file(p, std::string(static_cast<size_t>(kb) * 1024, '\0'));
    return p;
  }
  std::string formatted(const std::string& name, int row) {
    std::string why;
    const std::string p = dir / name;
    EXPECT_EQ(0, dos::fat_format_image(p, row, "", why)) << why;
    return p;
  }
  int tool_status(const std::string& cmd, std::string* out = nullptr) {
    std::string o;
    const int st = kvtest::run("MTOOLS_SKIP_CHECK=1 " + cmd + " 2>&1", &o);
    if (out) *out = o;
    return st;
  }
  // Another disk through the prompt's "&Image..." button.
  static std::string swap(const char* prompt, const std::string& path) {
    return std::string("dialog ") + prompt + "\n press 433\ndialog DISKCHG\n set 704 " + path +
           "\n press 1\n";
  }
  static std::string first_drive(int item) {
    return "dialog DISKFIRST\n select 445 " + std::to_string(item) + "\n press 1\n";
  }
  void run(int command, const std::string& answers) {
    script(answers);
    dispatch_main_command(command, false);
    EXPECT_TRUE(ui::script().done()) << transcript();
  }
  // Temporary files the machine has left behind.
  int temp_files() {
    int n = 0;
    const std::string d = dir / ("tmp/kestrelvane-" + std::to_string(getuid()));
    if (!fs::exists(d)) return 0;
    for (const auto& e : fs::directory_iterator(d))
      if (e.path().filename().string().rfind("KV_", 0) == 0) ++n;
    return n;
  }
  // Every cell of the last work window's map that holds a state other than `state`.
  int cells_not(int state, int tracks, int heads) {
    int n = 0;
    for (int t = 0; t < tracks; ++t)
      for (int h = 0; h < heads; ++h) n += g_disk_work.track(h, t) != state;
    return n;
  }
  void expect_clean(const std::string& img) {
    std::string out;
    EXPECT_EQ(tool_status("fsck.fat -n " + q(img), &out), 0) << out;
    EXPECT_EQ(tool_status("mdir -i " + q(img) + " ::", &out), 0) << out;
    EXPECT_NE(out.find("307200"), std::string::npos) << out;
    EXPECT_EQ(tool_status("mtype -i " + q(img) + " ::SMALL.TXT", &out), 0);
    EXPECT_EQ(out, "a few bytes\r\n");
  }
  // Offsets (1-based, as cmp -l gives them) where two files differ.
  std::string differing(const std::string& a, const std::string& b) {
    std::string out;
    kvtest::run("cmp -l " + q(a) + " " + q(b) + " | awk '{print $1}' | tr '\\n' ' '", &out);
    return out;
  }

  std::string saved_runtime_;
  bool had_runtime_ = false;
};

// One reading, two targets: a formatted disk without a new serial (an exact copy), then an
// unformatted disk with format and a new serial (only the serial differs); "Annuler"
// removes the temporary disk file.
TEST_F(DiskCopyTest, CopiesOneReadingOntoSeveralTargets) {
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  const std::string t1 = formatted("t1.img", kRow1440), t2 = blank("t2.img", 1440);
  run(9061, first_drive(0) + swap("DISKCOPY", t1) + "dialog DISKCOPY\n check 201 0\n press 1\n" +
                swap("DISKCOPY", t2) + "dialog DISKCOPY\n check 200 1\n check 201 1\n press 1\n" +
                "dialog DISKCOPY\n press 2\n");
  EXPECT_EQ(cells_not(kTrackDone, 80, 2), 0);
  EXPECT_EQ(differing(dir / "a.img", t1), "");
  // The boot sector's serial, bytes 39..42 (1-based 40..43), is all that changed.
  const std::string d = differing(dir / "a.img", t2);
  EXPECT_FALSE(d.empty());
  EXPECT_EQ(d.find_first_not_of("40123 "), std::string::npos) << d;
  for (const std::string& img : {t1, t2}) {
    SCOPED_TRACE(img);
    expect_clean(img);
  }
  EXPECT_EQ(temp_files(), 0);
}

// A script's sleep and picture go on while the work window works and waits: the press that
// follows them comes at the end (Ok), not as a cancel after the first track.
TEST_F(DiskCopyTest, ScriptSleepsAndTakesPicturesWhileTheWorkWindowRuns) {
  const std::string t1 = formatted("t1.img", kRow1440);
  run(9061, first_drive(0) + swap("DISKCOPY", t1) + "dialog DISKCOPY\n check 201 0\n press 1\n" +
                "sleep 100\nscreenshot map.png\ndialog DISKWORK\n press 2\n" +
                "dialog DISKCOPY\n press 2\n");
  const std::string t = transcript();
  const size_t pass = t.find("MODELESS DISKWORK \"Ecriture sur la disquette cible...\"");
  const size_t shot = t.find("SCREENSHOT map.png", pass);
  ASSERT_NE(shot, std::string::npos) << t;
  EXPECT_NE(t.find("END DISKWORK press 2 \"Ok\"", shot), std::string::npos) << t;
  EXPECT_EQ(t.find("UNANSWERED"), std::string::npos) << t;
  EXPECT_EQ(differing(dir / "a.img", t1), "");
}

struct WrongTargetCase {
  const char* name;
  int kb;
  bool formatted;
  const char* shows;  // a dialog, or a message
};

// A target that is not of the source's known format is refused and the prompt comes back;
// the target stays as it was.
TEST_F(DiskCopyTest, TargetOfAnotherFormatIsRefusedAndThePromptComesBack) {
  const WrongTargetCase cases[] = {
      {"w720.img", 720, true, "DISKCOPYDIFF"},
      {"raw.img", 1440, false, "ERREUR : Impossible de lire le format de disquette"},
  };
  for (const WrongTargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    insert('A', dir / "a.img");
    const std::string img = c.formatted ? formatted(c.name, kRow720) : blank(c.name, c.kb);
    const std::string before = kvtest::read_file(img);
    const size_t opened = screen.dialogs_opened().size();
    run(9061, first_drive(0) + swap("DISKCOPY", img) + "dialog DISKCOPY\n press 1\n" +
                  "dialog DISKCOPY\n press 2\n");
    EXPECT_EQ(kvtest::read_file(img), before);
    const std::vector<std::string>& seen = screen.dialogs_opened();
    bool diff = false;
    for (size_t i = opened; i < seen.size(); ++i) diff = diff || seen[i] == "DISKCOPYDIFF";
    if (std::string(c.shows) == "DISKCOPYDIFF") {
      EXPECT_TRUE(diff);
      EXPECT_NE(transcript().find("611: 1440 Ko\n  -1: Cible :\n  612: 720 Ko"), std::string::npos)
          << transcript();
    } else {
      EXPECT_FALSE(diff);
      EXPECT_EQ(message(), c.shows);
    }
    EXPECT_EQ(temp_files(), 0);
  }
}

struct TargetStopCase {
  const char* label;
  const char* faults;  // of the first target
  const char* work;    // answers for its work window
};

// A target pass that stops (cancelled, or a disk that cannot be written) goes back to the
// prompt with the source data kept: the next target is written whole from the same reading.
TEST_F(DiskCopyTest, StoppedTargetPassKeepsTheReadingForTheNextTarget) {
  const TargetStopCase cases[] = {
      {"cancelled", "", "dialog DISKWORK\n press 2\n"},
      {"write-protected", "wp\n", ""},
  };
  for (const TargetStopCase& k : cases) {
    SCOPED_TRACE(k.label);
    insert('A', dir / "a.img");
    const std::string t1 = formatted("t1.img", kRow1440), t2 = formatted("t2.img", kRow1440);
    kvtest::write_file(t1 + ".faults", k.faults);
    run(9061, first_drive(0) + swap("DISKCOPY", t1) + "dialog DISKCOPY\n check 201 0\n press 1\n" +
                  k.work + swap("DISKCOPY", t2) + "dialog DISKCOPY\n press 1\n" +
                  "dialog DISKCOPY\n press 2\n");
    EXPECT_NE(differing(dir / "a.img", t1), "");
    EXPECT_EQ(differing(dir / "a.img", t2), "");
    EXPECT_EQ(temp_files(), 0);
    fs::remove(t1);
    fs::remove(t2);
  }
  EXPECT_NE(transcript().find("MSG ERREUR : Disquette protégée en écriture"), std::string::npos);
}

// A source track that cannot be read ends the copy before any prompt, and leaves no
// temporary file; the failing cell shows it.
TEST_F(DiskCopyTest, UnreadableSourceTrackEndsTheCopy) {
  kvtest::write_file(dir / "a.img.faults", "sectors 90-107 read\n");  // track 2 head 1
  insert('A', dir / "a.img");
  const size_t opened = screen.dialogs_opened().size();
  run(9061, first_drive(0));
  for (size_t i = opened; i < screen.dialogs_opened().size(); ++i)
    EXPECT_NE(screen.dialogs_opened()[i], "DISKCOPY");
  EXPECT_EQ(g_disk_work.track(1, 2), kTrackError);
  EXPECT_EQ(g_disk_work.track(0, 2), kTrackDone);
  EXPECT_EQ(g_disk_work.track(0, 3), kTrackToDo);
  EXPECT_EQ(temp_files(), 0);
}

// Compare marks the tracks that differ and goes on to the end; an identical disk next
// shows every track equal.
TEST_F(DiskCopyTest, CompareMarksEveryDifferingTrackAndTakesSeveralDisks) {
  const std::string same = dir / "same.img", other = dir / "other.img";
  fs::copy_file(dir / "a.img", same);
  fs::copy_file(dir / "a.img", other);
  // One byte in track 30 head 1 (sector 30 * 36 + 18 + 5), one in the last sector.
  std::string bytes = kvtest::read_file(other);
  bytes[(30 * 36 + 18 + 5) * 512 + 100] ^= 0x5A;
  bytes[bytes.size() - 1] ^= 0x01;
  kvtest::write_file(other, bytes);
  run(9060, first_drive(0) + swap("DISKCOMP", other) + "dialog DISKCOMP\n press 1\n");
  EXPECT_EQ(g_disk_work.track(1, 30), kTrackDifferent);
  EXPECT_EQ(g_disk_work.track(1, 79), kTrackDifferent);
  EXPECT_EQ(cells_not(kTrackDone, 80, 2), 2);
  insert('A', dir / "a.img");
  run(9060, first_drive(0) + swap("DISKCOMP", same) + "dialog DISKCOMP\n press 1\n" +
                swap("DISKCOMP", other) + "dialog DISKCOMP\n press 1\n" +
                swap("DISKCOMP", formatted("c720.img", kRow720)) +
                "dialog DISKCOMP\n press 1\ndialog DISKCOMP\n press 2\n");
  // The last pass done was the one of `other`; the 720 KB disk was refused.
  EXPECT_EQ(cells_not(kTrackDone, 80, 2), 2);
  EXPECT_NE(transcript().find("DIALOG DISKCOMPDIFF"), std::string::npos);
  EXPECT_NE(transcript().find("612: 720 Ko"), std::string::npos);
  EXPECT_EQ(temp_files(), 0);
}

// A 360 KB disk into an image file of the Source directory: header, then the tracks as
// they stand on the disk; the file shows in the pane. Restored onto another disk it gives
// the same disk again, and compares equal.
TEST_F(DiskCopyTest, ImageFileRoundTrip) {
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  ASSERT_EQ(tool_status("mcopy -i " + q(dir / "b.img") + " " + q(dir / "small.txt") + " " +
                        q(dir / "big.bin") + " ::"), 0);
  insert('B', dir / "b.img");
  run(9069, first_drive(1) + "dialog GETNAME\n set 421 disk360\n set 420 kvd\n press 1\n");
  const std::string image = c("WORK/DISK360.KVD");
  ASSERT_TRUE(fs::exists(image)) << transcript();
  EXPECT_EQ(fs::file_size(image), 42u + 368640u);
  const std::string all = kvtest::read_file(image);
  EXPECT_EQ(all.substr(0, 40), std::string(kImageMagic, 40));
  EXPECT_EQ(all.substr(40, 2), "\x68\x01");
  std::string out;
  EXPECT_EQ(kvtest::run("dd if=" + q(image) + " bs=42 skip=1 2>/dev/null | cmp - " +
                        q(dir / "b.img"), &out), 0) << out;
  EXPECT_GE(pane_find_entry(source_pane(), "DISK360", "KVD"), 0);

  // The same name again is refused before the disk is read.
  run(9069, first_drive(1) + "dialog GETNAME\n set 421 DISK360\n set 420 KVD\n press 1\n");
  EXPECT_EQ(message(), "ERREUR : Ce fichier existe déjà");
  EXPECT_EQ(fs::file_size(image), 42u + 368640u);

  const std::string restored = formatted("r360.img", kRow360);
  insert('B', restored);
  pane_reread(source_pane());
  const int at = pane_find_entry(source_pane(), "DISK360", "KVD");
  ASSERT_GE(at, 0);
  // FILEDISK lists the files in pane order: the image is the only one here.
  run(9076, first_drive(1) + "dialog FILEDISK\n select 445 0\n press 1\n");
  EXPECT_EQ(differing(dir / "b.img", restored), "");
  expect_clean(restored);

  run(9070, first_drive(1) + "dialog FILEDISK\n select 445 0\n press 1\n");
  EXPECT_EQ(cells_not(kTrackDone, 40, 2), 0);
  std::string changed = kvtest::read_file(restored);
  changed[9 * 512 * 2 * 12 + 42] ^= 0x10;  // track 12 head 0
  kvtest::write_file(restored, changed);
  insert('B', restored);
  run(9070, first_drive(1) + "dialog FILEDISK\n select 445 0\n press 1\n");
  EXPECT_EQ(g_disk_work.track(0, 12), kTrackDifferent);
  EXPECT_EQ(cells_not(kTrackDone, 40, 2), 1);
}

struct GeometryCase {
  int row;
  int kb;
  char drive;
  int tracks, heads;
};

// Single-sided, 8-sector and 80-track disks: the image holds every track of the geometry,
// and nothing past it, and the map shows only the disk's tracks.
TEST_F(DiskCopyTest, ImageFileOfEachGeometry) {
  const GeometryCase cases[] = {{5, 160, 'B', 40, 1}, {3, 180, 'B', 40, 1}, {6, 320, 'B', 40, 2},
                                {kRow720, 720, 'A', 80, 2}};
  for (const GeometryCase& g : cases) {
    SCOPED_TRACE(g.kb);
    const std::string disk = formatted("g" + std::to_string(g.kb) + ".img", g.row);
    std::string bytes = kvtest::read_file(disk);
    for (size_t i = 16 * 512; i < bytes.size(); i += 509) bytes[i] = static_cast<char>(i / 509);
    kvtest::write_file(disk, bytes);
    insert(g.drive, disk);
    const std::string name = "G" + std::to_string(g.kb);
    run(9069, first_drive(g.drive - 'A') + "dialog GETNAME\n set 421 " + name + "\n press 1\n");
    const std::string image = kvtest::read_file(c("WORK/" + name));
    ASSERT_EQ(image.size(), image_file_size(static_cast<uint16_t>(g.kb)));
    EXPECT_EQ(static_cast<uint8_t>(image[40]) | static_cast<uint8_t>(image[41]) << 8, g.kb);
    EXPECT_TRUE(image.compare(42, std::string::npos, bytes) == 0);
    EXPECT_EQ(cells_not(kTrackDone, g.tracks, g.heads), 0);
    EXPECT_EQ(g_disk_work.track(1, 0), g.heads == 2 ? kTrackDone : kTrackAbsent);
    EXPECT_EQ(g_disk_work.track(0, 79), g.tracks == 80 ? kTrackDone : kTrackAbsent);
  }
}

// A disk whose last track cannot be read leaves no image file behind.
TEST_F(DiskCopyTest, FailedImageIsNotKept) {
  kvtest::write_file(dir / "a.img.faults", "sectors 2862-2879 read\n");  // track 79 head 1
  insert('A', dir / "a.img");
  run(9069, first_drive(0) + "dialog GETNAME\n set 421 FAILED\n press 1\n");
  EXPECT_EQ(g_disk_work.track(1, 79), kTrackError);
  EXPECT_EQ(g_disk_work.track(0, 79), kTrackDone);
  EXPECT_FALSE(fs::exists(c("WORK/FAILED")));
  EXPECT_LT(pane_find_entry(source_pane(), "FAILED", ""), 0);
}

struct BadImageCase {
  const char* label;
  std::string bytes;
  const char* message;   // or empty: DISKUPU
};

std::string header(uint16_t kb) {
  const DiskImageHeader h = image_header_for(kb);
  return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

// Files that are no image of the disk in the drive write nothing onto it.
TEST_F(DiskCopyTest, ImageThatDoesNotFitTheDiskWritesNothing) {
  const BadImageCase cases[] = {
      {"thirty bytes", std::string(30, 'K'), "ERREUR : Impossible de lire le contenu du fichier"},
      {"other text", std::string("Kestrelvane Disk File   (Tarnwell Cx)\x0A\x12", 40) +
                         std::string(1440 * 1024 + 2, '\0'),
       "ERREUR : Ce n'est pas un fichier provenant des disquettes Kestrelvane"},
      {"magic only", std::string(kImageMagic, 40) + "\xA0", "ERREUR : Impossible de lire le contenu du fichier"},
      {"other capacity", header(720) + std::string(720 * 1024, '\xE5'), ""},
      {"cut short", header(1440) + std::string(1440 * 1024 - 512, '\xE5'),
       "ERREUR : Impossible de lire le contenu du fichier"},
      {"too long", header(1440) + std::string(1440 * 1024 + 1, '\xE5'),
       "ERREUR : Ce n'est pas un fichier provenant des disquettes Kestrelvane"},
  };
  const std::string disk = kvtest::read_file(dir / "a.img");
  for (const BadImageCase& bad : cases) {
    SCOPED_TRACE(bad.label);
    kvtest::write_file(c("WORK/IMAGE.KVD"), bad.bytes);
    pane_reread(source_pane());
    show_note(0);
    const size_t opened = screen.dialogs_opened().size();
    run(9076, first_drive(0) + "dialog FILEDISK\n press 1\n");
    EXPECT_EQ(kvtest::read_file(dir / "a.img"), disk);
    bool window = false, upu = false;
    for (size_t i = opened; i < screen.dialogs_opened().size(); ++i) {
      window = window || screen.dialogs_opened()[i] == "DISKWORK";
      upu = upu || screen.dialogs_opened()[i] == "DISKUPU";
    }
    EXPECT_FALSE(window);
    if (*bad.message) {
      EXPECT_EQ(message(), bad.message);
    } else {
      EXPECT_TRUE(upu);
      EXPECT_NE(transcript().find("611: 720 Ko\n  -1: Disquette :\n  612: 1440 Ko"),
                std::string::npos);
    }
  }
}

// The image commands need a Source directory with files, away from the floppy.
TEST_F(DiskCopyTest, ImageCommandsCheckTheSourceDirectory) {
  run(9076, "");
  EXPECT_EQ(message(), "ERREUR : Répertoire vide");
  kvtest::write_file(dir / "img.kvd", "x");
  ASSERT_EQ(tool_status("mcopy -i " + q(dir / "a.img") + " " + q(dir / "img.kvd") + " ::"), 0);
  insert('A', dir / "a.img");
  pane_reload(source_pane(), 'A', "\\", false);
  run(9070, first_drive(0));
  EXPECT_EQ(message(), "ERREUR : Le chemin se trouve sur la disquette à traiter");
  run(9069, first_drive(0));
  EXPECT_EQ(message(), "ERREUR : Le chemin se trouve sur la disquette à traiter");
}

}  // namespace
