// What delete does with the journal on the way: drives without sector access, the journal's
// own files, a file whose chain cannot be saved, a journal left under its work name, a full
// disk during the rewrite, and restores the journal must refuse or must not spoil.
#include <cstring>

#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/floppy.h"
#include "platform/dos/fat_drives.h"
#include "recovery/recovery_fixture.h"

using namespace kv;
using rectest::Recovery;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

class JournalDelete : public Recovery {
 protected:
  void fill() override {
    stage("X.TXT", data(1500, 1));
    stage("Y.TXT", data(700, 2));
    for (int i = 0; i < 14; ++i) stage("SUB/F" + std::to_string(i), data(i == 0 ? 1500 : 300, 10 + i));
  }
  void delete_named(const char* dir, const char* name, const char* ext) {
    panes('D', dir, 'C', "\\OUT");
    select(name, ext);
    delete_with_recovery();
  }
  std::string journal_stream() {
    std::string j = mread("/UNDELETE.KVU");
    return j.size() > 512 * 19 ? j.substr(512 * 19) : std::string();
  }
  void fill_disk(size_t leave) {
    uint32_t free_bytes = 0;
    ASSERT_EQ(0, fs_free_bytes('D', &free_bytes));
    int h = fs_create("D:\\FILLER.BIN");
    std::string big = data(free_bytes - leave, 77);
    ASSERT_EQ(fs_write(h, big.data(), static_cast<unsigned>(big.size())), static_cast<long>(big.size()));
    fs_close(h);
  }
};

TEST_F(JournalDelete, HostDrivesOfferNoRecoveryAndTheJournalsOwnFilesAreKept) {
  file("WORK/H.TXT", "h");
  panes('C', "\\WORK", 'C', "\\OUT");
  select("H", "TXT");
  delete_with_recovery();
  EXPECT_NE(transcript().find("END DELETE press 1 \"Ok\" -> 7"), std::string::npos) << "0x10 stays clear";
  EXPECT_FALSE(has_line("", "Préparation pour la récupération - Veuillez patienter..."));
  close_report();
  EXPECT_FALSE(fs::exists(c("WORK/H.TXT")));
  // On the image the option is there, and the journal's files are not deleted with it on.
  delete_named("\\", "X", "TXT");
  close_report();
  fs_rename("D:\\UNDELETE.KVU", "D:\\UNDELETE.$$$");
  panes('D', "\\", 'C', "\\OUT");
  select("UNDELETE", "$$$");
  select("Y", "TXT");
  delete_with_recovery();
  EXPECT_TRUE(has_line("UNDELETE.$$$", "...Fichier d'aide pour la récupération")) << dump();
  EXPECT_TRUE(has_line("Y.TXT", "...effacé")) << dump();
  close_report();
  // The journal kept under its work name came back at the preparation, with X in it.
  std::string s = journal_stream();
  EXPECT_NE(s.find("X\0\0\0\0\0\0\0\0TXT"s), std::string::npos);
  EXPECT_NE(s.find("Y\0\0\0\0\0\0\0\0TXT"s), std::string::npos);
  EXPECT_EQ(0, fs_exists("D:\\UNDELETE.KVU"));
  EXPECT_NE(0, fs_exists("D:\\UNDELETE.$$$"));
  EXPECT_GE(pane_find_entry(source_pane(), "UNDELETE", "KVU"), 0);
  EXPECT_LT(pane_find_entry(source_pane(), "UNDELETE", "$$$"), 0);
  // The single-entry delete refuses the journal.
  commands_act_on_the_cursor();
  panes('D', "\\", 'C', "\\OUT");
  cursor_on("UNDELETE", "KVU");
  script("dialog DELETE2\n check 344 1\n press 1\n");
  delete_command(9084);
  EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(2140)));
  EXPECT_EQ(0, fs_exists("D:\\UNDELETE.KVU"));
}

class BrokenChain : public JournalDelete {
 protected:
  void fill() override { stage("CUT.TXT", data(1500, 3)); }
  // CUT.TXT's chain ends after two of its three clusters.
  void patch(std::string& img) override {
    for (size_t off = 19 * 512; off < 33 * 512; off += 32)
      if (img.compare(off, 11, "CUT     TXT") == 0) {
        uint32_t c = static_cast<uint8_t>(img[off + 26]) | (static_cast<uint8_t>(img[off + 27]) << 8);
        for (size_t fat : {512u, 512u * 10})
          for (uint32_t x : {c + 1}) {
            uint8_t* p = reinterpret_cast<uint8_t*>(img.data()) + fat + x * 3 / 2;
            if (x & 1) p[0] = static_cast<uint8_t>(p[0] | 0xF0), p[1] = 0xFF;
            else p[0] = 0xFF, p[1] = static_cast<uint8_t>(p[1] | 0x0F);
          }
      }
  }
};

TEST_F(BrokenChain, AFileWhoseChainCannotBeSavedIsKeptAndItsLineSaysWhy) {
  delete_named("\\", "CUT", "TXT");
  EXPECT_TRUE(has_line("CUT.TXT", "...ERREUR : Erreur dans le chaînage des clusters")) << dump();
  close_report();
  EXPECT_EQ(0, fs_exists("D:\\CUT.TXT"));
}

TEST_F(JournalDelete, ASingleEntryDeleteIsJournaledAndComesBack) {
  commands_act_on_the_cursor();
  panes('D', "\\", 'C', "\\OUT");
  cursor_on("Y", "TXT");
  script("dialog DELETE2\n check 344 1\n press 1\n");
  delete_command(9084);
  EXPECT_NE(0, fs_exists("D:\\Y.TXT"));
  EXPECT_LT(pane_find_entry(source_pane(), "Y", "TXT"), 0) << message();
  script("dialog SETLFW\n press 556\n dialog UNDELETE2\n select 639 0\n press 1\n dialog UNDELETE\n press 1\n");
  journal_undelete_command(9179);
  EXPECT_TRUE(same(mread("/Y.TXT"), data(700, 2)));
  EXPECT_TRUE(fsck_clean());
}

