// The list commands on real trees: locate checked against find, duplicates against fdupes,
// the catalogue layouts, the drawn trees and the group editor writing GROUP.KV2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../fileops/fixture.h"
#include "platform/dialog_state.h"
#include "search/group_editor.h"
#include "search/groups.h"
#include "shell/main_handler.h"

namespace {

// Runs the list commands (locate, equal names, catalogue, trees) and the group editor on real
// files, and compares the lines of the view with fixed text or with what find and fdupes print.
// run_list() scripts the answers, runs the command to its end and returns the view, leaving the
// window open; close() has to follow before the next command. paths() and dos_of() bring the
// view's lines and the tools' output to the same DOS form, so that both sides can be compared as
// lists or sets.
class Lists : public fotest::Machine {
 protected:
  // The default contents serve the tests in which just the names matter.
  void put(const std::string& rel, const std::string& data = "x") {
    fotest::fs::create_directories(fotest::fs::path(c(rel)).parent_path());
    kvtest::write_file(c(rel), data);
  }
  std::vector<std::string> run_list(int id, const std::string& answers) {
    script(answers);
    kv::dispatch_command(id);
    run_steps();
    std::vector<std::string> v;
    kv::view_read_lines(0, kv::view_line_count(), v);
    for (auto& s : v) s = kv::cp::ansi_to_utf8(s);
    return v;
  }
  // Cancels and runs the steps again, since the window closes in a step and not in set_cancel()
  // itself.
  void close() {
    kv::set_cancel();
    run_steps();
    EXPECT_FALSE(kv::work_window_open());
  }
  // The DOS paths of the file lines (column 47 on), in order.
  static std::vector<std::string> paths(const std::vector<std::string>& lines) {
    std::vector<std::string> v;
    // The length is tested first because compare() throws when the start lies past the end of the
    // string. Headings such as "C:\WORK" are short and drop out here.
    for (const auto& l : lines)
      if (l.size() > 47 && l.compare(47, 3, "C:\\") == 0) v.push_back(l.substr(47));
    return v;
  }
  // A host path under the machine's C: as the DOS path it stands for.
  std::string dos_of(const std::string& host) {
    // The path must begin with the machine's C: directory, whose length is cut off: the host path
    // of WORK/A/DOC22.TXT becomes C:\WORK\A\DOC22.TXT.
    std::string rel = host.substr(c("").size());
    std::replace(rel.begin(), rel.end(), '/', '\\');
    return "C:\\" + rel;
  }
};

TEST_F(Lists, LocateByFilterFindsWhatFindFinds) {
  if (!kvtest::require_tool("find")) return;
  // Three names match DOC*.TXT: DOC1, DOC22 and DOC with nothing for the star. The others each
  // miss it in one way, such as XDOC.TXT by its first letter and DOC9.TX by its shorter extension.
  for (const char* f : {"WORK/DOC1.TXT", "WORK/DOCX.DOC", "WORK/A/DOC22.TXT", "WORK/A/B/DOC.TXT", "WORK/A/B/README",
                        "WORK/C/XDOC.TXT", "WORK/C/DOC9.TX"})
    put(f);
  panes("\\WORK");
  // DOC*X is cut to DOC* with a beep, and the dialog stays for another "Ok".
  const int beeps = screen.beeps();
  const std::vector<std::string> v =
      run_list(9116, "dialog LOCATE\n  set 591 doc*x\n  set 592 txt\n  press 1\ndialog LOCATE\n  press 1\n");
  EXPECT_GT(screen.beeps(), beeps);
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(v[0], "C:\\WORK");
  // Typed in lower case, shown and applied in upper case.
  EXPECT_EQ(v[1], "Filtre  : DOC*.TXT");
  std::string out;
  // find starts in the C: directory, so its lines begin with WORK/ and c() can turn them into full
  // host paths.
  ASSERT_EQ(kvtest::run("cd '" + c("") + "' && find WORK -type f -name 'DOC*.TXT' | sort", &out), 0);
  std::vector<std::string> want;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) want.push_back(dos_of(c(l)));
  std::vector<std::string> got = paths(v);
  // The view is in the order of the walk and find's output is sorted, so the order is evened out
  // before comparing.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  // Two empty lists would be equal too; this makes sure that there was something to find.
  EXPECT_EQ(want.size(), 3u);
  close();
  EXPECT_EQ(run_list(9116, "dialog LOCATE\n  set 591 ZZZ\n  press 1\n").back(),
            "Aucun fichier ne correspond à ce filtre");
  close();
}

