// Unpacking into targets that cannot take everything: a drive with too little room, and a
// symbolic link standing where the archive has a directory.
#include "packcmd_fixture.h"

namespace {

// Unpacks archives into places that refuse some or all of the data, and checks both the report and
// what is left behind. Each test packs from \WORK into \OUT on the machine's own drive, turns the
// Target pane to a difficult drive or directory, and unpacks with scripted answers. The report
// lines are read before the report is closed; after that the target is inspected through DOS
// calls, host files or the mtools programs.
class Target : public pctest::Packer {
 protected:
  // D and W are freshly formatted 720 KB images and R is a host directory configured as read-only.
  // The companion file w.img.faults marks W as write-protected, so formatting has to come before
  // any test uses it.
  void extra_drives() override {
    std::string why;
    ASSERT_EQ(kv::dos::fat_format_image(dir / "d.img", 2, "", why), 0) << why;  // 720 KB
    add_drive_line("D=image:" + (dir / "d.img"));
    fotest::fs::create_directories(dir / "r");
    add_drive_line("R=dir:" + (dir / "r"));
    add_drive_line("R.readonly=1");
    ASSERT_EQ(kv::dos::fat_format_image(dir / "w.img", 2, "", why), 0) << why;
    std::ofstream(dir / "w.img.faults") << "wp\n";
    add_drive_line("W=image:" + (dir / "w.img"));
  }
  // The base teardown runs first, then fsck.fat reads d.img without changing it. This catches
  // damage to the FAT that a file deleted half-written could leave, even where the report looked
  // right.
  void TearDown() override {
    Packer::TearDown();
    ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
    std::string out;
    EXPECT_EQ(kvtest::run("fsck.fat -n " + (dir / "d.img") + " 2>&1", &out), 0) << out;
  }
};

// HUGE.BIN has 900,000 bytes, while D offers 713 KiB, or 730,112 bytes, so it can never fit. The
// same archive is unpacked twice, first declining the question with button 2, then accepting it
// with button 1.
TEST_F(Target, TooLittleRoomAsksAndAFailedFileIsDeletedAgain) {
  put("WORK/HUGE.BIN", random_bytes(900000, 11), 1);
  put("WORK/LATER.TXT", "later", 2);
  panes("\\WORK", "\\OUT");
  select("HUGE", "BIN");
  select("LATER", "TXT");
  command(9087, pack_answers(476, 511, "big", "") + "dialog PACKFZ\n  press 1\n");
  ASSERT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  panes("\\OUT");
  kv::pane_reload(kv::target_pane(), 'D', "\\", false);
  // Declined: nothing is written.
  select("BIG_0000", "KVC");
  command(9089, "dialog UNPACK2\n  press 1\ndialog REQ01\n  press 2\n");
  EXPECT_TRUE(has_line("0 2 HUGE.BIN.......impossible d'écrire")) << all_lines();
  EXPECT_TRUE(has_line("La fonction a été annulée")) << all_lines();
  close_report();
  kv::FindRecord f{};
  // The mask 0x37 also matches hidden, system and directory entries, so a leftover cannot escape
  // the search because of its attributes. Any result but 0 means nothing was found.
  EXPECT_NE(kv::fs_find_first("D:\\HUGE.BIN", 0x37, &f), 0);
  // Accepted: the write fails, the incomplete file goes, the later entries are not unpacked.
  select("BIG_0000", "KVC");
  command(9089, "dialog UNPACK2\n  press 1\ndialog REQ01\n  press 1\n");
  EXPECT_TRUE(has_line("0 2 HUGE.BIN.......Le fichier a été supprimé à nouveau")) << all_lines();
  EXPECT_FALSE(has_line("LATER")) << all_lines();
  close_report();
  EXPECT_NE(kv::fs_find_first("D:\\HUGE.BIN", 0x37, &f), 0);
  EXPECT_NE(kv::fs_find_first("D:\\LATER.TXT", 0x37, &f), 0);
  // The pane's own list has to agree with the disk: the deleted file must not stay in it as an
  // entry.
  EXPECT_EQ(kv::pane_find_entry(kv::target_pane(), "HUGE", "BIN"), -1);
}

// Strong coding, the code expanded ahead of the writes: the same question, the same
// failed write, and nothing after it.
TEST_F(Target, StrongCodingOntoAFullDiskStopsAtTheFileThatFails) {
  // A.TXT fits, LONG.TXT is larger than the whole disk, and ZLATER.TXT would fit once LONG.TXT is
  // deleted. Its absence therefore shows that the run stopped, not that room was short.
  put("WORK/A.TXT", text_bytes(20000, 4), 1);
  put("WORK/LONG.TXT", text_bytes(900000, 5), 1);
  put("WORK/ZLATER.TXT", text_bytes(3000, 6), 2);
  panes("\\WORK", "\\OUT");
  select("A", "TXT");
  select("LONG", "TXT");
  select("ZLATER", "TXT");
  command(9087, pack_answers(476, 512, "st", "") + "dialog PACKFZ\n  press 1\n");
  ASSERT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  panes("\\OUT");
  kv::pane_reload(kv::target_pane(), 'D', "\\", false);
  select("ST__0000", "KVC");
  command(9089, "dialog UNPACK2\n  press 1\ndialog REQ01\n  press 1\n");
  EXPECT_TRUE(has_line("0 2 A.TXT..........Ok")) << all_lines();
  EXPECT_TRUE(has_line("0 2 LONG.TXT.......Le fichier a été supprimé à nouveau")) << all_lines();
  EXPECT_FALSE(has_line("ZLATER")) << all_lines();
  close_report();
  kv::FindRecord f{};
  EXPECT_NE(kv::fs_find_first("D:\\LONG.TXT", 0x37, &f), 0);
  EXPECT_NE(kv::fs_find_first("D:\\ZLATER.TXT", 0x37, &f), 0);
  std::string a;
  // mtype reads the image without going through the DOS calls under test. text_bytes gives the
  // same text for the same length and seed, so the expected content is simply made again.
  ASSERT_EQ(kvtest::run("mtype -i " + (dir / "d.img") + " ::/A.TXT", &a), 0);
  EXPECT_TRUE(a == text_bytes(20000, 4)) << a.size();
}

// The 720 KB disk has 713 clusters of 1 KiB. FILL takes one, F01..F10 70 each (one byte
// past 69 KiB): 12 clusters stay, 12,288 bytes, so F11 (13,000 bytes, which the bytes
// written so far would leave room for without the clusters they take) is the first file
// that no longer fits, and the only one asked about.
TEST_F(Target, ADiskThatFillsDuringTheRunAsksAtTheFirstFileThatNoLongerFits) {
  for (int i = 1; i <= 11; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "WORK/FILL/F%02d.BIN", i);
    // Each file has its own seed, so contents cannot be mixed up unnoticed; F10 gets 20 + 10 = 30,
    // used again in the last check. Counted in bytes alone, ten files of 70,657 would leave
    // 730,112 - 706,570 = 23,542, enough for F11.
    put(name, random_bytes(i < 11 ? 69 * 1024 + 1 : 13000, unsigned(20 + i)), i);
  }
  panes("\\WORK", "\\OUT");
  select("FILL");
  command(9087, pack_answers(476, 511, "fil", "") + "dialog PACKFZ\n  press 1\n");
  ASSERT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  panes("\\OUT");
  kv::pane_reload(kv::target_pane(), 'D', "\\", false);
  select("FIL_0000", "KVC");
  // Only one answer is scripted, and it declines. Had the question come for an earlier file, the
  // run would have ended there and F10 would not be reported as Ok.
  command(9089, "dialog UNPACK2\n  press 1\ndialog REQ01\n  press 2\n");
  EXPECT_TRUE(has_line("2 2 F10.BIN........Ok")) << all_lines();
  EXPECT_TRUE(has_line("2 2 F11.BIN........impossible d'écrire")) << all_lines();
  EXPECT_TRUE(has_line("La fonction a été annulée")) << all_lines();
  // F11 is refused before it is created, so there must be no line about deleting it, and the 12
  // free clusters stay untouched.
  EXPECT_FALSE(has_line("supprimé")) << all_lines();
  close_report();
  uint32_t left = 0;
  ASSERT_EQ(kv::fs_free_bytes('D', &left), 0);
  EXPECT_EQ(left, 12u * 1024) << "the question came for a file that fits";
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  std::string out;
  ASSERT_EQ(kvtest::run("mdir -b -i " + (dir / "d.img") + " ::/FILL 2>&1", &out), 0) << out;
  for (int i = 1; i <= 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.BIN", i);
    EXPECT_NE(out.find(name), std::string::npos) << out;
  }
  EXPECT_EQ(out.find("F11.BIN"), std::string::npos) << out;
  std::string f10;
  ASSERT_EQ(kvtest::run("mtype -i " + (dir / "d.img") + " ::/FILL/F10.BIN", &f10), 0);
  EXPECT_TRUE(f10 == random_bytes(69 * 1024 + 1, 30)) << f10.size();
}

