// Copy and move end to end on a real temporary machine: trees with nested directories, an
// empty file, hidden and read-only files and old dates, into a host directory and into a
// FAT image, checked with diff, cmp, stat, mdir, mattrib and fsck.fat; the questions for
// existing targets; failures met mid-copy; cancel by Esc.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "copymove/command_fixture.h"
#include "platform/dos/machine.h"
#include "panes/listing_options.h"
#include "search/groups.h"
#include "shell/options.h"

using namespace kv;
using namespace kv::dos;

namespace {

namespace fs = std::filesystem;

class CopyCommand : public cmtest::Commands {
 protected:
  void extra_drives() override {
    image_drive('D', "d.img", 1440);
    image_drive('F', "small.img", 160);
    image_drive('G', "wp.img", 360, "wp\n");
  }
  // The tree every test copies.
  void tree() {
    file("WORK/A.TXT", "alpha\r\n");
    file("WORK/EMPTY.TXT", "");
    file("WORK/HID.DAT", "hidden and system");
    file("WORK/SUB/B.BIN", cmtest::pattern(200000, 2));
    file("WORK/SUB/DEEP/C.TXT", "c");
    file("WORK/SUB/DEEP/D.TXT", "");
    fs::create_directories(c("WORK/NONE"));
    old_date("WORK/A.TXT", 1991, 5, 17);
    old_date("WORK/EMPTY.TXT", 1985, 1, 2);
    old_date("WORK/SUB/DEEP/C.TXT", 1989, 12, 31);
    attrs("C:\\WORK\\A.TXT", kAttrReadOnly | kAttrArchive);
    attrs("C:\\WORK\\HID.DAT", kAttrHidden | kAttrSystem);
  }
  void unmount(char letter) { Machine::current()->unmount(letter); }
  time_t mtime(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mtime;
  }
  void run_copy(const std::string& answers) {
    script(answers);
    copy_command(9082);
    run_steps();
  }
  void run_move(const std::string& answers) {
    script(answers);
    move_command(9085);
    run_steps();
  }
};

const char* kFiles[] = {"A.TXT", "EMPTY.TXT", "HID.DAT", "SUB/B.BIN", "SUB/DEEP/C.TXT", "SUB/DEEP/D.TXT"};

TEST_F(CopyCommand, TreeIntoAHostDirectory) {
  ASSERT_TRUE(kvtest::require_tool("diff"));
  tree();
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  run_copy("dialog COPYMODE\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("", "Cliquez sur 'Annuler' ou appuyez sur <Esc>")) << d;
  close_report();
  std::string out;
  EXPECT_EQ(sh("diff -r " + c("WORK") + " " + c("OUT"), &out), 0) << out;
  for (const char* f : kFiles) {
    // DOS keeps times in 2-second steps.
    EXPECT_EQ(mtime(c(std::string("OUT/") + f)) / 2, mtime(c(std::string("WORK/") + f)) / 2) << f;
    std::string dos = std::string("C:\\OUT\\") + f;
    std::string src = std::string("C:\\WORK\\") + f;
    for (char& ch : dos) if (ch == '/') ch = '\\';
    for (char& ch : src) if (ch == '/') ch = '\\';
    EXPECT_EQ(cmtest::look(dos.c_str()).attr, cmtest::look(src.c_str()).attr) << f;
  }
  EXPECT_EQ(cmtest::look("C:\\OUT\\A.TXT").attr, kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(cmtest::look("C:\\OUT\\HID.DAT").attr, kAttrHidden | kAttrSystem);
  struct stat st {};
  EXPECT_EQ(stat(c("OUT/NONE").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The lines: files in progress replaced by Ok, directories created, closing lines.
  EXPECT_TRUE(has_line("0 A.TXT.......", "...Ok")) << d;
  EXPECT_TRUE(has_line("0 EMPTY.TXT...", "...Ok")) << d;
  EXPECT_TRUE(has_line("0 SUB (Dir)", "...créé")) << d;
  EXPECT_TRUE(has_line("2 DEEP (Dir)", "...créé")) << d;
  EXPECT_TRUE(has_line("4 C.TXT.......", "...Ok")) << d;
  EXPECT_TRUE(has_line("4 DEEP (Dir)", "4 DEEP (Dir)")) << d;  // closing line
  EXPECT_TRUE(has_line("", "    3 fichier(s) dans sous-répertoire(s)")) << d;
  // The copy went on the panes without sorting them once per file; after the window closed
  // both were read again and the Target pane lists the copies.
  EXPECT_GE(pane_find_entry(target_pane(), "A", "TXT"), 0);
  EXPECT_GE(pane_find_entry(target_pane(), "SUB", ""), 0);
}

TEST_F(CopyCommand, InGroupModeTheFilterLineDescribesTheGroup) {
  file("WORK/A.TXT", "a");
  file("WORK/B.DOC", "b");
  file("WORK/C.EXE", "c");
  struct Case {
    uint16_t mode;
    std::vector<const char*> exts;
    const char* line;
  };
  const Case cases[] = {
      {kGroupPositive, {"TXT", "DOC"}, "Groupe : *.TXT *.DOC"},
      {kGroupNegative, {"EXE", "[X]"}, "Groupe : *.* - *.EXE - *."},
  };
  const GroupTable saved = g_groups;
  const ListingOptions saved_options = g_listing_options;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    GroupRecord& g = g_groups.group[1];
    g = GroupRecord{};
    g.mode = k.mode;
    std::strcpy(g.title, "Textes");
    for (size_t i = 0; i < k.exts.size(); ++i) std::strcpy(g.ext[i], k.exts[i]);
    g_listing_options.group_mode = true;
    g_listing_options.group_index = 1;
    fs::remove_all(c("OUT"));
    fs::create_directories(c("OUT"));
    panes('C', "\\WORK", 'C', "\\OUT");
    select_all();
    run_copy("dialog COPYMODE\n press 1\n");
    std::string d = dump();
    EXPECT_TRUE(has_line("", k.line)) << d;
    EXPECT_EQ(d.find("Groupe 2 : Textes"), std::string::npos) << d;  // the name is for lists
    close_report();
  }
  g_groups = saved;
  g_listing_options = saved_options;
}

TEST_F(CopyCommand, TreeIntoAnImageCheckedByMtoolsAndFsck) {
  ASSERT_TRUE(kvtest::require_tool("mattrib"));
  tree();
  attrs("C:\\WORK\\SUB", kAttrHidden);  // taken over by "&Copier les attributs des répertoires sources"
  panes('C', "\\WORK", 'D', "\\");
  select_all();
  run_copy("dialog COPYMODE\n check 303 1\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 SUB (Dir)", "...créé et attributs transférés")) << d;
  close_report();
  unmount('D');
  const std::string img = dir / "d.img";
  for (const char* f : kFiles)
    EXPECT_EQ(cmtest::mtype(img, std::string("/") + f), kvtest::read_file(c(std::string("WORK/") + f))) << f;
  std::string list = cmtest::mdir(img, "/SUB/DEEP");
  EXPECT_NE(list.find("::/SUB/DEEP/C.TXT"), std::string::npos) << list;
  std::string out;
  sh("MTOOLS_SKIP_CHECK=1 mattrib -i " + cmtest::quoted(img) + " -/ ::", &out);
  EXPECT_NE(out.find("  A    R     ::/A.TXT"), std::string::npos) << out;
  EXPECT_NE(out.find("     SH      ::/HID.DAT"), std::string::npos) << out;
  EXPECT_NE(out.find("::/NONE"), std::string::npos) << out;
  EXPECT_NE(out.find("      H      ::/SUB\n"), std::string::npos) << out;
  sh("MTOOLS_SKIP_CHECK=1 mdir -a -i " + cmtest::quoted(img) + " ::", &out);
  EXPECT_NE(out.find("1991-05-17  10:20"), std::string::npos) << out;
  EXPECT_NE(out.find("1985-01-02  10:20"), std::string::npos) << out;
  sh("MTOOLS_SKIP_CHECK=1 mdir -a -i " + cmtest::quoted(img) + " ::/SUB/DEEP", &out);
  EXPECT_NE(out.find("1989-12-31  10:20"), std::string::npos) << out;
  cmtest::fsck_clean(img);
}

TEST_F(CopyCommand, FastMoveRenamesOnTheDriveAndMoveToAnImageCopiesThenDeletes) {
  ASSERT_TRUE(kvtest::require_tool("diff"));
  tree();
  ASSERT_EQ(sh("cp -a " + c("WORK") + " " + (dir / "ref")), 0);
  struct stat before {};
  ASSERT_EQ(stat(c("WORK/SUB/B.BIN").c_str(), &before), 0);
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  run_move("dialog MOVEMODE\n press 1\n");  // fast move ticked: same drive
  std::string d = dump();
  close_report();
  std::string out;
  EXPECT_EQ(sh("diff -r " + (dir / "ref") + " " + c("OUT"), &out), 0) << out << d;
  struct stat after {};
  ASSERT_EQ(stat(c("OUT/SUB/B.BIN").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // renamed, never copied
  EXPECT_TRUE(fs::is_empty(c("WORK"))) << d;
  EXPECT_TRUE(has_line("0 A.TXT.......", "...Ok")) << d;
  EXPECT_TRUE(has_line("2 SUB (Dir)", "SUB (Dir)")) << d;

  // Back from OUT onto the image: copied, then the sources deleted.
  panes('C', "\\OUT", 'D', "\\");
  select_all();
  run_move("dialog MOVEMODE\n check 304 1\n press 1\n");  // other drive: the box does nothing
  d = dump();
  close_report();
  EXPECT_TRUE(fs::is_empty(c("OUT"))) << d;
  unmount('D');
  const std::string img = dir / "d.img";
  for (const char* f : kFiles)
    EXPECT_EQ(cmtest::mtype(img, std::string("/") + f), kvtest::read_file(dir / (std::string("ref/") + f))) << f;
  cmtest::fsck_clean(img);
}

TEST_F(CopyCommand, ExistingTargets) {
  for (const char* n : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"}) {
    file(std::string("WORK/") + n + ".TXT", std::string("new ") + n);
    file(std::string("OUT/") + n + ".TXT", std::string("old ") + n);
  }
  attrs("C:\\OUT\\FIVE.TXT", kAttrReadOnly);
  struct Case {
    std::vector<const char*> select;
    std::string answers;
    std::vector<std::pair<const char*, const char*>> expect;  // file in OUT, contents
    std::vector<std::pair<const char*, const char*>> lines;   // head, tail
  };
  const Case cases[] = {
      {{"ONE"}, "dialog COPYMODE\n press 1\ndialog COPYREP\n press 1\n",
       {{"ONE.TXT", "new ONE"}}, {{"0 ONE.TXT.....", "...Ok"}}},
      {{"TWO"}, "dialog COPYMODE\n press 1\ndialog COPYREP\n check 314 1\n press 1\n",
       {{"TWO.TXT", "old TWO"}}, {{"0 TWO.TXT.....", "...Le fichier cible n'est pas écrasé"}}},
      // Rename: a name that exists is refused first (2025), then a new one.
      {{"THREE"},
       "dialog COPYMODE\n press 1\ndialog COPYREP\n check 313 1\n press 1\n"
       "dialog GETNAME\n set 421 FOUR\n press 1\ndialog INFOBOX\n press 1\n"
       "dialog GETNAME\n set 421 NEW3\n press 1\n",
       {{"THREE.TXT", "old THREE"}, {"NEW3.TXT", "new THREE"}, {"FOUR.TXT", "old FOUR"}},
       {{"0 THREE.TXT...", "...Ok (NEW3.TXT)"}}},
      // Replace all: asked once, the read-only target is replaced too.
      {{"FOUR", "FIVE"}, "dialog COPYMODE\n press 1\ndialog COPYREP\n check 312 1\n press 1\n",
       {{"FOUR.TXT", "new FOUR"}, {"FIVE.TXT", "new FIVE"}},
       {{"0 FOUR.TXT....", "...Ok"}, {"0 FIVE.TXT....", "...Ok"}}},
      // The dialog's Annuler ends the whole copy: ONE comes first, SIX is never copied.
      {{"SIX", "ONE"}, "dialog COPYMODE\n press 1\ndialog COPYREP\n press 2\n",
       {{"SIX.TXT", "old SIX"}, {"ONE.TXT", "new ONE"}}, {{"0 ONE.TXT.....", "...Annulé"}}},
      // Two questions of one copy, each answered after a wait of its own.
      {{"TWO", "SIX"},
       "dialog COPYMODE\n press 1\nwait\ndialog COPYREP\n press 1\nwait\n"
       "dialog COPYREP\n check 314 1\n press 1\nwait\n",
       {{"SIX.TXT", "new SIX"}, {"TWO.TXT", "old TWO"}},
       {{"0 SIX.TXT.....", "...Ok"}, {"0 TWO.TXT.....", "...Le fichier cible n'est pas écrasé"}}},
  };
  for (const Case& k : cases) {
    panes('C', "\\WORK", 'C', "\\OUT");
    for (const char* s : k.select) select(s, "TXT");
    size_t opened = screen.dialogs_opened().size();
    run_copy(k.answers);
    std::string d = dump();
    for (const auto& [f, want] : k.expect)
      EXPECT_EQ(kvtest::read_file(c(std::string("OUT/") + f)), want) << f << "\n" << d;
    for (const auto& [head, tail] : k.lines) {
      EXPECT_TRUE(has_line(head, tail)) << head << tail << "\n" << d;
    }
    // No question "Erreur lors de la copie" for any of these.
    for (size_t i = opened; i < screen.dialogs_opened().size(); ++i)
      EXPECT_NE(screen.dialogs_opened()[i], "REQ01") << d;
    close_report();
  }
  EXPECT_EQ(cmtest::leftovers("C:\\OUT\\"), 0);
}

TEST_F(CopyCommand, ANameTheImageCannotStoreIsRefusedNeverMapped) {
  // Œ and € have no OEM form; É has one. A COUR.TXT on the image must stay untouched.
  file("WORK/C\xC5\x92UR.TXT", "new coeur");
  file("WORK/PRIX\xE2\x82\xAC.TXT", "new prix");
  file("WORK/\xC3\x89T\xC3\x89.TXT", "new ete");
  fs::create_directories(c("WORK/AN\xC5\x92"));
  int h = fs_create_new("D:\\COUR.TXT");
  ASSERT_NE(h, -1);
  ASSERT_EQ(fs_write(h, "old", 3), 3);
  ASSERT_EQ(fs_close(h), 0);
  panes('C', "\\WORK", 'D', "\\");
  select_all();
  run_copy("dialog COPYMODE\n press 1\ndialog REQ01\n press 1\ndialog REQ01\n press 1\n"
           "dialog REQ01\n press 1\n");
  std::string d = dump();
  const std::string refused = "...ERREUR : Le nom contient un caractère que ce disque ne peut pas enregistrer";
  EXPECT_TRUE(has_line("0 C\xC5\x92UR.TXT", refused)) << d;
  EXPECT_TRUE(has_line("0 PRIX\xE2\x82\xAC.TXT", refused)) << d;
  EXPECT_TRUE(has_line("0 AN\xC5\x92 (Dir)", refused)) << d;
  EXPECT_TRUE(has_line("0 \xC3\x89T\xC3\x89.TXT", "...Ok")) << d;
  EXPECT_EQ(transcript().find("DIALOG COPYREP"), std::string::npos);
  close_report();
  // Nothing was written under another name; the pane lists what the disk holds.
  EXPECT_EQ(pane_find_entry(target_pane(), "C\x8CUR", "TXT"), -1);
  EXPECT_GE(pane_find_entry(target_pane(), "\xC9T\xC9", "TXT"), 0);
  unmount('D');
  const std::string img = dir / "d.img";
  EXPECT_EQ(cmtest::mtype(img, "/COUR.TXT"), "old");
  EXPECT_EQ(cmtest::mtype(img, "/PRIX_.TXT"), "");
  cmtest::fsck_clean(img);
}

TEST_F(CopyCommand, FailuresMidCopyLeaveTheSourceAndNoPartialTarget) {
  const std::string big = cmtest::pattern(300000, 7);
  file("WORK/BIG.BIN", big);
  file("WORK/SMALL.TXT", "small");
  // A full image: the failure is reported, the partial target removed, and the question
  // "Erreur lors de la copie" lets the person go on; here: Annuler.
  panes('C', "\\WORK", 'F', "\\");
  select("BIG", "BIN");
  select("SMALL", "TXT");
  run_copy("dialog COPYMODE\n press 1\ndialog REQ01\n press 2\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 BIG.BIN.....", "...ERREUR : Impossible d'écrire correctement les données")) << d;
  EXPECT_TRUE(has_line("", "(le fichier cible est effacé)")) << d;
  EXPECT_FALSE(has_line("0 SMALL.TXT...", "...Ok")) << d;  // Annuler stopped the copy
  close_report();
  // Write-protected: nothing can be created; "&Continuer" goes on and fails again.
  panes('C', "\\WORK", 'G', "\\");
  select("BIG", "BIN");
  select("SMALL", "TXT");
  run_copy("dialog COPYMODE\n press 1\ndialog REQ01\n press 1\ndialog REQ01\n press 1\n");
  d = dump();
  EXPECT_TRUE(has_line("0 BIG.BIN.....", "...ERREUR : Impossible d'ouvrir le fichier en écriture")) << d;
  EXPECT_TRUE(has_line("0 SMALL.TXT...", "...ERREUR : Impossible d'ouvrir le fichier en écriture")) << d;
  close_report();
  // A move onto the full image stops at its first failure and keeps its sources.
  panes('C', "\\WORK", 'F', "\\");
  select("BIG", "BIN");
  select("SMALL", "TXT");
  run_move("dialog MOVEMODE\n press 1\n");
  d = dump();
  EXPECT_TRUE(has_line("0 BIG.BIN.....", "...ERREUR : Impossible d'écrire correctement les données")) << d;
  EXPECT_FALSE(has_line("0 SMALL.TXT", "")) << d;
  close_report();
  EXPECT_EQ(kvtest::read_file(c("WORK/BIG.BIN")), big);
  EXPECT_EQ(kvtest::read_file(c("WORK/SMALL.TXT")), "small");
  unmount('F');
  unmount('G');
  for (const char* img : {"small.img", "wp.img"}) {
    std::string list = cmtest::mdir(dir / img, "/");
    EXPECT_EQ(list.find("BIG"), std::string::npos) << img << list;
    EXPECT_EQ(list.find("KV_"), std::string::npos) << img << list;
    cmtest::fsck_clean(dir / img);
  }
}

TEST_F(CopyCommand, EscMidFileCancelsThatFileAndEndsTheCopy) {
  file("WORK/HUGE.BIN", cmtest::pattern(20 * 61440, 4));
  file("WORK/ZZZ.TXT", "after");
  panes('C', "\\WORK", 'D', "\\");
  select_all();
  // Esc arrives while the first file is being copied.
  run_copy("dialog COPYMODE\n press 1\nkey Esc\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 HUGE.BIN....", "...Annulé")) << d;
  EXPECT_TRUE(has_line("", "(le fichier cible est effacé)")) << d;
  EXPECT_FALSE(has_line("0 ZZZ.TXT", "")) << d;
  close_report();
  unmount('D');
  std::string list = cmtest::mdir(dir / "d.img", "/");
  EXPECT_EQ(list.find("HUGE"), std::string::npos) << list;
  EXPECT_EQ(list.find("ZZZ"), std::string::npos) << list;
  cmtest::fsck_clean(dir / "d.img");
}

TEST_F(CopyCommand, EscAfterASleepArrivesOnlyOnceTheSleepHasPassed) {
  // Twenty buffers to the image, each one 40 ms at the screen: the Esc that follows
  // "sleep 300" finds the copy well under way, never at its first look for input.
  file("WORK/HUGE.BIN", cmtest::pattern(20 * 61440, 4));
  panes('C', "\\WORK", 'D', "\\");
  select("HUGE", "BIN");
  int polls = 0;
  screen.meanwhile = [&] {
    ++polls;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  };
  script("dialog COPYMODE\n press 1\nsleep 300\nkey Esc\n");
  copy_command(9082);
  screen.run_loop();
  screen.meanwhile = nullptr;
  std::string d = dump();
  EXPECT_TRUE(has_line("0 HUGE.BIN....", "...Annulé")) << d;
  EXPECT_GE(polls, 4) << d;
  close_report();
}

TEST_F(CopyCommand, SymbolicLinksAreCopiedAsLinksNeverFollowed) {
  file("WORK/REAL/DATA.TXT", "data");
  ASSERT_EQ(symlink("REAL", c("WORK/TODIR").c_str()), 0);
  ASSERT_EQ(symlink("/", c("WORK/ROOT").c_str()), 0);
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  run_copy("dialog COPYMODE\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 TODIR.......", "...Ok")) << d;
  EXPECT_TRUE(has_line("0 ROOT........", "...Ok")) << d;
  close_report();
  char buf[64];
  ssize_t n = readlink(c("OUT/TODIR").c_str(), buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, size_t(n)), "REAL");
  n = readlink(c("OUT/ROOT").c_str(), buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, size_t(n)), "/");
  EXPECT_EQ(kvtest::read_file(c("OUT/REAL/DATA.TXT")), "data");
}