TEST_F(Lists, DuplicatesAgreeWithFdupes) {
  if (!kvtest::require_tool("fdupes")) return;
  // Files of the same name hold the same bytes, others differ: then the groups of equal
  // names are the groups of equal contents that fdupes finds.
  const char* files[] = {"WORK/A.TXT", "WORK/S1/A.TXT", "WORK/S2/DEEP/A.TXT", "WORK/B.DAT", "WORK/S1/B.DAT",
                         "WORK/A.DOC", "WORK/S2/C.BIN", "WORK/S2/ONLY.ONE"};
  for (const char* f : files) {
    // The contents depend on the name with its extension, so A.DOC is no duplicate of A.TXT.
    std::string name = fotest::fs::path(f).filename().string();
    put(f, "contents of " + name);
  }
  panes("\\WORK");
  const std::vector<std::string> v = run_list(9091, "dialog EQNAMES\n  check 359 1\n  press 1\n");
  // Sets of sets, because fdupes need not list the groups, or the files within one, in the same
  // order as the view.
  std::set<std::set<std::string>> ours;
  std::set<std::string> group;
  // An empty line ends a group, and the path of a file starts at column 47.
  for (const auto& l : v) {
    if (l.empty()) {
      ours.insert(group);
      group.clear();
    } else if (l.size() > 47) {
      group.insert(l.substr(47));
    }
  }
  // No empty line follows the last group, so it is still waiting here.
  ours.insert(group);
  std::string out;
  ASSERT_EQ(kvtest::run("fdupes -r -q '" + c("WORK") + "' 2>/dev/null", &out), 0);
  std::set<std::set<std::string>> theirs;
  group.clear();
  // The added newline makes sure that an empty line closes the last group. Any surplus empty line
  // is harmless, as the loop skips empty groups.
  std::istringstream in(out + "\n");
  for (std::string l; std::getline(in, l);) {
    if (l.empty()) {
      if (!group.empty()) theirs.insert(group);
      group.clear();
    } else {
      group.insert(dos_of(l));
    }
  }
  EXPECT_EQ(ours, theirs);
  // The three A.TXT and the two B.DAT; the files without a partner form no group.
  EXPECT_EQ(ours.size(), 2u);
  // The groups come in the order of their first file in the walk: S1 before the top files.
  EXPECT_EQ(paths(v), (std::vector<std::string>{"C:\\WORK\\S1\\A.TXT", "C:\\WORK\\S2\\DEEP\\A.TXT", "C:\\WORK\\A.TXT",
                                                "C:\\WORK\\S1\\B.DAT", "C:\\WORK\\B.DAT"}));
  close();
}

// Forty files over the directories S0 to S3 give the walk something to do. Button 2 is pressed in
// the progress window EQNAMES2, and both that window and the list must be gone afterwards.
TEST_F(Lists, AnnulerInTheProgressWindowClosesTheList) {
  for (int i = 0; i < 40; ++i) put("WORK/S" + std::to_string(i % 4) + "/F" + std::to_string(i) + ".TXT");
  panes("\\WORK");
  script("dialog EQNAMES\n  check 359 1\n  press 1\ndialog EQNAMES2\n  press 2\n");
  kv::dispatch_command(9091);
  run_steps();
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ(screen.open_modeless_count(), 0);
}

// With files in the top directory alone, the command ends with a message and no list window stays
// open.
TEST_F(Lists, DuplicatesNeedASubdirectory) {
  put("WORK/A.TXT");
  panes("\\WORK");
  run_list(9091, "dialog EQNAMES\n  check 359 1\n  press 1\n");
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ(message(), "ERREUR : Aucun sous-répertoire dans le répertoire");
}

TEST_F(Lists, LocateByGroupOnTheWholeDrive) {
  put("WORK/A.TXT");
  put("WORK/SUB/B.TXT");
  put("OUT/C.TXT");
  put("WORK/D.DOC");
  kv::GroupRecord& g = kv::g_groups.group[2];
  // The cleared record has mode 0 and no further extensions, so TXT alone decides.
  std::memset(&g, 0, sizeof g);
  std::strcpy(g.title, "Textes");
  std::strcpy(g.ext[0], "TXT");
  // The panes start deep in the tree, so finding OUT\C.TXT proves that the walk began at the root.
  panes("\\WORK\\SUB");
  const std::vector<std::string> v = run_list(9170, "dialog SHOWGRP\n  select 581 2\n  press 1\n");
  EXPECT_STREQ(kv::source_pane().path, "\\");   // "&Disque entier" went to the root
  EXPECT_EQ(v[1], "Groupe : *.TXT");
  std::vector<std::string> got;
  for (const std::string& p : paths(v))   // the machine's own folders hold other files
    if (p.rfind("C:\\WORK\\", 0) == 0 || p.rfind("C:\\OUT\\", 0) == 0) got.push_back(p);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"C:\\OUT\\C.TXT", "C:\\WORK\\A.TXT", "C:\\WORK\\SUB\\B.TXT"}));
  close();
}

