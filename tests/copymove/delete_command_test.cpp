// Delete end to end: the subdirectory and protected-entry options, the confirmations
// (the whole selection, each file through the modeless dialog), the first failure ending
// the command, links deleted as links, and the single-entry delete.
#include <unistd.h>

#include "copymove/command_fixture.h"
#include "platform/dos/machine.h"
#include "shell/options.h"

using namespace kv;
using namespace kv::dos;

namespace {

namespace fs = std::filesystem;

// Drives the whole command: files are made on the host, the panes and selection set, the dialogs
// answered from a script, and the outcome read both from the report and from the disk. The report
// has to be read with dump() before close_report().
class DeleteCommand : public cmtest::Commands {
 protected:
  void extra_drives() override { image_drive('D', "d.img", 1440); }
  // Three levels of files plus an empty directory, NONE, which can be removed even when the files
  // in subdirectories may not be touched.
  void tree() {
    file("WORK/A.TXT", "a");
    file("WORK/SUB/B.TXT", "b");
    file("WORK/SUB/DEEP/C.TXT", "c");
    fs::create_directories(c("WORK/NONE"));
  }
  // Both confirmation options are on by default; the tests that want them say so.
  void SetUp() override {
    Commands::SetUp();
    g_options.confirm_all = 0;
    g_options.confirm_each = 0;
  }
  // The answers are loaded before the command that will ask for them; run_steps() then carries the
  // started work to its end. The single-entry test calls delete_command directly, as it needs no
  // further steps.
  void run_delete(const std::string& answers) {
    script(answers);
    delete_command(9084);
    run_steps();
  }
  static bool on() { return true; }
};

// The number that begins a report line grows by two per level: A.TXT at 0, C.TXT inside SUB\DEEP
// at 4. The closing line of a directory stands at the level of its contents, so SUB closes at 2
// and DEEP at 4.
TEST_F(DeleteCommand, DefaultOptionsEmptyAndRemoveTheSelectedTree) {
  tree();
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  run_delete("dialog DELETE\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(fs::is_empty(c("WORK"))) << d;
  EXPECT_TRUE(has_line("0 A.TXT.......", "...effacé")) << d;
  EXPECT_TRUE(has_line("4 C.TXT.......", "...effacé")) << d;
  EXPECT_TRUE(has_line("4 DEEP (Dir)", "DEEP (Dir)...effacé")) << d;  // closing lines
  EXPECT_TRUE(has_line("2 SUB (Dir)", "SUB (Dir)...effacé")) << d;
  EXPECT_TRUE(has_line("", "Cliquez sur 'Annuler' ou appuyez sur <Esc>")) << d;
  // Removed from the Source pane as they went.
  EXPECT_LT(pane_find_entry(source_pane(), "A", "TXT"), 0);
  close_report();
}

// The file reaches D: through the copy command, then the panes are swapped so that the image
// becomes the source of the delete. The copy's report is closed before the second command starts.
TEST_F(DeleteCommand, OnTheImageItIsCheckedByFsck) {
  file("WORK/A.TXT", "a");
  panes('C', "\\WORK", 'D', "\\");
  select_all();
  script("dialog COPYMODE\n press 1\n");
  copy_command(9082);
  run_steps();
  close_report();
  panes('D', "\\", 'C', "\\OUT");
  select_all();
  run_delete("dialog DELETE\n press 1\n");
  EXPECT_TRUE(has_line("0 A.TXT.......", "...effacé")) << dump();
  close_report();
  // The image is released first, so that mdir and fsck.fat judge what was really written to it.
  Machine::current()->unmount('D');
  EXPECT_EQ(cmtest::mdir(dir / "d.img", "/").find("A.TXT"), std::string::npos);
  cmtest::fsck_clean(dir / "d.img");
}

TEST_F(DeleteCommand, SubdirectoriesWithoutTheirFilesFailOnTheFirstNonEmptyDirectory) {
  tree();
  panes('C', "\\WORK", 'C', "\\OUT");
  // Selected in a different order from the one expected below: the delete follows the order of the
  // pane, not the order of selection.
  select("SUB");
  select("NONE");
  select("A", "TXT");
  // Box 332 allows files inside subdirectories to be deleted. With it clear and 331 still ticked,
  // directories may go but their files may not, so only an empty one can succeed.
  run_delete("dialog DELETE\n check 332 0\n press 1\n");
  std::string d = dump();
  // The pane lists directories first: the empty one goes, then SUB fails.
  EXPECT_TRUE(has_line("2 NONE (Dir)", "...effacé")) << d;
  EXPECT_TRUE(has_line("2 B.TXT.......", "...non effacé (répertoire non vide)")) << d;
  EXPECT_TRUE(has_line("4 DEEP (Dir)", "...impossible d'effacer le répertoire")) << d;
  EXPECT_FALSE(has_line("A.TXT", "")) << d;  // the first failure ended the delete
  EXPECT_TRUE(fs::exists(c("WORK/SUB/B.TXT")));
  EXPECT_TRUE(fs::exists(c("WORK/A.TXT")));
  EXPECT_FALSE(fs::exists(c("WORK/NONE")));
  close_report();
}

TEST_F(DeleteCommand, NeitherSubdirectoryOptionLeavesDirectoriesWithTheNote) {
  tree();
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  // With both boxes clear a directory is skipped rather than failed. That is why A.TXT, which
  // comes after the directories, is still deleted here, unlike in the test above.
  run_delete("dialog DELETE\n check 331 0\n check 332 0\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 SUB (Dir)", "...Les répertoires n'ont pas été traités dans ce mode")) << d;
  EXPECT_TRUE(has_line("", "NOTE : Vous avez sélectionné un ou plusieurs répertoires,")) << d;
  EXPECT_TRUE(has_line("0 A.TXT.......", "...effacé")) << d;
  EXPECT_TRUE(fs::exists(c("WORK/SUB/DEEP/C.TXT")));
  close_report();
}

// The three names put the read-only file in the middle: A.TXT goes before the failure and Z.TXT is
// never reached. The second run ticks box 333, which admits protected entries, and clears what was
// left.
TEST_F(DeleteCommand, ProtectedEntriesNeedTheirOption) {
  file("WORK/A.TXT", "a");
  file("WORK/RO.TXT", "read-only");
  file("WORK/Z.TXT", "z");
  attrs("C:\\WORK\\RO.TXT", kAttrReadOnly);
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  run_delete("dialog DELETE\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 RO.TXT......", "...impossible d'effacer le fichier")) << d;
  EXPECT_TRUE(fs::exists(c("WORK/RO.TXT")));
  EXPECT_TRUE(fs::exists(c("WORK/Z.TXT")));  // the failure ended the command
  EXPECT_FALSE(fs::exists(c("WORK/A.TXT")));
  close_report();
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  run_delete("dialog DELETE\n check 333 1\n press 1\n");
  EXPECT_TRUE(fs::is_empty(c("WORK"))) << dump();
  close_report();
}

