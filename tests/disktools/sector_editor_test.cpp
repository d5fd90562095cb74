// The disk editor driven as a user drives it: sectors loaded by the load dialog and the
// page keys, edited and written, the image compared with cmp -l; the warnings before a boot
// or FAT sector is written; the question before a changed sector is left; a disk changed
// underneath never receives the sector of the other.
#include "disk/hex_window.h"
#include "disk/sector_editor.h"
#include "disk_tools_fixture.h"
#include "fileops/work_input.h"
#include "fileops/work_window.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"
#include "services/dialogs.h"

namespace {

const std::string kMtools = "MTOOLS_SKIP_CHECK=1 ";

class SectorEditor : public dttest::DiskToolsMachine {
 protected:
  void extra_drives() override {
    std::string why;
    ASSERT_EQ(0, kv::dos::fat_format_image(b(), 0, "", why)) << why;
    kvtest::write_file(dir / "a.txt", "hello");
    ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + b() + "' '" + (dir / "a.txt") + "' ::A.TXT"));
    kvtest::write_file(b() + ".orig", kvtest::read_file(b()));
    add_drive_line("B=floppy:" + b());
    add_drive_line("B.type=1440");
  }
  std::string b() const { return dir / "b.img"; }
  void open_editor() {
    script(choose('B'));
    kv::dispatch_command(9063);
    ASSERT_TRUE(kv::work_window_open()) << message();
    ASSERT_EQ(3709, kv::work_window_title());
  }
  void type(const std::string& s) {
    for (char ch : s) kv::work_window_char(static_cast<unsigned char>(ch));
  }
  void go(uint32_t offset) {
    kv::hex_view_goto(kv::hex_window_view(), int(offset % 16), offset / 16, 0);
    kv::hex_window_repaint();
  }
  void load(const std::string& answers) {
    script("dialog DISKEDITLOAD\n" + answers);
    kv::dispatch_command(9014);
  }
  std::string header() {
    const kv::ui::WorkWindowDisplay d = kv::work_window_display();
    return d.rows.empty() ? "" : kv::cp::ansi_to_utf8(d.rows[0].text);
  }
  // cmp -l of the image against its state before the test.
  std::string changes() {
    std::string out;
    kvtest::run("cmp -l '" + b() + ".orig' '" + b() + "'", &out);
    return out;
  }
  // The line cmp -l gives for the byte at `offset` that became `now`.
  std::string cmp_line(size_t offset, uint8_t now) {
    const std::string orig = kvtest::read_file(b() + ".orig");
    char l[64];
    std::snprintf(l, sizeof l, "%7zu %3o %3o\n", offset + 1, unsigned(uint8_t(orig.at(offset))), unsigned(now));
    return l;
  }
  kv::dos::FatDrive& drive_b() { return static_cast<kv::dos::FatDrive&>(*kv::dos::Machine::current()->drive(1)); }
};