// SUB and its INNER.TXT appear in none of the layouts: the catalogue shows the files of the one
// directory.
TEST_F(Lists, CatalogueLayouts) {
  for (const char* n : {"ONE.TXT", "TWO", "THREE.C", "FOUR.DOC", "FIVE.H", "SIX.X", "SEVEN.ABC"}) put(std::string("WORK/") + n);
  put("WORK/SUB/INNER.TXT");
  panes("\\WORK");
  std::vector<std::string> v = run_list(9133, "dialog SHOWDIR\n  check 506 1\n  press 1\n");
  // Five names fit on a line, so seven files take two lines.
  ASSERT_EQ(v.size(), 2u);
  // A name is padded to 12 columns, with 2 blanks between the cells: FIVE.H is followed by 8
  // blanks, SIX.X at the end of the row by 7.
  EXPECT_EQ(v[0], "FIVE.H        FOUR.DOC      ONE.TXT       SEVEN.ABC     SIX.X       ");
  EXPECT_EQ(v[1], "THREE.C       TWO         ");
  close();
  v = run_list(9133, "dialog SHOWDIR\n  check 507 1\n  press 1\n");
  // Here the name fills 8 columns and the extension 3, with a blank between them, and " | "
  // separates the cells.
  EXPECT_EQ(v[1], "THREE    C   | TWO         ");
  close();
  v = run_list(9133, "dialog SHOWDIR\n  check 504 1\n  press 1\n");
  EXPECT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0], "FIVE.H");
  close();
}

TEST_F(Lists, DirectoryTreeCells) {
  put("WORK/A/A1/F.TXT");
  put("WORK/A/A2/G.TXT");
  put("WORK/B/H.TXT");
  put("WORK/TOP.TXT");
  panes("\\WORK");
  std::vector<std::string> v = run_list(9134, "dialog SHOWTREE\n  press 1\n");
  EXPECT_EQ(kv::work_window_title(), 3704);
  // Read again without conversion: the corners and bars are OEM bytes, and run_list() has already
  // converted its lines as ANSI text.
  std::vector<std::string> raw;
  kv::view_read_lines(0, kv::view_line_count(), raw);
  EXPECT_EQ(raw, (std::vector<std::string>{"\\WORK", "\xC3\xC4\xC4" "A", "\xB3  \xC3\xC4\xC4" "A1",
                                           "\xB3  \xC0\xC4\xC4" "A2", "\xC0\xC4\xC4" "B"}));
  close();
  // With files included, a directory's files come after its subdirectories. G.TXT shows how the
  // columns are built: A still has B and TOP.TXT after it and keeps its bar, while A2 is the last
  // in A and leaves three blanks.
  v = run_list(9135, "dialog SHOWALL\n  check 504 1\n  check 164 1\n  press 1\n");
  EXPECT_EQ(v, (std::vector<std::string>{"\\WORK", "|--A <DIR>", "|  |--A1 <DIR>", "|  |  ---F.TXT", "|  ---A2 <DIR>",
                                         "|     ---G.TXT", "|--B <DIR>", "|  ---H.TXT", "---TOP.TXT"}));
  close();
}

TEST_F(Lists, GroupEditorStoresWhatIsTyped) {
  // The editor works on a copy, so this first part leaves the program's own table unchanged.
  kv::GroupTable t = kv::g_groups;
  kv::ui::DataDialogHost h(*kv::ui::find_dialog("MULTIPATT"));
  // The script moves on to group 0 before "Ok", so what was typed for group 3 has to be stored
  // when the selection changes.
  script("dialog MULTIPATT\n  select 461 3\n  set 462 Sources\n  check 463 1\n  set 451 cpp\n  set 452 A.B\n"
         "  set 453 [x]\n  select 461 0\n  press 1\n");
  ASSERT_EQ(kv::edit_group_table(t), 1);
  EXPECT_STREQ(t.group[3].title, "Sources");
  EXPECT_EQ(+t.group[3].mode, kv::kGroupPositive);
  EXPECT_STREQ(t.group[3].ext[0], "CPP");
  EXPECT_STREQ(t.group[3].ext[1], "");    // not a valid extension: cleared
  EXPECT_STREQ(t.group[3].ext[2], "[X]");
  // "[X]" is written as "*.", and the cleared extension between the two leaves no gap.
  EXPECT_EQ(kv::group_description_line(t, 3), "Groupe : *.CPP *.");

  // The command saves on "Ok" through the installation directory's GROUP.KV2.
  script("dialog MULTIPATT\n  select 461 1\n  set 462 Textes\n  check 464 1\n  set 451 exe\n  press 1\n");
  kv::dispatch_command(9114);
  const std::string file = kvtest::read_file(c("KV2/GROUP.KV2"));
  // 1020 bytes are 15 records of 68, so group 1 starts at offset 68: its mode comes first, the
  // title at 68 + 2 = 70 and the first extension at 68 + 28 = 96.
  ASSERT_EQ(file.size(), 1020u);
  EXPECT_EQ(file.substr(68, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(file.substr(70, 7), std::string("Textes\0", 7));
  EXPECT_EQ(file.substr(96, 4), std::string("EXE\0", 4));
  // Item 464 stored mode 1, which takes every file except those with the listed extensions.
  EXPECT_EQ(kv::group_description_line(1), "Groupe : *.* - *.EXE");
}

}  // namespace