TEST_F(DeleteCommand, ConfirmationOfTheWholeSelectionAndOfEachFile) {
  FileCommandSettings s;
  s.confirm_all = on;
  set_file_command_settings(s);
  file("WORK/A.TXT", "a");
  file("WORK/B.TXT", "b");
  file("WORK/C.TXT", "c");
  // The whole selection: Annuler in DELETE3 deletes nothing.
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  // Accepting the options in DELETE is not enough while confirm_all answers yes: DELETE3 follows,
  // and refusing it ends the command before the work window opens.
  run_delete("dialog DELETE\n press 1\ndialog DELETE3\n press 2\n");
  EXPECT_FALSE(work_window_open());
  EXPECT_TRUE(fs::exists(c("WORK/A.TXT")));
  // Each file: Suivant, Supprimer, then the dialog is closed: cancelled.
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  // 0 is a turn without a press, 634 skips the file, 633 deletes it and 2 closes the dialog. So
  // A.TXT is skipped, B.TXT deleted, and C.TXT stays because the command is cancelled.
  screen.presses = {0, 634, 0, 633, 2};
  screen.next = 0;
  // confirm_all is still on, yet no answer for DELETE3 is given: asking about each file takes the
  // place of the single question.
  run_delete("dialog DELETE\n check 335 1\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 A.TXT.......", "... non supprimé")) << d;
  EXPECT_TRUE(has_line("0 B.TXT.......", "...effacé")) << d;
  EXPECT_TRUE(has_line("", "Fonction annulée  Cliquez sur 'Annuler' ou appuyez sur <Esc>")) << d;
  EXPECT_TRUE(fs::exists(c("WORK/A.TXT")));
  EXPECT_FALSE(fs::exists(c("WORK/B.TXT")));
  EXPECT_TRUE(fs::exists(c("WORK/C.TXT")));
  EXPECT_EQ(screen.open_modeless_count(), 0);
  close_report();
  // These settings are not part of the fixture, so the defaults are put back for whatever runs
  // next.
  set_file_command_settings(FileCommandSettings{});
}

