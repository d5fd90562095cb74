// Packing onto floppy images and unpacking from them: a part that does not fit asks for
// another disk, the disk changer puts a new blank one in, and the series comes back whole.
#include "packcmd_fixture.h"
#include "services/dialogs.h"

namespace {

class Floppy : public pctest::Packer {
 protected:
  void TearDown() override {
    Packer::TearDown();
    ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
    for (const char* img : {"a.img", "b.img"}) {
      if (!fotest::fs::exists(dir / img)) continue;
      std::string out;
      EXPECT_EQ(kvtest::run("fsck.fat -n " + (dir / img) + " 2>&1", &out), 0) << out;
    }
  }
  static std::string new_disk(const char* name) {
    return std::string("dialog INSDISK\n  press 433\ndialog DISKCHG\n  check 705 1\n  set 707 ") + name +
           "\n  press 1\ndialog INSDISK\n  press 1\n";
  }
  static std::string insert_disk(const char* name) {
    return std::string("dialog INSDISK\n  press 433\ndialog DISKCHG\n  check 703 1\n  set 704 ") + name +
           "\n  press 1\ndialog INSDISK\n  press 1\n";
  }
};

TEST_F(Floppy, SeriesOverTwoDisksAndBack) {
  // 2 MB that no coding reduces: the first 1.4 MB part fills the first disk.
  put("WORK/BIG/R1.BIN", random_bytes(1100000, 7), 8);
  put("WORK/BIG/R2.BIN", random_bytes(900000, 8), 9);
  put("WORK/BIG/E.TXT", "", 10);
  folder("BACK");
  panes("\\WORK", "\\BACK");
  select("BIG");
  std::string a = pack_answers(478, 511, "fl", "") + "dialog SETLFW\n  press 555\n" +
                  "dialog PACK2\n  check 472 1\n  press 1\n" + new_disk("a.img") +
                  // Part 1: the first disk has too little room left.
                  "dialog INSDISK\n  press 1\ndialog ALTDISK\n  press 1\n" + new_disk("b.img");
  command(9087, a);
  EXPECT_FALSE(has_line("ERREUR")) << all_lines() << transcript();
  EXPECT_EQ(kv::ui::script().done(), true) << transcript();
  EXPECT_NE(transcript().find("DIALOG ALTDISK"), std::string::npos);
  EXPECT_EQ(kv::work_state().header[1], kv::cp::utf8_to_ansi("(Disquettes)"));
  close_report();
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  std::string out;
  EXPECT_EQ(kvtest::run("mdir -b -i " + (dir / "a.img") + " :: 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("FL__0000.KVC"), std::string::npos) << out;
  EXPECT_EQ(kvtest::run("mdir -b -i " + (dir / "b.img") + " :: 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("FL__0001.KVC"), std::string::npos) << out;

  // Back: the first part from the Source pane's floppy, the second asked for.
  script("dialog DISKCHG\n  check 703 1\n  set 704 a.img\n  press 1\n");
  kv::open_disk_changer('A', nullptr);
  kv::pane_reload(kv::source_pane(), 'A', "\\", false);
  kv::pane_reload(kv::target_pane(), 'C', "\\BACK", false);
  select("FL__0000", "KVC");
  // The preset of the series question is the floppy choice: the Source pane shows a root.
  command(9089, "dialog UNPACK2\n  press 1\ndialog UNPACK\n  press 1\ndialog SETLFW\n  press 555\n" +
                    insert_disk("b.img"));
  EXPECT_FALSE(has_line("ERREUR")) << all_lines() << transcript();
  EXPECT_EQ(kv::work_state().header[0], kv::cp::utf8_to_ansi("(Disquettes)"));
  close_report();
  same_tree("WORK/BIG", "BACK/BIG");

  // Listing reads the whole series, so the second disk is asked for again.
  script("dialog DISKCHG\n  check 703 1\n  set 704 a.img\n  press 1\n");
  kv::open_disk_changer('A', nullptr);
  kv::pane_reload(kv::source_pane(), 'A', "\\", false);
  select("FL__0000", "KVC");
  command(9088, "dialog UNPACK\n  press 1\ndialog SETLFW\n  press 555\n" + insert_disk("b.img"));
  EXPECT_FALSE(has_line("ERREUR")) << all_lines() << transcript();
  EXPECT_TRUE(has_line("2 2 R1.BIN")) << all_lines();
  EXPECT_TRUE(has_line("2 2 R2.BIN")) << all_lines();
  EXPECT_TRUE(has_line("0 2 BIG (Dir)")) << all_lines();
  EXPECT_TRUE(kv::ui::script().done()) << transcript();
  close_report();
}

// Strong coding: the records are read ahead, but the second disk is asked for only when
// the file that goes on in it is reached (here inside R2.BIN, after R1.BIN is written).
TEST_F(Floppy, StrongSeriesAsksForTheSecondDiskInItsTurn) {
  put("WORK/BIG/R1.BIN", random_bytes(1100000, 7), 8);
  put("WORK/BIG/R2.BIN", random_bytes(900000, 8), 9);
  put("WORK/BIG/T.TXT", text_bytes(30000, 9), 10);
  folder("BACK");
  panes("\\WORK", "\\BACK");
  select("BIG");
  command(9087, pack_answers(478, 512, "fs", "") + "dialog SETLFW\n  press 555\n" +
                    "dialog PACK2\n  check 472 1\n  press 1\n" + new_disk("a.img") +
                    "dialog INSDISK\n  press 1\ndialog ALTDISK\n  press 1\n" + new_disk("b.img"));
  ASSERT_FALSE(has_line("ERREUR")) << all_lines() << transcript();
  close_report();
  script("dialog DISKCHG\n  check 703 1\n  set 704 a.img\n  press 1\n");
  kv::open_disk_changer('A', nullptr);
  kv::pane_reload(kv::source_pane(), 'A', "\\", false);
  kv::pane_reload(kv::target_pane(), 'C', "\\BACK", false);
  select("FS__0000", "KVC");
  // Answered "Annuler" at the prompt: what came before it is complete, R2.BIN goes again.
  command(9089, "dialog UNPACK2\n  press 1\ndialog UNPACK\n  press 1\ndialog SETLFW\n  press 555\n"
                "dialog INSDISK\n  press 2\n");
  EXPECT_TRUE(has_line("2 2 R1.BIN.........Ok")) << all_lines();
  EXPECT_TRUE(has_line("2 2 R2.BIN.........Le fichier a été supprimé à nouveau")) << all_lines();
  EXPECT_FALSE(has_line("T.TXT")) << all_lines();
  EXPECT_TRUE(kv::ui::script().done()) << transcript();
  close_report();
  EXPECT_EQ(kvtest::read_file(c("BACK/BIG/R1.BIN")), random_bytes(1100000, 7));
  EXPECT_FALSE(fotest::fs::exists(c("BACK/BIG/R2.BIN")));
  // Answered with the second disk: the whole tree.
  script("dialog DISKCHG\n  check 703 1\n  set 704 a.img\n  press 1\n");
  kv::open_disk_changer('A', nullptr);
  kv::pane_reload(kv::source_pane(), 'A', "\\", false);
  select("FS__0000", "KVC");
  command(9089, "dialog UNPACK2\n  check 647 1\n  press 1\ndialog UNPACK\n  press 1\ndialog SETLFW\n  press 555\n" +
                    insert_disk("b.img"));
  EXPECT_FALSE(has_line("ERREUR")) << all_lines() << transcript();
  EXPECT_TRUE(kv::ui::script().done()) << transcript();
  close_report();
  same_tree("WORK/BIG", "BACK/BIG");
}

TEST_F(Floppy, SourceDriveCannotReceiveTheParts) {
  script("dialog DISKCHG\n  check 705 1\n  set 707 a.img\n  press 1\n");
  kv::open_disk_changer('A', nullptr);
  ASSERT_EQ(kv::fs_make_dir("A:\\SRC"), 0);
  int h = kv::fs_create("A:\\SRC\\F.TXT");
  ASSERT_GE(h, 0);
  ASSERT_EQ(kv::fs_write(h, "abc", 3), 3);
  kv::fs_close(h);
  kv::pane_reload(kv::source_pane(), 'A', "\\SRC", false);
  select("F", "TXT");
  command(9087, pack_answers(478, 511, "fl", "") + "dialog SETLFW\n  press 555\n");
  EXPECT_EQ(message(), "ERREUR : Le chemin source utilise le lecteur cible");
  EXPECT_FALSE(kv::work_window_open());
  std::string out;
  kvtest::run("mdir -b -i " + (dir / "a.img") + " ::/SRC 2>&1", &out);
  EXPECT_EQ(out.find("KVC"), std::string::npos) << out;
}

}  // namespace
