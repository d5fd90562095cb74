// Attributes, rename and date end to end on host folders and FAT images: the global and
// individual forms driven by the script (the modeless questions one block per entry), the
// single-entry forms, and the results checked by mattrib, mdir, stat and fsck.fat.
#include <cstdlib>

#include "copymove/command_fixture.h"
#include "fileops/entry_date.h"
#include "fileops/fileops_commands.h"
#include "panes/listing_dialogs.h"
#include "platform/dos/machine.h"

using namespace kv;
using namespace kv::dos;

namespace {

namespace fs = std::filesystem;

// Runs the attribute, rename and date commands through scripted dialogs and compares the report,
// the pane entries and what outside tools see on disk. A test prepares files on C: (a host folder)
// or D: (a 1440 image), points the panes at them, picks entries and calls run_cmd. The report is
// read with dump() before close_report(), and D: is unmounted before mtools or fsck.fat look at
// the image. The date arithmetic is checked at the end without a machine.
class ChangeCommand : public cmtest::Commands {
 protected:
  void extra_drives() override { image_drive('D', "d.img", 1440); }
  // The zone is set before the base class sets up the machine, so file times convert the same way
  // throughout. timegm and the TZ=UTC of stat_time() rely on the same zone.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    Commands::SetUp();
  }
  // The answers have to be loaded before the command starts. run_steps() then carries it on, and
  // each dialog block answers one question in the order the questions come.
  void run_cmd(void (*fn)(int), const std::string& answers) {
    script(answers);
    fn(0);
    run_steps();
  }
  std::string img() const { return dir / "d.img"; }
  // Files put on the image by mtools, then the Source pane on its root.
  void image_files(const std::vector<std::string>& names) {
    // Each file holds its own name as content, so mtype can later tell whether a file was replaced
    // by another. Callers open the panes afterwards, so that the listing includes the new files.
    for (const std::string& n : names) {
      kvtest::write_file(dir / "tmp.bin", n);
      std::string out;
      ASSERT_EQ(sh("MTOOLS_SKIP_CHECK=1 mcopy -i " + cmtest::quoted(img()) + " " +
                       cmtest::quoted(dir / "tmp.bin") + " ::/" + n, &out), 0) << out;
    }
  }
  std::string mattrib(const std::string& path) {
    std::string out;
    sh("MTOOLS_SKIP_CHECK=1 mattrib -i " + cmtest::quoted(img()) + " ::/" + path, &out);
    return out;
  }
  // The output starts with the modification time; callers keep 19 characters, "YYYY-MM-DD
  // HH:MM:SS", and drop the fraction, the zone and the size.
  std::string stat_time(const std::string& rel) {
    std::string out;
    sh("TZ=UTC stat -c '%y %s' " + cmtest::quoted(c(rel)), &out);
    return out;
  }
  void unmount_image() { Machine::current()->unmount('D'); }
};

// mattrib prints the set attributes as letters before the name ("  R      ::/A.TXT").
bool has_attr(const std::string& mattrib_line, char letter) {
  // Only the part before "::" is searched, because file names contain the same letters: "  R
  // ::/A.TXT" has R set but not A. Without a "::" the whole text is searched.
  const size_t name = mattrib_line.find("::");
  return mattrib_line.substr(0, name).find(letter) != std::string::npos;
}

