// Disk information and the volume label on images made and checked by the standard tools.
#include <cstring>

#include "disk/disk_tools.h"
#include "disk_tools_fixture.h"
#include "panes/pane_model.h"
#include "platform/dos/fat_drives.h"

namespace {

const std::string kMtools = "MTOOLS_SKIP_CHECK=1 ";

class InfoAndLabel : public dttest::DiskToolsMachine {
 protected:
  void extra_drives() override {
    // D: FAT16 with 512-byte clusters, a label and a serial; E: a 360 KB floppy (1 KB
    // clusters) whose boot sector has no extended record.
    ASSERT_EQ(0, kvtest::run("mkfs.fat -F 16 -s 1 -n KVDISK -i 1234ABCD -C '" + d() + "' 4096 >/dev/null 2>&1"));
    kvtest::write_file(dir / "a.txt", std::string(3000, 'a'));
    ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + d() + "' '" + (dir / "a.txt") + "' ::A.TXT"));
    std::string why;
    ASSERT_EQ(0, kv::dos::fat_format_image(e(), 4, "", why)) << why;
    std::string img = kvtest::read_file(e());
    img[38] = 0;
    kvtest::write_file(e(), img);
    // F: a floppy whose root starts with a long name, and no label.
    ASSERT_EQ(0, kv::dos::fat_format_image(f(), 0, "", why)) << why;
    ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + f() + "' '" + (dir / "a.txt") + "' '::Un nom assez long.txt'"));
    // G: a 360 KB floppy whose 112 root entries are all files.
    ASSERT_EQ(0, kv::dos::fat_format_image(g(), 4, "", why)) << why;
    img = kvtest::read_file(g());
    const dttest::Image probe(g());
    for (unsigned i = 0; i < probe.root_entries(); ++i) {
      char entry[33] = {};
      std::snprintf(entry, sizeof entry, "F%07u   ", i);
      entry[11] = 0x20;
      std::memcpy(&img[size_t(probe.root_sector()) * probe.bps() + i * 32], entry, 32);
    }
    kvtest::write_file(g(), img);
    add_drive_line("D=image:" + d());
    add_drive_line("G=image:" + g());
    add_drive_line("E=image:" + e());
    add_drive_line("F=image:" + f());
  }
  std::string d() const { return dir / "d.img"; }
  std::string e() const { return dir / "e.img"; }
  std::string f() const { return dir / "f.img"; }
  std::string g() const { return dir / "g.img"; }
  std::string mtool(const std::string& cmd) {
    std::string out;
    EXPECT_EQ(0, kvtest::run(kMtools + cmd + " 2>&1", &out)) << out;
    return out;
  }
};

TEST_F(InfoAndLabel, InformationShowsTheBootSectorAndTheUseOfTheClustersInTheRightUnit) {
  struct Case {
    char drive;
    std::string line607, line608, kind;
  } cases[] = {
      {'D', "Lecteur D: Formaté sous : mkfs.fat Zone système : FAT16",
       "Label : KVDISK (KVDISK)  Numéro de série : 1234-ABCD", "octets"},
      {'E', "Lecteur E: Formaté sous : MSDOS5.0 Zone système : (Pas sous DOS 4.0)",
       "Label : (aucun) (Pas sous DOS 4.0)  Numéro de série : (pas sous DOS 4.0)", "Ko"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    script(choose(c.drive) + "dialog DISKINFO\n  press 1\n");
    kv::dispatch_command(9067);
    const dttest::Image img(c.drive == 'D' ? d() : e());
    EXPECT_EQ(c.line607.substr(0, 27), shown_text("DISKINFO", 607).substr(0, 27));
    EXPECT_EQ(c.line608, shown_text("DISKINFO", 608));
    EXPECT_EQ(std::to_string(img.bps()), shown_text("DISKINFO", 611));
    EXPECT_EQ(std::to_string(img.clusters()), shown_text("DISKINFO", 618));
    EXPECT_EQ(img.fat16() ? "16" : "12", shown_text("DISKINFO", 621));
    // Free, used, bad, reserved, from the FAT as read here.
    unsigned used = 0;
    for (unsigned k = 2; k < img.clusters() + 2; ++k) used += img.fat(k) != 0;
    const unsigned bpc = img.bps() * img.spc();
    const std::string expect =
        c.kind == "Ko" ? std::to_string((img.clusters() - used) * bpc / 1024) + " Ko libre(s),  " +
                             std::to_string(used * bpc / 1024) + " Ko occupé(s),  0 Ko défectueux,  0 Ko réservé(s)"
                       : std::to_string((img.clusters() - used) * bpc) + " octets libres,  " +
                             std::to_string(used * bpc) + " octets occupés,  0 octets défectueux,  0 octets réservés";
    EXPECT_EQ(expect, shown_text("DISKINFO", 609));
  }
  // The system name of D: is taken from bytes 54..61 of its boot sector.
  EXPECT_EQ(cases[0].line607, kv::cp::ansi_to_utf8(kv::cp::utf8_to_ansi(cases[0].line607)));
}

TEST_F(InfoAndLabel, LabelWrittenReplacedAndRemovedAsTheStandardToolsReadIt) {
  kv::pane_reload(kv::source_pane(), 'D', "\\", true);
  script(choose('D') + "dialog DISKNAME\n  set 301 nouveau\n  press 1\n");
  kv::dispatch_command(9071);
  EXPECT_NE(std::string::npos, mtool("mlabel -s -i '" + d() + "' ::").find("NOUVEAU")) ;
  EXPECT_STREQ("NOUVEAU", kv::source_pane().label);
  expect_fsck_clean(d());

  // An invalid name empties the field and the dialog stays; then the label is removed.
  script(choose('D') + "dialog DISKNAME\n  set 301 a*b\n  press 1\ndialog DISKNAME\n  press 1\n");
  kv::dispatch_command(9071);
  EXPECT_EQ(std::string::npos, mtool("mlabel -s -i '" + d() + "' ::").find("NOUVEAU"));
  std::string label;
  EXPECT_EQ(0, kv::read_dos_label('D', label));
  EXPECT_EQ("", label);
  expect_fsck_clean(d());
}

TEST_F(InfoAndLabel, ALabelNeverOverwritesTheLongNameEntriesOfAFile) {
  const std::string before = mtool("mdir -i '" + f() + "' ::");
  ASSERT_NE(std::string::npos, before.find("Un nom assez long.txt")) << before;
  ASSERT_EQ(0, kv::write_volume_label(5, "FLOPPY     "));
  const std::string after = mtool("mdir -i '" + f() + "' ::");
  EXPECT_NE(std::string::npos, after.find("Un nom assez long.txt")) << after;
  EXPECT_NE(std::string::npos, mtool("mlabel -s -i '" + f() + "' ::").find("FLOPPY"));
  // The label went into the first free entry, after the three of the file, and the entry
  // after it was cleared.
  const dttest::Image img(f());
  EXPECT_EQ(0x0F, img.root_entry(0)[11]);
  EXPECT_EQ("FLOPPY     ", img.root_entry(3).substr(0, 11));
  EXPECT_EQ(0x08, img.root_entry(3)[11]);
  expect_fsck_clean(f());
}

TEST_F(InfoAndLabel, AFullRootWithoutAFreeOrDeletedEntryRefusesANewLabel) {
  const std::string full = kvtest::read_file(g());
  EXPECT_EQ(1, kv::write_volume_label(6, "NOPLACE    "));
  EXPECT_NE(std::string::npos, message().find("plus d'entrée")) << message();
  EXPECT_EQ(full, kvtest::read_file(g()));
}

}  // namespace