// A host directory of the machine marked read-only and a write-protected disk: the first
// entry fails, and nothing is made.
TEST_F(Target, AReadOnlyTargetTakesNothing) {
  put("WORK/TOP.TXT", "top", 2);
  put("WORK/TREE/IN.TXT", "inside", 1);
  panes("\\WORK", "\\OUT");
  select("TOP", "TXT");
  command(9087, pack_answers(476, 512, "fil", "") + "dialog PACKFZ\n  press 1\n");
  close_report();
  select("TREE");
  command(9087, pack_answers(476, 512, "dir", "") + "dialog PACKFZ\n  press 1\n");
  ASSERT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  // One archive begins with a file and the other with a directory, because creating each fails
  // with its own message. Both are tried on both drives, four runs in all.
  const struct {
    const char* archive;
    const char* entry_line;
    const char* message;
  } cases[] = {
      {"FIL_0000", "0 2 TOP.TXT........impossible d'écrire", "ERREUR : Impossible d'ouvrir le fichier en écriture"},
      {"DIR_0000", "0 2 TREE (Dir)...Erreur", "ERREUR : Impossible de créer le répertoire"},
  };
  for (char drive : {'R', 'W'}) {
    for (const auto& k : cases) {
      panes("\\OUT");
      kv::pane_reload(kv::target_pane(), drive, "\\", false);
      select(k.archive, "KVC");
      command(9089, "dialog UNPACK2\n  press 1\n");
      EXPECT_TRUE(has_line(k.entry_line)) << drive << "\n" << all_lines();
      EXPECT_TRUE(has_line(k.message)) << drive << "\n" << all_lines();
      close_report();
    }
  }
  // R is examined directly on the host and W with mdir, which prints "No files" for an empty root.
  EXPECT_TRUE(fotest::fs::is_empty(dir / "r"));
  std::string out;
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  ASSERT_EQ(kvtest::run("mdir -i " + (dir / "w.img") + " :: 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("No files"), std::string::npos) << out;
}

TEST_F(Target, ALinkWhereADirectoryIsExpectedIsNotFollowed) {
  put("WORK/TREE/IN.TXT", "inside", 1);
  panes("\\WORK", "\\OUT");
  select("TREE");
  command(9087, pack_answers(476, 511, "lnk", "") + "dialog PACKFZ\n  press 1\n");
  ASSERT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  folder("BACK");
  folder("ELSEWHERE");
  // The link leads to a real directory, so a test that follows links would take BACK/TREE for one
  // and write IN.TXT into ELSEWHERE. That directory has to stay empty.
  fotest::fs::create_directory_symlink(c("ELSEWHERE"), c("BACK/TREE"));
  panes("\\OUT", "\\BACK");
  select("LNK_0000", "KVC");
  command(9089, "dialog UNPACK2\n  check 646 1\n  press 1\n");
  EXPECT_TRUE(has_line("0 2 TREE (Dir)...Erreur")) << all_lines();
  EXPECT_TRUE(has_line("ERREUR : Mauvais type de données (Fichier/répertoire)")) << all_lines();
  close_report();
  EXPECT_TRUE(fotest::fs::is_empty(c("ELSEWHERE")));
}

TEST_F(Target, ExistingDirectoryIsEnteredAndItsAttributesCopied) {
  put("WORK/TREE/IN.TXT", "inside", 1);
  ASSERT_EQ(kv::fs_set_attributes("C:\\WORK\\TREE", 0x10 | 0x01), 0);  // read-only directory
  panes("\\WORK", "\\OUT");
  select("TREE");
  command(9087, pack_answers(476, 511, "dir", "") + "dialog PACKFZ\n  press 1\n");
  close_report();
  // BACK/TREE is made without the read-only bit, so finding 0x01 on it afterwards proves that the
  // bit came from the archive. IN.TXT must still arrive inside it.
  folder("BACK/TREE");
  panes("\\OUT", "\\BACK");
  select("DIR_0000", "KVC");
  command(9089, "dialog UNPACK2\n  check 646 1\n  press 1\n");
  EXPECT_TRUE(has_line("0 2 TREE (Dir)...transmission des attributs")) << all_lines();
  close_report();
  EXPECT_EQ(kvtest::read_file(c("BACK/TREE/IN.TXT")), "inside");
  kv::FindRecord f{};
  ASSERT_EQ(kv::fs_find_first("C:\\BACK\\TREE", 0x37, &f), 0);
  EXPECT_EQ(f.attr & 0x01, 0x01);
  // Both directories lose the read-only bit again, so neither is left marked when the test ends.
  ASSERT_EQ(kv::fs_set_attributes("C:\\WORK\\TREE", 0x10), 0);
  ASSERT_EQ(kv::fs_set_attributes("C:\\BACK\\TREE", 0x10), 0);
}

}  // namespace
