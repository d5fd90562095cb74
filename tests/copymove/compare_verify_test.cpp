// Compare and verify end to end: the difference dialog against cmp -l, the sizes, the
// directory and reference modes, the date check, the single-entry forms, and verify on an
// image whose sectors fail.
#include <sys/stat.h>
#include <utime.h>

#include "copymove/command_fixture.h"
#include "fileops/byte_compare.h"
#include "fileops/fileops_commands.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/machine.h"
#include "support/sparse_files.h"

using namespace kv;

namespace {

namespace fs = std::filesystem;

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class CompareVerify : public cmtest::Commands {
 protected:
  void extra_drives() override { image_drive('D', "d.img", 1440, "sectors 33-36 read\n"); }
  void run_cmd(void (*fn)(int), const std::string& answers) {
    script(answers);
    fn(0);
    run_steps();
  }
  std::string transcript() { return kvtest::read_file(dir / "transcript.txt"); }
  // Two trees alike but for what the test changes.
  void trees() {
    const std::string big = cmtest::pattern(70000, 3);
    for (const char* side : {"SRC", "DST"}) {
      const std::string s = side;
      file(s + "/BIG.BIN", big);
      file(s + "/SAME.TXT", "same");
      file(s + "/SUB/IN.TXT", "inside");
      old_date(s + "/BIG.BIN", 2001, 5, 6);
      old_date(s + "/SAME.TXT", 2001, 5, 6);
      old_date(s + "/SUB/IN.TXT", 2001, 5, 6);
    }
  }
};

TEST_F(CompareVerify, TheLastByteDiffersAsCmpSaysAndTheCompareGoesOn) {
  trees();
  std::string big = kvtest::read_file(c("DST/BIG.BIN"));
  big.back() = char(big.back() ^ 0x5A);
  kvtest::write_file(c("DST/BIG.BIN"), big);
  old_date("DST/BIG.BIN", 2001, 5, 6);
  std::string cmp;
  sh("cmp -l " + cmtest::quoted(c("SRC/BIG.BIN")) + " " + cmtest::quoted(c("DST/BIG.BIN")), &cmp);
  unsigned long pos = 0;
  unsigned a = 0, b = 0;
  ASSERT_EQ(std::sscanf(cmp.c_str(), "%lu %o %o", &pos, &a, &b), 3) << cmp;
  panes('C', "\\SRC", 'C', "\\DST");
  select_all();
  run_cmd(compare_command, "dialog COMPARE\n press 1\ndialog COMPARE4\n press 833\n");
  std::string d = dump();
  // cmp counts from 1, the dialog from 0.
  char want[120];
  std::snprintf(want, sizeof want, "Différence dans l'octet %lu  : Original=$%02X, Comparé=$%02X", pos - 1, a, b);
  EXPECT_NE(transcript().find(want), std::string::npos) << want << "\n" << transcript();
  EXPECT_TRUE(has_line("0 BIG.BIN.....", "...Les fichiers ne sont pas identiques")) << d;
  EXPECT_TRUE(has_line("0 SAME.TXT....", "...Ok")) << d;
  EXPECT_TRUE(has_line("0 SUB (Dir)", "...Ok")) << d;
  EXPECT_TRUE(has_line("2 IN.TXT......", "...Ok")) << d;
  EXPECT_TRUE(has_line("", "Cliquez sur 'Annuler' ou appuyez sur <Esc>")) << d;
  EXPECT_FALSE(has_line("", "Fonction annulée  Cliquez sur 'Annuler' ou appuyez sur <Esc>")) << d;
  close_report();
}

TEST_F(CompareVerify, SizesDatesAndMissingEntriesAskWhetherToGoOn) {
  trees();
  kvtest::write_file(c("DST/SAME.TXT"), "same, and longer");
  old_date("DST/SAME.TXT", 2001, 5, 6);
  old_date("DST/SUB/IN.TXT", 2002, 5, 6);
  panes('C', "\\SRC", 'C', "\\DST");
  select_all();
  // Directories are listed first: SUB's file has another date; then BIG is the same and
  // SAME is longer, and "Annuler" there stops.
  run_cmd(compare_command,
          "dialog COMPARE\n press 1\ndialog COMPARE4\n press 833\ndialog COMPARE4\n press 2\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("2 IN.TXT......", "...L'heure, la date ou les attributs ne concordent pas")) << d;
  EXPECT_TRUE(has_line("0 BIG.BIN.....", "...Ok")) << d;
  EXPECT_TRUE(has_line("0 SAME.TXT....", "...Fichiers de tailles différentes")) << d;
  EXPECT_TRUE(has_line("", "Fonction annulée  Cliquez sur 'Annuler' ou appuyez sur <Esc>")) << d;
  close_report();
  // Directories only, every option off: SUB is still looked for on the other side, and a
  // missing one stops the compare.
  const std::string dirs_only =
      "dialog COMPARE\n check 801 0\n check 802 0\n check 803 0\n check 805 1\n press 1\n";
  select_all();
  run_cmd(compare_command, dirs_only);
  d = dump();
  EXPECT_TRUE(has_line("0 SUB (Dir)", "...Ok")) << d;
  EXPECT_TRUE(has_line("2 IN.TXT......", "...les fichiers ne sont pas traités dans ce mode")) << d;
  close_report();
  fs::rename(c("DST/SUB"), c("DST/OTHER"));
  select_all();
  run_cmd(compare_command, dirs_only);
  d = dump();
  EXPECT_TRUE(has_line("0 SUB (Dir)", "...ERREUR : L'élément associé est introuvable")) << d;
  EXPECT_FALSE(has_line("IN.TXT", "")) << d;
  EXPECT_TRUE(has_line("", "Fonction annulée  Cliquez sur 'Annuler' ou appuyez sur <Esc>")) << d;
  close_report();
}

TEST_F(CompareVerify, EveryFileAgainstAReferenceFile) {
  file("SRC/A.TXT", "one");
  file("SRC/B.TXT", "one");
  file("SRC/C.TXT", "two");
  for (const char* f : {"SRC/A.TXT", "SRC/B.TXT", "SRC/C.TXT"}) old_date(f, 2001, 5, 6);
  panes('C', "\\SRC", 'C', "\\DST");
  select_all();
  run_cmd(compare_command,
          "dialog COMPARE\n check 807 1\n press 1\ndialog COMPARE2\n select 811 1\n press 1\n"
          "dialog COMPARE4\n press 833\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 B.TXT.......", "...Fichier original")) << d;
  EXPECT_TRUE(has_line("0 A.TXT.......", "...Ok")) << d;
  EXPECT_TRUE(has_line("0 C.TXT.......", "...Les fichiers ne sont pas identiques")) << d;
  close_report();
  // One file selected is not enough.
  pane_clear_selection(source_pane());
  select("A", "TXT");
  run_cmd(compare_command, "dialog COMPARE\n check 807 1\n press 1\n");
  EXPECT_NE(transcript().find("ERREUR : Dans ce mode il faut marquer au moins deux fichiers"), std::string::npos);
  EXPECT_FALSE(work_window_open());
}

TEST_F(CompareVerify, EachFileAgainstATypedName) {
  trees();
  kvtest::write_file(c("DST/OTHER.TXT"), "same");
  old_date("DST/OTHER.TXT", 2001, 5, 6);
  panes('C', "\\SRC", 'C', "\\DST");
  select("SAME", "TXT");
  select("BIG", "BIN");
  run_cmd(compare_command,
          "dialog COMPARE\n check 808 1\n press 1\n"
          "dialog GETNAME\n press 1\n"                       // BIG.BIN against its own name
          "dialog GETNAME\n set 421 other\n press 1\n");     // SAME.TXT against OTHER.TXT
  std::string d = dump();
  EXPECT_TRUE(has_line("0 BIG.BIN.....", "...(BIG.BIN)...Ok")) << d;
  EXPECT_TRUE(has_line("0 SAME.TXT....", "...(OTHER.TXT)...Ok")) << d;
  close_report();
}

// Offsets past 4 GiB are shown whole.
TEST_F(CompareVerify, OffsetsPastFourGigabytesAreShownWhole) {
  EXPECT_EQ(difference_text(5000000001ull, 0x41, 0xFF),
            "Diff\xe9rence dans l'octet 5000000001  : Original=$41, Compar\xe9=$FF");
}

TEST_F(CompareVerify, SingleEntryCompareAndVerify) {
  commands_act_on_the_cursor();
  trees();
  kvtest::write_file(c("DST/SAME.TXT"), "sane");
  old_date("DST/SAME.TXT", 2001, 5, 6);
  panes('C', "\\SRC", 'C', "\\DST");
  cursor_on("BIG", "BIN");
  run_cmd(compare_command, "dialog COMPARE3\n press 1\n");
  EXPECT_NE(transcript().find("OK  : Aucune différence n'a été constatée"), std::string::npos);
  cursor_on("SAME", "TXT");
  run_cmd(compare_command, "dialog COMPARE3\n press 1\n");
  EXPECT_NE(transcript().find(": Les fichiers ne sont pas identiques"), std::string::npos);
  run_cmd(compare_command, "dialog COMPARE3\n check 822 0\n press 1\n");  // date and attributes agree
  EXPECT_EQ(occurrences(transcript(), "OK  : Aucune différence n'a été constatée"), 2);
  run_cmd(verify_command, "");
  EXPECT_NE(transcript().find("OK  : Le fichier peut être lu"), std::string::npos);
}

TEST_F(CompareVerify, VerifyReadsTheMediumAndShowsTheFilesOnBadSectors) {
  // The first file takes the first data sectors of the image (33 on a 1.44 MB disk), which
  // the fault file makes unreadable; the page cache may well hold them from mcopy.
  const std::string img = dir / "d.img";
  kvtest::write_file(dir / "bad.bin", cmtest::pattern(4096, 1));
  kvtest::write_file(dir / "good.bin", cmtest::pattern(9000, 2));
  kvtest::write_file(dir / "empty.bin", "");
  for (const char* n : {"bad", "good", "empty"}) {
    std::string out;
    ASSERT_EQ(sh(std::string("MTOOLS_SKIP_CHECK=1 mcopy -i ") + cmtest::quoted(img) + " " +
                     cmtest::quoted(dir / (std::string(n) + ".bin")) + " ::/" + n + ".bin", &out), 0) << out;
  }
  panes('D', "\\", 'C', "\\");
  select_all();
  run_cmd(verify_command, "dialog REQ01\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 BAD.BIN.....", "...erreur")) << d;
  EXPECT_TRUE(has_line("0 GOOD.BIN....", "...Ok")) << d;
  EXPECT_TRUE(has_line("0 EMPTY.BIN...", "...Ok")) << d;
  EXPECT_NE(transcript().find("Erreur de lecture (Read-Error)"), std::string::npos);
  close_report();
  // The root directory's sector goes bad after the driver has read it: what a cache kept
  // proves nothing, the check goes to the medium and fails there.
  auto& drive = static_cast<kv::dos::FatDrive&>(*kv::dos::Machine::current()->drive(3));
  std::string why;
  ASSERT_EQ(0, drive.image().faults().parse("sector 19 read\n", why)) << why;
  pane_clear_selection(source_pane());
  select("GOOD", "BIN");
  run_cmd(verify_command, "dialog REQ01\n press 2\n");
  EXPECT_TRUE(has_line("0 GOOD.BIN....", "...erreur")) << dump();
  close_report();
}

// A sparse host file of 5 GiB is verified through its stored bytes only: its holes are
// stored nowhere, so nothing of them is read.
TEST_F(CompareVerify, VerifyPassesOverTheHolesOfASparseFile) {
  KV_MAKE_SPARSE_OR_SKIP(c("WORK/HUGE.BIN"), kvtest::kFiveGiB, kvtest::big_file_pieces(kvtest::kFiveGiB));
  file("WORK/SMALL.TXT", "small");
  panes('C', "\\WORK", 'C', "\\");
  select_all();
  const long long before = kvtest::bytes_read_so_far();
  run_cmd(verify_command, "");
  const long long read = kvtest::bytes_read_so_far() - before;
  std::string d = dump();
  EXPECT_TRUE(has_line("0 HUGE.BIN....", "...Ok")) << d;
  EXPECT_TRUE(has_line("0 SMALL.TXT...", "...Ok")) << d;
  if (before >= 0) {
    EXPECT_LT(read, 16ll << 20);
  }
  close_report();
}

}  // namespace