TEST_F(ChangeCommand, GlobalAttributesOnAnImageAreSeenByMattrib) {
  image_files({"A.TXT", "B.TXT", "RO.TXT"});
  // RO.TXT starts with R alone and the others with A, so one global change has to bring different
  // starting points to the same result.
  ASSERT_EQ(fs_set_attributes("D:\\RO.TXT", kAttrReadOnly), 0);
  panes('D', "\\", 'C', "\\");
  select_all();
  // R and H set, A cleared.
  run_cmd(attributes_command,
          "dialog ATTRMODE\n press 1\n"
          "dialog ATTRMD2\n check 713 1\n check 714 1\n check 717 1\n press 1\n");
  std::string d = dump();
  // A, H and R have the first three places of the attribute text, and a dot means not set.
  EXPECT_TRUE(has_line("0 A.TXT.......", "...avant A... Après .HR.")) << d;
  EXPECT_TRUE(has_line("0 RO.TXT......", "...avant ..R. Après .HR.")) << d;
  EXPECT_TRUE(has_line("", "Cliquez sur 'Annuler' ou appuyez sur <Esc>")) << d;
  // The pane entries follow.
  DirEntry e;
  ASSERT_EQ(pane_get_entry(source_pane(), pane_find_entry(source_pane(), "B", "TXT"), &e), 0);
  // The low four bits hold the attribute flags, so the equality also proves that the archive flag
  // is gone.
  EXPECT_EQ(e.flags & 0x0F, kFlagHidden | kFlagReadOnly);
  close_report();
  unmount_image();
  for (const char* n : {"A.TXT", "B.TXT", "RO.TXT"}) {
    const std::string m = mattrib(n);
    EXPECT_TRUE(has_attr(m, 'R') && has_attr(m, 'H') && !has_attr(m, 'A')) << n << ": " << m;
  }
  cmtest::fsck_clean(img());
}

TEST_F(ChangeCommand, DirectoriesTooAtTheirEndRecord) {
  std::string out;
  ASSERT_EQ(sh("MTOOLS_SKIP_CHECK=1 mmd -i " + cmtest::quoted(img()) + " ::/SUB", &out), 0) << out;
  // SUB has to exist on the image first, as mcopy does not create folders.
  image_files({"SUB/IN.TXT"});
  panes('D', "\\", 'C', "\\");
  select("SUB");
  run_cmd(attributes_command,
          "dialog ATTRMODE\n check 704 1\n press 1\ndialog ATTRMD2\n check 714 1\n press 1\n");
  std::string d = dump();
  // The number in front of a name grows by two for each directory level: 0 in the pane's folder, 2
  // inside SUB. The directory's own change comes on its closing line, after its contents.
  EXPECT_TRUE(has_line("2 IN.TXT......", "...avant A... Après AH..")) << d;
  EXPECT_TRUE(has_line("2 SUB (Dir)", "SUB (Dir)...avant .... Après .H..")) << d;  // closing line
  close_report();
  unmount_image();
  EXPECT_TRUE(has_attr(mattrib("SUB"), 'H')) << mattrib("SUB");
  EXPECT_TRUE(has_attr(mattrib("SUB/IN.TXT"), 'H')) << mattrib("SUB/IN.TXT");
  cmtest::fsck_clean(img());
}

TEST_F(ChangeCommand, GlobalAttributesThatChangeNothingSaySo) {
  file("WORK/RO.TXT", "r");
  file("WORK/A.TXT", "a");
  // Both files get known attributes before the pane reads them, so the report's "avant" text does
  // not depend on how the host created them.
  attrs("C:\\WORK\\RO.TXT", kAttrReadOnly | kAttrArchive);
  attrs("C:\\WORK\\A.TXT", kAttrArchive);
  panes('C', "\\WORK", 'C', "\\");
  select_all();
  // Every group on "Ignorer".
  run_cmd(attributes_command, "dialog ATTRMODE\n press 1\ndialog ATTRMD2\n press 1\n");
  EXPECT_TRUE(has_line("0 A.TXT.......", "...pas de modification")) << dump();
  close_report();
  // R set on a file that has it already.
  select_all();
  run_cmd(attributes_command, "dialog ATTRMODE\n press 1\ndialog ATTRMD2\n check 717 1\n press 1\n");
  std::string d = dump();
  // Whether anything changes is decided file by file: the same R request leaves RO.TXT as it is
  // and turns A.TXT from "A..." into "A.R.".
  EXPECT_TRUE(has_line("0 RO.TXT......", "...pas de modification")) << d;
  EXPECT_TRUE(has_line("0 A.TXT.......", "...avant A... Après A.R.")) << d;
  close_report();
}