TEST(SectorZones, TheHeaderNamesTheAreaOfEachSector) {
  kv::SectorGeometry g;  // a 1.44 MB disk
  g.total_sectors = 2880;
  g.first_fat = 1;
  g.sectors_per_fat = 9;
  g.fat_count = 2;
  g.first_root = 19;
  g.first_data = 33;
  g.sectors_per_cluster = 1;
  g.cluster_count = 2847;
  kv::SectorGeometry odd = g;  // four sectors a cluster, two sectors left over at the end
  odd.total_sectors = 100;
  odd.first_data = 10;
  odd.sectors_per_cluster = 4;
  odd.cluster_count = 22;
  struct Case {
    const kv::SectorGeometry* geo;
    uint32_t sector;
    const char* zone;
  } cases[] = {
      {&g, 0, "Secteur d'amorçage"},
      {&g, 1, "FAT 1/2 (0)"},
      {&g, 9, "FAT 1/2 (8)"},
      {&g, 10, "FAT 2/2 (0)"},
      {&g, 20, "Répertoire principal (1)"},
      {&g, 33, "Cluster 2 (0)"},
      {&g, 2879, "Cluster 2848 (0)"},
      {&odd, 97, "Cluster 23 (3)"},
      {&odd, 98, "Se trouve à l'extérieur de la zone de données DOS"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.zone, kv::cp::ansi_to_utf8(kv::sector_zone_text(*c.geo, c.sector))) << c.sector;
  EXPECT_EQ(33u, kv::sector_for_choice(g, 508, 2));
  EXPECT_EQ(10u, kv::sector_for_choice(g, 505, 2));
  EXPECT_EQ(19u, kv::sector_for_choice(g, 506, 0));
  EXPECT_EQ(33u, kv::sector_for_choice(g, 507, 0));
}

TEST_F(SectorEditor, ARootSectorEditIsWrittenOnlyOnSaveAndExactlyWhereTyped) {
  open_editor();
  EXPECT_EQ("Lecteur B:   Secteur 0   Zone : Secteur d'amorçage", header());
  EXPECT_EQ(0, kv::sector_editor_state().sector);
  load("  check 506 1\n  press 1\n");
  EXPECT_EQ(19, kv::sector_editor_state().sector);
  EXPECT_EQ("Lecteur B:   Secteur 19   Zone : Répertoire principal (0)", header());
  // The first root entry is A.TXT: "B" over its first letter, typed as hex.
  const dttest::Image img(b());
  ASSERT_EQ("A       TXT", img.root_entry(0).substr(0, 11));
  go(0);
  type("42");
  EXPECT_TRUE(kv::sector_editor_state().dirty);
  EXPECT_EQ("", changes());
  kv::dispatch_command(9017);  // the root directory: no question
  EXPECT_EQ(std::string::npos, transcript().find("DISKEDITWARN"));
  EXPECT_FALSE(kv::sector_editor_state().dirty);
  EXPECT_EQ(cmp_line(19 * 512, 'B'), changes());
  std::string listing;
  EXPECT_EQ(0, kvtest::run(kMtools + "mdir -b -i '" + b() + "' ::", &listing));
  EXPECT_EQ("::/B.TXT\n", listing);
  expect_fsck_clean(b());
  kv::dispatch_command(9006);
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_FALSE(drive_b().medium_held());
}

TEST_F(SectorEditor, BootAndFatSectorsAreWrittenOnlyAfterTheWarning) {
  open_editor();
  go(3);  // the OEM name of the boot sector
  kv::dispatch_command(9008);
  type("XY");
  script("dialog DISKEDITWARNBOOT\n  press 2\n");
  kv::dispatch_command(9017);
  EXPECT_EQ("", changes());
  EXPECT_TRUE(kv::sector_editor_state().dirty);
  script("dialog DISKEDITWARNBOOT\n  press 1\n");
  kv::dispatch_command(9017);
  EXPECT_EQ(cmp_line(3, 'X') + cmp_line(4, 'Y'), changes());
  // The second FAT: loaded through its number, written there only.
  load("  check 505 1\n  press 1\ndialog DISKEDITLOADFAT\n  set 326 2\n  press 1\n");
  EXPECT_EQ(10, kv::sector_editor_state().sector);
  EXPECT_EQ("Lecteur B:   Secteur 10   Zone : FAT 2/2 (0)", header());
  go(5);
  type("77");
  script("dialog DISKEDITWARNFAT\n  press 1\n");
  kv::dispatch_command(9017);
  EXPECT_EQ(cmp_line(3, 'X') + cmp_line(4, 'Y') + cmp_line(10 * 512 + 5, 0x77), changes());
}

TEST_F(SectorEditor, TheLoadDialogsRefuseWhatIsNoValidNumber) {
  open_editor();
  // An empty field, a letter, one past the end: each refused with the dialog kept.
  load("  check 509 1\n  press 1\n"
       "dialog DISKEDITLOADSEC\n  set 326 \n  press 1\n"
       "dialog DISKEDITLOADSEC\n  set 326 1x\n  press 1\n"
       "dialog DISKEDITLOADSEC\n  set 326 2880\n  press 1\n"
       "dialog DISKEDITLOADSEC\n  set 326 20\n  press 1\n");
  const std::string t = transcript();
  EXPECT_NE(std::string::npos, t.find("Aucune entrée effectuée")) << t;
  EXPECT_NE(std::string::npos, t.find("Entrée incorrecte")) << t;
  EXPECT_EQ("2880", shown_text("DISKEDITLOADSEC", 321));
  EXPECT_EQ("2879", shown_text("DISKEDITLOADSEC", 323));
  EXPECT_EQ(20, kv::sector_editor_state().sector);
  EXPECT_EQ("Lecteur B:   Secteur 20   Zone : Répertoire principal (1)", header());
  load("  check 508 1\n  press 1\ndialog DISKEDITLOADCLUST\n  set 326 2\n  press 1\n");
  EXPECT_EQ(33, kv::sector_editor_state().sector);
  EXPECT_EQ("2", shown_text("DISKEDITLOADCLUST", 322));
  // Previous and next sector; not before sector 0.
  kv::dispatch_command(9016);
  EXPECT_EQ(32, kv::sector_editor_state().sector);
  kv::dispatch_command(9015);
  EXPECT_EQ(33, kv::sector_editor_state().sector);
  load("  press 1\n");
  EXPECT_EQ(0, kv::sector_editor_state().sector);
  kv::dispatch_command(9016);
  EXPECT_EQ(0, kv::sector_editor_state().sector);
}

TEST_F(SectorEditor, LeavingAChangedSectorAsksFirst) {
  open_editor();
  load("  check 507 1\n  press 1\n");
  ASSERT_EQ(33, kv::sector_editor_state().sector);
  go(0);
  type("55");
  script("dialog REQ02\n  press 2\n");  // Annuler: stays
  kv::dispatch_command(9015);
  EXPECT_EQ(33, kv::sector_editor_state().sector);
  EXPECT_EQ("Lecteur B: Secteur 33", shown_text("REQ02", 541));
  script("dialog REQ02\n  press 540\n");  // Non: dropped
  kv::dispatch_command(9015);
  EXPECT_EQ(34, kv::sector_editor_state().sector);
  EXPECT_EQ("", changes());
  go(1);
  type("66");
  kv::dispatch_command(9020);  // undo sector: nothing to ask
  EXPECT_FALSE(kv::sector_editor_state().dirty);
  go(1);
  type("66");
  script("dialog REQ02\n  press 539\n");  // Oui: saved, then the editor closes
  kv::dispatch_command(9006);
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ(cmp_line(34 * 512 + 1, 0x66), changes());
}

TEST_F(SectorEditor, ASectorIsNeverWrittenOnADiskChangedUnderTheEditor) {
  std::string why;
  const std::string other = dir / "other.img";
  ASSERT_EQ(0, kv::dos::fat_format_image(other, 0, "OTHER", why)) << why;
  const std::string other_before = kvtest::read_file(other);
  open_editor();
  EXPECT_TRUE(drive_b().medium_held());
  load("  check 506 1\n  press 1\n");
  go(0);
  type("42");
  // The changer refuses while the editor holds the disk.
  script("dialog DISKCHG\n  set 704 " + other + "\n  press 1\ndialog DISKCHG\n  press 2\n");
  kv::open_disk_changer('B', nullptr);
  EXPECT_EQ(b(), drive_b().image_path());
  // Swapped all the same: the save is refused, neither disk changes.
  ASSERT_EQ(0, drive_b().open_image(other, false, why)) << why;
  kv::dispatch_command(9017);
  EXPECT_EQ("ERREUR : Disquette déjà changée", message());
  EXPECT_TRUE(kv::sector_editor_state().dirty);
  EXPECT_EQ(other_before, kvtest::read_file(other));
  EXPECT_EQ("", changes());
  script("dialog REQ02\n  press 540\n");
  kv::dispatch_command(9006);
  EXPECT_FALSE(drive_b().medium_held());
}

// A load after a swap underneath says so and starts again on the disk now in the drive: its
// own zones, its boot sector, a hold on it; what is then written lands on that disk only.
// With no disk left in the drive the editor closes and holds nothing.
TEST_F(SectorEditor, ALoadAfterADiskChangedUnderTheEditorStartsOnTheNewDisk) {
  std::string why;
  const std::string other = dir / "other.img";
  ASSERT_EQ(0, kv::dos::fat_format_image(other, 2, "OTHER", why)) << why;   // 720 KB
  kvtest::write_file(other + ".orig", kvtest::read_file(other));
  struct Case {
    const char* name;
    const char* answers;   // for the question about the changed sector, if any
    bool edited;
  } cases[] = {{"unchanged sector", "", false}, {"changed sector dropped", "dialog REQ02\n  press 540\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, drive_b().open_image(b(), false, why)) << why;
    open_editor();
    load("  check 506 1\n  press 1\n");
    ASSERT_EQ("Lecteur B:   Secteur 19   Zone : Répertoire principal (0)", header());
    if (c.edited) type("42");
    ASSERT_EQ(0, drive_b().open_image(other, false, why)) << why;
    script(c.answers);
    kv::dispatch_command(9015);
    EXPECT_EQ("ERREUR : Disquette déjà changée", message());
    EXPECT_EQ(0, kv::sector_editor_state().sector);
    EXPECT_FALSE(kv::sector_editor_state().dirty);
    EXPECT_EQ("Lecteur B:   Secteur 0   Zone : Secteur d'amorçage", header());
    // The zones are the 720 KB disk's: its root directory starts at sector 7.
    load("  check 506 1\n  press 1\n");
    EXPECT_EQ(7, kv::sector_editor_state().sector);
    EXPECT_EQ("Lecteur B:   Secteur 7   Zone : Répertoire principal (0)", header());
    EXPECT_TRUE(drive_b().medium_held());
    go(0);
    type("4b");
    kv::dispatch_command(9017);
    EXPECT_FALSE(kv::sector_editor_state().dirty) << message();
    const std::string now = kvtest::read_file(other);
    const std::string before = kvtest::read_file(other + ".orig");
    ASSERT_EQ(now.size(), before.size());
    EXPECT_EQ(now.substr(0, 7 * 512), before.substr(0, 7 * 512));
    EXPECT_EQ('\x4b', now[7 * 512]);
    EXPECT_EQ(now.substr(7 * 512 + 1), before.substr(7 * 512 + 1));
    EXPECT_EQ("", changes());
    kv::dispatch_command(9006);
    EXPECT_FALSE(drive_b().medium_held());
    kvtest::write_file(other, before);
  }
  // No disk in the drive any more: the editor cannot go on.
  ASSERT_EQ(0, drive_b().open_image(b(), false, why)) << why;
  open_editor();
  drive_b().close_image();
  kv::dispatch_command(9015);
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_FALSE(kv::sector_editor_state().open);
  EXPECT_FALSE(drive_b().medium_held());
  EXPECT_EQ("", changes());
}

TEST_F(SectorEditor, AHostDirectoryHasNoSectorsToEdit) {
  script(choose('C'));
  kv::dispatch_command(9063);
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ("ERREUR  : Impossible de lire le secteur", message());
  EXPECT_FALSE(kv::sector_editor_state().open);
}

}  // namespace