TEST_F(DeleteCommand, AScriptAnswersEveryQuestionWithWaitsBetween) {
  file("WORK/A.TXT", "a");
  file("WORK/B.TXT", "b");
  file("WORK/C.TXT", "c");
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  // The presses for the modeless DELETE4 now come from the script instead of a list, with a wait
  // ahead of each question: skip A.TXT, then delete B.TXT and C.TXT.
  screen.by_script = true;
  run_delete("dialog DELETE\n check 335 1\n press 1\nwait\ndialog DELETE4\n press 634\n"
             "wait\ndialog DELETE4\n press 633\nwait\ndialog DELETE4\n press 633\nwait\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 A.TXT.......", "... non supprimé")) << d;
  EXPECT_TRUE(has_line("0 B.TXT.......", "...effacé")) << d;
  EXPECT_TRUE(has_line("0 C.TXT.......", "...effacé")) << d;
  EXPECT_TRUE(fs::exists(c("WORK/A.TXT")));
  EXPECT_FALSE(fs::exists(c("WORK/B.TXT")));
  EXPECT_FALSE(fs::exists(c("WORK/C.TXT")));
  // The transcript marks a dialog that found no answer, so this catches a script that has fallen
  // out of step with the questions.
  EXPECT_EQ(transcript().find("UNANSWERED"), std::string::npos) << transcript();
  close_report();
}

// The default options go down into subdirectories, so a link to a directory taken for a real one
// would cost KEEP its file. WORK must end up empty while K.TXT keeps its contents.
TEST_F(DeleteCommand, LinksAreDeletedAsLinks) {
  file("KEEP/K.TXT", "kept");
  ASSERT_EQ(symlink("../KEEP", c("WORK/TODIR").c_str()), 0);
  ASSERT_EQ(symlink("../KEEP/K.TXT", c("WORK/TOFILE").c_str()), 0);
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  run_delete("dialog DELETE\n press 1\n");
  close_report();
  EXPECT_TRUE(fs::is_empty(c("WORK")));
  EXPECT_EQ(kvtest::read_file(c("KEEP/K.TXT")), "kept");
}

// Works on the entry under the cursor with DELETE2 in place of DELETE. It goes through a refusal,
// a plain delete, a read-only file that stays and raises an INFOBOX, and the same file again with
// box 343 ticked to allow protected entries.
TEST_F(DeleteCommand, SingleEntry) {
  commands_act_on_the_cursor();
  file("WORK/A.TXT", "a");
  file("WORK/RO.TXT", "r");
  attrs("C:\\WORK\\RO.TXT", kAttrReadOnly);
  panes('C', "\\WORK", 'C', "\\OUT");
  cursor_on("A", "TXT");
  script("dialog DELETE2\n press 2\n");
  delete_command(9084);
  EXPECT_TRUE(fs::exists(c("WORK/A.TXT")));
  cursor_on("A", "TXT");
  script("dialog DELETE2\n press 1\n");
  delete_command(9084);
  EXPECT_FALSE(fs::exists(c("WORK/A.TXT")));
  EXPECT_LT(pane_find_entry(source_pane(), "A", "TXT"), 0);
  cursor_on("RO", "TXT");
  script("dialog DELETE2\n press 1\ndialog INFOBOX\n press 1\n");
  delete_command(9084);
  EXPECT_TRUE(fs::exists(c("WORK/RO.TXT")));
  cursor_on("RO", "TXT");
  script("dialog DELETE2\n check 343 1\n press 1\n");
  delete_command(9084);
  EXPECT_FALSE(fs::exists(c("WORK/RO.TXT")));
  set_file_command_settings(FileCommandSettings{});
  set_file_command_settings(FileCommandSettings{});
}

}  // namespace
