// Delete with recovery on a FAT image and the undelete from the journal, end to end, read
// back by mtools, cmp and fsck.fat.
#include "recovery/recovery_fixture.h"

using namespace kv;
using rectest::Recovery;

namespace {

class JournalRoundTrip : public Recovery {
 protected:
  void fill() override {
    stage("WORK/A.TXT", data(1500, 1));  // three clusters
    stage("WORK/EMPTY.TXT", "");
    stage("WORK/SUB/B.BIN", data(5000, 2));
    stage("WORK/SUB/DEEP/C.TXT", data(700, 3));
    stage("KEEP.TXT", data(900, 4));
  }
  // Restores every file of the first directory the journal lists.
  void undelete_first_dir() {
    script("dialog SETLFW\n press 556\n dialog UNDELETE2\n select 639 0\n press 641\n");
    journal_undelete_command(9179);
  }
};

TEST_F(JournalRoundTrip, ATreeDeletedWithRecoveryComesBackWhole) {
  panes('D', "\\WORK", 'C', "\\OUT");
  select_all();
  delete_with_recovery();
  std::string d = dump();
  EXPECT_TRUE(has_line("", "Préparation pour la récupération - Veuillez patienter...")) << d;
  EXPECT_TRUE(has_line("B.BIN", "...effacé")) << d;
  EXPECT_TRUE(has_line("", "Réorganisation des données de récupération en cours...")) << d;
  close_report();
  EXPECT_EQ(0, fs_exists("D:\\UNDELETE.KVU"));
  EXPECT_NE(0, fs_exists("D:\\WORK\\SUB"));
  EXPECT_TRUE(fsck_clean());
  for (int i = 0; i < 3; ++i) undelete_first_dir();
  EXPECT_TRUE(same(mread("/WORK/A.TXT"), data(1500, 1))) << "/WORK/A.TXT";
  bool ok = false;
  EXPECT_EQ(mread("/WORK/EMPTY.TXT", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(same(mread("/WORK/SUB/B.BIN"), data(5000, 2))) << "/WORK/SUB/B.BIN";
  EXPECT_TRUE(same(mread("/WORK/SUB/DEEP/C.TXT"), data(700, 3))) << "/WORK/SUB/DEEP/C.TXT";
  EXPECT_TRUE(same(mread("/KEEP.TXT"), data(900, 4))) << "/KEEP.TXT";
  EXPECT_TRUE(fsck_clean());
  // Every file is in use again: the cleaning after the last undelete emptied the journal.
  script("dialog SETLFW\n press 556\n");
  journal_undelete_command(9179);
  EXPECT_NE(message().find("ne contient aucune cha"), std::string::npos) << message();
  EXPECT_EQ(0, fs_exists("D:\\UNDELETE.$$$"));
}

}  // namespace