// The script answers two questions for four files. The third finds no answer and closes, which
// ends the whole command, so D.TXT does not appear in the report.
TEST_F(ChangeCommand, IndividualAttributesOneByOneUntilTheDialogIsClosed) {
  file("WORK/A.TXT", "a");
  file("WORK/B.TXT", "b");
  file("WORK/C.TXT", "c");
  file("WORK/D.TXT", "d");
  attrs("C:\\WORK\\A.TXT", kAttrArchive);
  attrs("C:\\WORK\\B.TXT", kAttrArchive);
  panes('C', "\\WORK", 'C', "\\");
  select_all();
  run_cmd(attributes_command,
          "dialog ATTRMODE\n check 702 1\n press 1\n"
          "dialog ATTRIB\n check 733 0\n check 735 1\n press 737\n"   // A.TXT: R instead of A
          "dialog ATTRIB\n press 738\n");                              // B.TXT skipped
  std::string d = dump();
  EXPECT_TRUE(has_line("0 A.TXT.......", "...avant A... Après ..R.")) << d;
  EXPECT_TRUE(has_line("0 B.TXT.......", "...non traité")) << d;
  EXPECT_TRUE(has_line("0 C.TXT.......", "...abandon")) << d;   // no answer: closed
  EXPECT_FALSE(has_line("D.TXT", "")) << d;
  uint8_t a = 0;
  ASSERT_EQ(fs_get_attributes("C:\\WORK\\A.TXT", &a), 0);
  // 0x27 keeps read-only (0x01), hidden (0x02), system (0x04) and archive (0x20), and leaves out
  // the volume label and directory bits.
  EXPECT_EQ(a & 0x27, kAttrReadOnly);
  ASSERT_EQ(fs_get_attributes("C:\\WORK\\B.TXT", &a), 0);
  EXPECT_EQ(a & 0x27, kAttrArchive);
  EXPECT_NE(kvtest::read_file(dir / "transcript.txt").find("MODELESS ATTRIB"), std::string::npos);
  close_report();
}

TEST_F(ChangeCommand, EscOnTheReportWhileTheQuestionWaitsCancels) {
  file("WORK/A.TXT", "a");
  file("WORK/B.TXT", "b");
  panes('C', "\\WORK", 'C', "\\");
  select_all();
  // The press is queued before the command starts, because run_cmd returns only after the steps
  // have run. The empty script leaves the rename question waiting until then.
  screen.presses = {-1};
  run_cmd(rename_command, "");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 A.TXT.......", "...abandon")) << d;
  EXPECT_TRUE(has_line("", "Fonction annulée  Cliquez sur 'Annuler' ou appuyez sur <Esc>")) << d;
  EXPECT_FALSE(has_line("B.TXT", "")) << d;
  // Cancelling ends the command but leaves the report window open; close_report() is still needed.
  EXPECT_TRUE(work_window_open());
  close_report();
}

TEST_F(ChangeCommand, RenameOneByOneNeverReplacesAnExistingFile) {
  image_files({"A.TXT", "B.TXT", "C.TXT"});
  panes('D', "\\", 'C', "\\");
  select_all();
  // The second block sets only the name field 752. The extension keeps its proposed TXT, so B.TXT
  // aims at the existing C.TXT.
  run_cmd(rename_command,
          "dialog RENAME\n set 752 new\n set 753 doc\n press 754\n"   // A.TXT -> NEW.DOC
          "dialog RENAME\n set 752 C\n press 754\n");                 // B.TXT -> C.TXT exists
  std::string d = dump();
  EXPECT_TRUE(has_line("0 A.TXT.......", "...Nouveau nom : NEW.DOC")) << d;
  EXPECT_TRUE(has_line("0 B.TXT.......", "...erreur")) << d;
  EXPECT_FALSE(has_line("0 C.TXT", "")) << d;  // the failure ended the command
  EXPECT_GE(pane_find_entry(source_pane(), "NEW", "DOC"), 0);
  close_report();
  unmount_image();
  const std::string listing = cmtest::mdir(img(), "/");
  EXPECT_NE(listing.find("NEW.DOC"), std::string::npos) << listing;
  EXPECT_NE(listing.find("B.TXT"), std::string::npos) << listing;
  // The content is the proof here: had B.TXT replaced C.TXT, the text read would be "B.TXT".
  EXPECT_EQ(cmtest::mtype(img(), "/C.TXT"), "C.TXT");  // untouched
  EXPECT_EQ(cmtest::mtype(img(), "/B.TXT"), "B.TXT");
  cmtest::fsck_clean(img());
}