TEST_F(CopyCommand, OneDirectoryUnderTwoDrivesIsRefused) {
  add_drive_line("E=dir:c/WORK");  // read at the next start: mount it now
  DriveSpec desc;
  desc.letter = 'E';
  desc.kind = "dir";
  desc.target = c("WORK");
  std::string why;
  ASSERT_EQ(Machine::current()->mount(desc, why), 0) << why;
  file("WORK/A.TXT", "a");
  panes('C', "\\WORK", 'E', "\\");
  select("A", "TXT");
  script("");
  copy_command(9082);
  EXPECT_FALSE(work_window_open());
  EXPECT_EQ(pending_message(), 2031);
  EXPECT_EQ(kvtest::read_file(c("WORK/A.TXT")), "a");
}

TEST_F(CopyCommand, SingleEntryCopyAndMove) {
  commands_act_on_the_cursor();
  file("WORK/A.TXT", "single");
  old_date("WORK/A.TXT", 1990, 7, 1);
  panes('C', "\\WORK", 'C', "\\OUT");
  // Into the source directory under a new name.
  cursor_on("A", "TXT");
  script("dialog GET2NAME\n set 321 copie\n press 1\n");
  copy_command(9082);
  EXPECT_EQ(kvtest::read_file(c("WORK/COPIE.TXT")), "single");
  EXPECT_EQ(mtime(c("WORK/COPIE.TXT")) / 2, mtime(c("WORK/A.TXT")) / 2);
  EXPECT_GE(pane_find_entry(source_pane(), "COPIE", "TXT"), 0);
  // Into the target directory; a second time the name exists: Renommer, then GETNAME.
  cursor_on("A", "TXT");
  script("dialog GET2NAME\n check 323 0\n press 1\n");
  copy_command(9082);
  EXPECT_EQ(kvtest::read_file(c("OUT/A.TXT")), "single");
  cursor_on("A", "TXT");
  script("dialog GET2NAME\n check 323 0\n press 1\ndialog EXISTS\n check 366 1\n press 1\n"
         "dialog GETNAME\n set 421 B\n press 1\n");
  copy_command(9082);
  EXPECT_EQ(kvtest::read_file(c("OUT/B.TXT")), "single");
  // The same name into the source directory: 2029 and nothing is written.
  cursor_on("A", "TXT");
  script("dialog GET2NAME\n set 321 A\n press 1\ndialog INFOBOX\n press 1\n");
  copy_command(9082);
  EXPECT_EQ(kvtest::read_file(c("WORK/A.TXT")), "single");

  // Move on one drive: renamed; the target exists: refused.
  struct stat before {};
  ASSERT_EQ(stat(c("WORK/COPIE.TXT").c_str(), &before), 0);
  cursor_on("COPIE", "TXT");
  move_command(9085);
  struct stat after {};
  ASSERT_EQ(stat(c("OUT/COPIE.TXT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_FALSE(fs::exists(c("WORK/COPIE.TXT")));
  EXPECT_LT(pane_find_entry(source_pane(), "COPIE", "TXT"), 0);
  cursor_on("A", "TXT");
  script("dialog INFOBOX\n press 1\n");
  move_command(9085);  // OUT\A.TXT exists
  EXPECT_TRUE(fs::exists(c("WORK/A.TXT")));
  // Across drives: copied, then the source deleted.
  panes('C', "\\WORK", 'D', "\\");
  cursor_on("A", "TXT");
  move_command(9085);
  EXPECT_FALSE(fs::exists(c("WORK/A.TXT")));
  unmount('D');
  EXPECT_EQ(cmtest::mtype(dir / "d.img", "/A.TXT"), "single");
  cmtest::fsck_clean(dir / "d.img");
  set_file_command_settings(FileCommandSettings{});
  set_file_command_settings(FileCommandSettings{});
}

}  // namespace

namespace {

class CopyKeys : public cmtest::Commands {};

TEST_F(CopyKeys, CtrlCCtrlPAndCtrlFReachTheCommands) {
  file("WORK/A.TXT", "a");
  file("WORK/B.TXT", "b");
  g_options.confirm_all = 0;
  g_options.confirm_each = 0;
  struct Case { const char* key; const char* name; const char* answers; const char* gone; const char* made; };
  const Case cases[] = {
      {"Ctrl+C", "A", "dialog COPYMODE\n press 1\n", nullptr, "OUT/A.TXT"},
      {"Ctrl+P", "B", "dialog MOVEMODE\n press 1\n", "WORK/B.TXT", "OUT/B.TXT"},
      {"Ctrl+F", "A", "dialog DELETE\n press 1\n", "WORK/A.TXT", nullptr},
  };
  for (const Case& k : cases) {
    panes('C', "\\WORK", 'C', "\\OUT");
    select(k.name, "TXT");
    script(std::string("key ") + k.key + "\n" + k.answers + "wait\n");
    screen.run_loop();
    EXPECT_TRUE(work_window_open()) << k.key;
    if (k.gone) {
      EXPECT_FALSE(fs::exists(c(k.gone))) << k.key;
    }
    if (k.made) {
      EXPECT_TRUE(fs::exists(c(k.made))) << k.key;
    }
    close_report();
  }
}

}  // namespace

namespace {

class CopyPanes : public cmtest::Commands {};

int g_repaints = 0;

TEST_F(CopyPanes, ThePanesAreNotSortedAndRepaintedOncePerFile) {
  for (int i = 0; i < 60; ++i) file("WORK/F" + std::to_string(100 + i) + ".TXT", "x");
  panes('C', "\\WORK", 'C', "\\OUT");
  select_all();
  PaneViewHooks hooks;
  hooks.repaint = [](Pane&) { ++g_repaints; };
  set_pane_view_hooks(hooks);
  g_repaints = 0;
  script("dialog COPYMODE\n press 1\n");
  copy_command(9082);
  run_steps();
  // While the report is open the panes are hidden: no repaint per file.
  EXPECT_LE(g_repaints, 2);
  EXPECT_EQ(target_pane().count, 60);  // ... yet the Target pane lists every copy
  close_report();
  EXPECT_GE(pane_find_entry(target_pane(), "F159", "TXT"), 0);
}

}  // namespace

namespace {

class CopyToFloppy : public cmtest::Commands {
 protected:
  void extra_drives() override {
    cmtest::make_image(dir / "b.img", 1440);
    add_drive_line("B=floppy:b.img");
    add_drive_line("B.type=1440");
  }
};

TEST_F(CopyToFloppy, ClosingTheReportReadsTheTargetPaneAgainOnADriveWithAChangeLine) {
  // B: is a floppy, whose drive reports disk changes: only the copy's own note re-reads it.
  ASSERT_EQ(fs_make_dir("B:\\OLD"), 0);
  int h = fs_create_new("B:\\ZZZ.TXT");
  ASSERT_NE(h, -1);
  ASSERT_EQ(fs_close(h), 0);
  file("WORK/PHOTOS/P1.JPG", "jpeg");
  old_date("WORK/PHOTOS", 1990, 3, 4);
  panes('C', "\\WORK", 'B', "\\");
  select("PHOTOS");
  script("dialog COPYMODE\n press 1\n");
  copy_command(9082);
  run_steps();
  close_report();
  // Directories first in name order, and the new directory with its own date.
  Pane& t = target_pane();
  ASSERT_EQ(t.count, 3);
  EXPECT_STREQ(t.entries[0].name, "OLD");
  EXPECT_STREQ(t.entries[1].name, "PHOTOS");
  EXPECT_STREQ(t.entries[2].name, "ZZZ");
  FindRecord r{};
  ASSERT_EQ(fs_find_first("B:\\PHOTOS", 0x37, &r), 0);
  DirEntry real{};
  ASSERT_EQ(entry_from_find(r, real), 0);
  EXPECT_EQ(t.entries[1].date, real.date);
  EXPECT_NE(t.entries[1].date, source_pane().entries[size_t(pane_find_entry(source_pane(), "PHOTOS", ""))].date);
}

}  // namespace