TEST_F(JournalDelete, AFullDiskDuringTheRewriteLeavesTheOldJournal) {
  delete_named("\\", "X", "TXT");
  close_report();
  const std::string before = mread("/UNDELETE.KVU");
  fill_disk(0);
  delete_named("\\", "Y", "TXT");
  EXPECT_TRUE(has_line("", "Erreur pendant la préparation des données pour la récupération")) << dump();
  close_report();
  EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(3605)));
  EXPECT_TRUE(same(mread("/UNDELETE.KVU"), before));
  EXPECT_EQ(0, fs_exists("D:\\Y.TXT"));
  EXPECT_TRUE(fsck_clean());
}

TEST_F(JournalDelete, ARestoreIntoAFullDirectoryNeverTakesTheFilesOwnClusters) {
  // F0 (three clusters) goes; a new file takes its slot, so SUB has no free slot left and the
  // restore must add a cluster to it: not one of F0's, though they are the lowest free ones.
  delete_named("\\SUB", "F0", "");
  close_report();
  int h = fs_create("D:\\SUB\\NEW");
  ASSERT_GE(h, 0);
  fs_write(h, "new", 3);
  fs_close(h);
  script("dialog SETLFW\n press 556\n dialog UNDELETE2\n select 639 0\n press 641\n");
  journal_undelete_command(9179);
  EXPECT_EQ(message(), "");
  EXPECT_TRUE(same(mread("/SUB/F0"), data(1500, 10)));
  EXPECT_EQ(mread("/SUB/NEW"), "new");
  EXPECT_TRUE(fsck_clean());
}

TEST_F(JournalDelete, RestoresThatMustBeRefusedChangeNothing) {
  delete_named("\\", "X", "TXT");
  close_report();
  // X's name is taken again: 2029.
  int h = fs_create("D:\\X.TXT");
  fs_write(h, "other", 5);
  fs_close(h);
  script("dialog SETLFW\n press 556\n dialog UNDELETE2\n select 639 0\n press 641\n");
  journal_undelete_command(9179);
  EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(2029)));
  EXPECT_EQ(mread("/X.TXT"), "other");
  // Y's clusters go to a new file: 3607, and the new file keeps its data.
  fs_delete("D:\\X.TXT");
  delete_named("\\", "Y", "TXT");
  close_report();
  fill_disk(30000);
  const std::string filler = mread("/FILLER.BIN");
  show_note(0);
  script("dialog SETLFW\n press 556\n dialog UNDELETE2\n select 639 0\n press 641\n");
  journal_undelete_command(9179);
  EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(3607)));
  EXPECT_NE(0, fs_exists("D:\\Y.TXT"));
  EXPECT_TRUE(same(mread("/FILLER.BIN"), filler));
  EXPECT_TRUE(fsck_clean());
}

TEST_F(JournalDelete, AFullRootWithoutADeletedSlotGivesNoPlace) {
  delete_named("\\", "X", "TXT");
  close_report();
  // New entries fill X's slot and then the rest of the 224 root slots.
  for (int i = 0; fs_create_new(("D:\\R" + std::to_string(i)).c_str()) >= 0; ++i) {
  }
  show_note(0);
  script("dialog SETLFW\n press 556\n dialog UNDELETE2\n select 639 0\n press 641\n");
  journal_undelete_command(9179);
  EXPECT_NE(transcript().find("MSG " + cp::ansi_to_utf8(text_str(3610))), std::string::npos);
  EXPECT_NE(0, fs_exists("D:\\X.TXT"));
  // The cleaning after it has no slot for a new journal either: the old one stays.
  EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(3605)));
  EXPECT_EQ(0, fs_exists("D:\\UNDELETE.KVU"));
  EXPECT_TRUE(fsck_clean());
}

// A floppy swapped behind the program's back in the middle of a delete run: nothing of the
// run reaches the other disk.
TEST_F(JournalDelete, AFloppySwappedDuringTheRunGetsNothingOfTheJournal) {
  std::string why, mine = dir / "mine.img";
  ASSERT_EQ(0, dos::fat_format_image(mine, 0, "MINE", why)) << why;
  auto& a = static_cast<dos::FatDrive&>(*dos::Machine::current()->drive(0));
  ASSERT_EQ(0, a.floppy()->insert(mine, false, why)) << why;
  for (const char* name : {"A:\\ONE.TXT", "A:\\TWO.TXT"}) {
    int h = fs_create(name);
    fs_write(h, "data", 4);
    fs_close(h);
  }
  panes('A', "\\", 'C', "\\OUT");
  select_all();
  script("dialog DELETE\n check 334 1\n press 1\n");
  delete_command(9084);
  // The other disk is a copy of this one as the journal's preparation left it: everything
  // the run would do would work on it too.
  dos::Machine::current()->flush_all();
  const std::string other = dir / "other.img";
  const std::string other_before = kvtest::read_file(mine);
  kvtest::write_file(other, other_before);
  ASSERT_TRUE(run_pending_step());  // the walk is built; the journal was prepared before
  ASSERT_EQ(0, a.open_image(other, false, why)) << why;
  run_steps();
  close_report();
  dos::Machine::current()->flush_all();
  EXPECT_TRUE(kvtest::read_file(other) == other_before) << "the other disk is untouched";
}

}  // namespace