TEST_F(ChangeCommand, AnEmptyNameIsRefusedAndTheQuestionStays) {
  file("WORK/X.TXT", "x");
  panes('C', "\\WORK", 'C', "\\");
  select_all();
  // All three blocks belong to the same file. A refused name brings the question back instead of
  // moving on, so only the last answer renames X.TXT.
  run_cmd(rename_command,
          "dialog RENAME\n set 752 \n set 753 TXT\n press 754\n"   // ".TXT": refused (2011)
          "dialog RENAME\n set 752 a*b\n press 754\n"              // a wildcard: emptied
          "dialog RENAME\n set 752 y\n set 753 txt\n press 754\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 X.TXT.......", "...Nouveau nom : Y.TXT")) << d;
  EXPECT_TRUE(fs::exists(c("WORK/Y.TXT")));
  EXPECT_FALSE(fs::exists(c("WORK/X.TXT")));
  EXPECT_NE(kvtest::read_file(dir / "transcript.txt").find("L'extension doit être accompagnée d'un nom"),
            std::string::npos);
  close_report();
}

TEST_F(ChangeCommand, RenamingTheDirectoryAloneAndTheTreeAlone) {
  file("WORK/SUB/IN.TXT", "i");
  file("WORK/SUB/DEEP/IN2.TXT", "j");
  panes('C', "\\WORK", 'C', "\\");
  select("SUB");
  // (2) alone: the directory is not entered.
  run_cmd(rename_command, "dialog RENDIR\n press 1\ndialog RENAME\n set 752 NEWSUB\n press 754\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 SUB (Dir)", "...Nouveau nom : NEWSUB")) << d;
  EXPECT_FALSE(has_line("IN.TXT", "")) << d;
  EXPECT_TRUE(fs::exists(c("WORK/NEWSUB/DEEP/IN2.TXT")));
  close_report();
  // (1) alone: every file inside is asked for, the directories keep their names.
  select("NEWSUB");
  // The walk enters DEEP before it reaches IN.TXT, so the first answer, OUT2, goes to IN2.TXT.
  // Swapping the two blocks would swap the names.
  run_cmd(rename_command,
          "dialog RENDIR\n check 741 1\n check 742 0\n press 1\n"
          "dialog RENAME\n set 752 OUT2\n press 754\n"
          "dialog RENAME\n set 752 OUT\n press 754\n");
  d = dump();
  EXPECT_TRUE(has_line("4 IN2.TXT.....", "...Nouveau nom : OUT2.TXT")) << d;
  EXPECT_TRUE(has_line("2 IN.TXT......", "...Nouveau nom : OUT.TXT")) << d;
  EXPECT_TRUE(fs::exists(c("WORK/NEWSUB/DEEP/OUT2.TXT")));
  EXPECT_TRUE(fs::exists(c("WORK/NEWSUB/OUT.TXT")));
  close_report();
}

TEST_F(ChangeCommand, RenameSubtreeAndDirectoryChangesTheDirectoryAfterItsContents) {
  file("WORK/SUB/IN.TXT", "i");
  panes('C', "\\WORK", 'C', "\\");
  select("SUB");
  // Ticking 741 while 742 stays as proposed selects both parts. The contents are asked for first,
  // so OUT goes to IN.TXT and DONE to SUB; the paths below SUB stay valid until its contents are
  // finished.
  run_cmd(rename_command,
          "dialog RENDIR\n check 741 1\n press 1\n"
          "dialog RENAME\n set 752 OUT\n press 754\n"
          "dialog RENAME\n set 752 DONE\n press 754\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("2 IN.TXT......", "...Nouveau nom : OUT.TXT")) << d;
  EXPECT_TRUE(has_line("SUB (Dir)", "...Nouveau nom : DONE")) << d;
  EXPECT_TRUE(fs::exists(c("WORK/DONE/OUT.TXT"))) << d;
  close_report();
}

TEST_F(ChangeCommand, GlobalDateWithTheScrollBarsIsSeenByStat) {
  file("WORK/A.TXT", "a");
  file("WORK/SUB/B.TXT", "b");
  panes('C', "\\WORK", 'C', "\\");
  select_all();
  // 29 February 2024 13:45:58 (year count 44, seconds field 29).
  run_cmd(date_command,
          "dialog DATEMODE\n press 1\n"
          "dialog GETDATE2\n scroll 775 44\n scroll 774 2\n scroll 773 29\n scroll 776 13\n"
          " scroll 777 45\n scroll 778 29\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 A.TXT.......", "...Ok")) << d;
  EXPECT_TRUE(has_line("2 B.TXT.......", "...Ok")) << d;   // subtrees always
  EXPECT_TRUE(has_line("SUB (Dir)", "SUB (Dir)")) << d;
  // DOS dates count years from 1980 and seconds in steps of two, so year count 44 reads back as
  // 2024 and seconds field 29 as 58.
  EXPECT_EQ(stat_time("WORK/A.TXT").substr(0, 19), "2024-02-29 13:45:58");
  EXPECT_EQ(stat_time("WORK/SUB/B.TXT").substr(0, 19), "2024-02-29 13:45:58");
  close_report();
}

TEST_F(ChangeCommand, IndividualDateRoundedToTheNextDay) {
  file("WORK/Y2K.TXT", "y");
  file("WORK/SAME.TXT", "s");
  panes('C', "\\WORK", 'C', "\\");
  struct tm tm {};
  // tm_year counts from 1900 and tm_mon from 0, so this is 31 December 1999, 23:10.
  tm.tm_year = 99, tm.tm_mon = 11, tm.tm_mday = 31, tm.tm_hour = 23, tm.tm_min = 10;
  struct utimbuf u {timegm(&tm), timegm(&tm)};
  ASSERT_EQ(utime(c("WORK/Y2K.TXT").c_str(), &u), 0);
  // The pane was read before utime changed the file, so it is loaded again; otherwise its entry
  // would still carry the old time.
  pane_reload(source_pane(), 'C', "\\WORK", false);
  select_all();
  run_cmd(date_command,
          "dialog DATEMODE\n check 762 1\n check 765 1\n press 1\n"
          "dialog GETDATE\n press 779\n"     // SAME.TXT: its next day as proposed
          "dialog GETDATE\n press 779\n");   // Y2K.TXT
  std::string d = dump();
  EXPECT_TRUE(has_line("0 Y2K.TXT.....", "...Ok")) << d;
  // The rounding crosses day, month, year and century at once and drops the time of day:
  // 1999-12-31 23:10 becomes midnight of 2000-01-01.
  EXPECT_EQ(stat_time("WORK/Y2K.TXT").substr(0, 19), "2000-01-01 00:00:00");
  close_report();
}

TEST_F(ChangeCommand, SingleEntryFormsOnTheCursorEntry) {
  // From here on the commands take the entry under the cursor instead of a selection, and they use
  // dialogs of their own: ATTRIB2, RENAME2 and GETDATE2.
  commands_act_on_the_cursor();
  image_files({"A.TXT", "B.TXT"});
  panes('D', "\\", 'C', "\\");
  cursor_on("A", "TXT");
  run_cmd(attributes_command, "dialog ATTRIB2\n check 734 1\n check 736 1\n press 1\n");
  DirEntry e;
  ASSERT_EQ(pane_get_entry(source_pane(), pane_find_entry(source_pane(), "A", "TXT"), &e), 0);
  // Only hidden and system were ticked; the archive flag that the file already had stays.
  EXPECT_EQ(e.flags & 0x0F, kFlagArchive | kFlagHidden | kFlagSystem);
  // A rename onto an existing name is refused and leaves both files.
  run_cmd(rename_command, "dialog RENAME2\n set 752 B\n press 1\n");
  EXPECT_NE(kvtest::read_file(dir / "transcript.txt").find("ERREUR : L'élément n'a pu être renommé"),
            std::string::npos);
  // A year typed beyond the bar stays at its end, 2099.
  run_cmd(date_command, "dialog GETDATE2\n scroll 775 250\n scroll 774 end\n scroll 773 end\n press 1\n");
  cursor_on("B", "TXT");
  run_cmd(date_command, "dialog GETDATE2\n scroll 775 home\n scroll 774 home\n scroll 773 home\n press 1\n");
  cursor_on("A", "TXT");
  // The rename comes last, so the attributes and the date set before have to follow the entry to
  // its new name.
  run_cmd(rename_command, "dialog RENAME2\n set 752 first\n press 1\n");
  EXPECT_GE(pane_find_entry(source_pane(), "FIRST", "TXT"), 0);
  unmount_image();
  const std::string m = mattrib("FIRST.TXT");
  EXPECT_TRUE(has_attr(m, 'H') && has_attr(m, 'S')) << m;
  std::string listing;
  // FIRST.TXT is now hidden and system, and mdir lists such files only with -a.
  sh("MTOOLS_SKIP_CHECK=1 mdir -a -i " + cmtest::quoted(img()) + " ::/", &listing);
  // The 5 is the file size, as the content is the five characters "A.TXT".
  EXPECT_NE(listing.find("FIRST    TXT         5 2099-12-31"), std::string::npos) << listing;
  EXPECT_NE(listing.find("B        TXT         5 1980-01-01"), std::string::npos) << listing;
  EXPECT_EQ(cmtest::mtype(img(), "/B.TXT"), "B.TXT");
  cmtest::fsck_clean(img());
}

// Dates as the date command proposes and checks them.
TEST(EntryDate, NextDayAndValidity) {
  // The fields are day, month, years since 1980, hour, minute and seconds in units of two. The
  // next day always starts at midnight, whatever the time in the input.
  struct Case {
    DateFields in;
    DateFields next;
  } cases[] = {
      {{31, 12, 19, 23, 10, 0}, {1, 1, 20, 0, 0, 0}},     // 31 Dec 1999 -> 1 Jan 2000
      {{28, 2, 44, 12, 0, 0}, {29, 2, 44, 0, 0, 0}},      // 2024 is a leap year
      {{29, 2, 44, 5, 5, 5}, {1, 3, 44, 0, 0, 0}},
      {{28, 2, 45, 1, 0, 0}, {1, 3, 45, 0, 0, 0}},        // 2025 is not
      {{30, 4, 0, 0, 0, 0}, {1, 5, 0, 0, 0, 0}},
      {{1, 1, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}},           // 1980
  };
  for (const Case& c : cases) {
    EXPECT_EQ(start_of_next_day(c.in), c.next) << c.in.day << "." << c.in.month << "." << c.in.year;
    // The DOS words carry the fields unchanged.
    const uint16_t t = entry_time_from_dos(dos_time_of(c.in)), d = entry_date_from_dos(dos_date_of(c.in));
    // Packing into DOS words, converting to the entry's form and reading back must return every
    // field, the time of day included.
    EXPECT_EQ(fields_from_entry(t, d), c.in);
  }
  // The rows sit on both sides of the limits. Year 119 is 2099, the last one accepted, and 120 is
  // refused; seconds field 29 means 58, while 30 would mean 60. Day 0, month 13, 31 April and 29
  // February 2025 fail on the calendar.
  struct Valid {
    DateFields d;
    bool ok;
  } valid[] = {
      {{29, 2, 44, 0, 0, 0}, true},  {{29, 2, 45, 0, 0, 0}, false}, {{31, 12, 119, 23, 59, 29}, true},
      {{1, 1, 120, 0, 0, 0}, false}, {{0, 1, 0, 0, 0, 0}, false},   {{1, 13, 0, 0, 0, 0}, false},
      {{31, 4, 0, 0, 0, 0}, false},  {{1, 1, 0, 24, 0, 0}, false},  {{1, 1, 0, 0, 60, 0}, false},
      {{1, 1, 0, 0, 0, 30}, false},
  };
  for (const Valid& v : valid)
    EXPECT_EQ(date_fields_valid(v.d), v.ok) << v.d.day << "." << v.d.month << "." << v.d.year;
}

}  // namespace
