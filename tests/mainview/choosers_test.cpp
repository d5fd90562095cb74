// The selection dialog, the drive chooser, the directory tree and its walk, and what the
// script facility shows of the panes.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "fileops/walk_dirs.h"
#include "machine_fixture.h"
#include "panes/choosers.h"
#include "panes/listing_options.h"
#include "panes/pane_select.h"
#include "panes/tree.h"
#include "platform/dialog_state.h"

namespace {

using kv::g_panes;

class Choosers : public mvtest::MainViewTest {
 protected:
  void fill() override {
    mkdir("TREE/DOS");
    mkdir("TREE/WIN/SYSTEM");
    file("TREE/WIN/WIN.INI");
    file("A.TXT");
    file("B.TXT");
    file("C.DOC");
    file("D.BAT");
    mkdir("SUB.TXT");  // a directory that the TXT pattern also names
  }
  void SetUp() override {
    mvtest::MainViewTest::SetUp();
    rows(12);
    go(0, 'D', "\\");
    ASSERT_EQ(g_panes[0].count, 6);
  }
  bool selected(const char* name, const char* ext) {
    int i = kv::pane_find_entry(g_panes[0], name, ext);
    return i >= 0 && (g_panes[0].entries[i].flags & kv::kFlagSelected);
  }
};

TEST_F(Choosers, PatternWithCancelPreviousAndDeselectLeavesAllButTheTxtFiles) {
  script("dialog PATTERN\n set 302 TXT\n check 305 1\n check 306 1\n press 308\n");
  key("Ctrl+M");
  EXPECT_EQ(screen.dialogs_opened().back(), "PATTERN");
  EXPECT_FALSE(selected("A", "TXT"));
  EXPECT_FALSE(selected("B", "TXT"));
  EXPECT_TRUE(selected("C", "DOC"));
  EXPECT_TRUE(selected("D", "BAT"));
  EXPECT_TRUE(selected("TREE", ""));
  EXPECT_TRUE(selected("SUB", "TXT"));  // files only: the directory is not deselected
  EXPECT_EQ(g_panes[0].selected, 4);
  EXPECT_EQ(g_panes[0].selected_files, 2);
  EXPECT_EQ(g_panes[0].selected_dirs, 2);
}

TEST_F(Choosers, PatternSelectsAddingToTheSelectionAndDirectoriesOnRequest) {
  key("Home");
  key("Down");
  key("Space");  // TREE
  script("dialog PATTERN\n set 302 t*\n check 304 1\n press 308\n");
  key("Ctrl+M");
  EXPECT_TRUE(selected("A", "TXT"));
  EXPECT_TRUE(selected("SUB", "TXT"));
  EXPECT_FALSE(selected("C", "DOC"));
  EXPECT_EQ(g_panes[0].selected, 4);  // the earlier one stays
  // Annuler changes nothing.
  script("dialog PATTERN\n check 305 1\n press 2\n");
  key("Ctrl+M");
  EXPECT_EQ(g_panes[0].selected, 4);
}

TEST_F(Choosers, PatternCorrectionsKeepTheDialogOpen) {
  const kv::ui::DialogTemplate* t = kv::ui::find_dialog("PATTERN");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(kv::cp::ansi_to_utf8(t->caption), "Sélection des entrées du répertoire source");
  kv::ui::DataDialogHost host(*t);
  kv::PatternProc proc;
  proc.init(host);
  ASSERT_FALSE(host.ended());
  EXPECT_TRUE(host.checked(kv::kPatFiles));
  // "Gr&oupe" without a group chosen: nothing happens.
  proc.command(host, kv::kPatGroupButton, kv::ui::kNotifyClicked);
  EXPECT_FALSE(host.ended());
  // Neither kind ticked: "&Fichiers" is ticked again, a beep, still open.
  host.set_check(kv::kPatFiles, false);
  proc.command(host, kv::kPatFilterButton, kv::ui::kNotifyClicked);
  EXPECT_FALSE(host.ended());
  EXPECT_TRUE(host.checked(kv::kPatFiles));
  // A pattern with text after '*' is tidied and put back; an empty name becomes "*".
  host.set_text(kv::kPatName, "AB*C");
  host.set_text(kv::kPatExt, "T");
  proc.command(host, kv::kPatFilterButton, kv::ui::kNotifyClicked);
  EXPECT_FALSE(host.ended());
  EXPECT_EQ(host.get_text(kv::kPatName), "AB*");
  host.set_text(kv::kPatName, "");
  proc.command(host, kv::kPatFilterButton, kv::ui::kNotifyClicked);
  EXPECT_FALSE(host.ended());
  EXPECT_EQ(host.get_text(kv::kPatName), "*");
  proc.command(host, kv::kPatFilterButton, kv::ui::kNotifyClicked);
  ASSERT_TRUE(host.ended());
  EXPECT_EQ(host.result(), kv::kSelFilter | kv::kSelFiles);
  EXPECT_STREQ(proc.ext, "T");
  // A group chosen: group mode, files only.
  kv::ui::DataDialogHost h2(*t);
  kv::PatternProc p2;
  p2.init(h2);
  h2.list_select(kv::kPatGroupList, 3);
  h2.set_check(kv::kPatDirs, true);
  p2.command(h2, kv::kPatGroupButton, kv::ui::kNotifyClicked);
  ASSERT_TRUE(h2.ended());
  EXPECT_EQ(h2.result(), kv::kSelGroup | kv::kSelFiles);
  EXPECT_EQ(p2.group, 3);
}

TEST_F(Choosers, SelectionCommandsOnAnUnreadablePaneShowTheirMessage) {
  go(0, 'D', "\\NOWHERE");
  ASSERT_EQ(g_panes[0].state, kv::kPaneNotFound);
  key("F5");
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.message()), "ERREUR : Répertoire non trouvé");
  script("dialog PATTERN\n press 2\n");
  size_t n = screen.dialogs_opened().size();
  key("Ctrl+M");
  EXPECT_EQ(screen.dialogs_opened().size(), n);  // refused before the dialog
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.view().panes[0].lines.at(0).text), "Non trouvé");
  EXPECT_EQ(screen.view().panes[0].scroll_total, 0);
}

TEST_F(Choosers, DriveChooserShowsTheExistingDrivesInOrder) {
  const kv::ui::DialogTemplate* t = kv::ui::find_dialog("SETLFW");
  ASSERT_NE(t, nullptr);
  kv::ui::DataDialogHost host(*t);
  kv::DriveChooserProc proc("Sélectionnez");
  proc.init(host);
  EXPECT_EQ(host.get_text(555), "&A");
  EXPECT_EQ(host.get_text(556), "&C");
  EXPECT_EQ(host.get_text(557), "&D");
  EXPECT_TRUE(host.state(557).visible);
  for (int id = 558; id <= 580; ++id) EXPECT_FALSE(host.state(id).visible) << id;
  proc.command(host, 557, kv::ui::kNotifyClicked);
  ASSERT_TRUE(host.ended());
  EXPECT_EQ(host.result(), 4);
  // F2 with the script choosing C: the Source pane goes to C:'s last directory.
  script("dialog SETLFW\n press 556\n");
  key("F2");
  EXPECT_EQ(g_panes[0].drive, 'C');
  EXPECT_EQ(g_panes[0].state, kv::kPaneValid);
  // Annuler leaves it.
  script("dialog SETLFW\n press 553\n");
  key("F2");
  EXPECT_EQ(g_panes[0].drive, 'C');
  // The drive remembers the directory last shown there.
  go(0, 'D', "\\TREE\\WIN");
  script("dialog SETLFW\n press 556\n");
  key("F2");
  script("dialog SETLFW\n press 557\n");
  key("F2");
  EXPECT_STREQ(g_panes[0].path, "\\TREE\\WIN");
}

TEST_F(Choosers, TheTranscriptShowsTheTextsTheProcedureSet) {
  kv::ui::transcript_open(dir / "t.txt");
  // A, C and D: the third button is relabelled D, the rest are removed.
  script("dialog SETLFW\n press 557\n");
  key("F2");
  go(1, 'D', "\\TREE");
  script("dialog TREE\n press 2\n");
  key("Shift+F3");
  kv::ui::transcript_open("");
  std::string t = kvtest::read_file(dir / "t.txt");
  EXPECT_NE(t.find("  557: <&D>\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("  558:"), std::string::npos) << t;
  EXPECT_NE(t.find("END SETLFW press 557 \"&D\" -> 4"), std::string::npos) << t;
  EXPECT_NE(t.find("DIALOG TREE \"Arborescence du répertoire cible\""), std::string::npos) << t;
}

TEST_F(Choosers, TreeLinesDrawTheLevelsWithBoxCharacters) {
  std::vector<kv::DirEntry> walk;
  ASSERT_EQ(kv::walk_dirs("D:\\TREE", walk), 0);
  // DOS, /DOS, WIN, SYSTEM, /SYSTEM, /WIN: directories only, closing records marked.
  ASSERT_EQ(walk.size(), 6u);
  EXPECT_EQ(walk[1].flags, kv::kFlagDirectory | kv::kFlagEndOfDir);
  std::vector<std::string> lines = kv::tree_lines("D:\\TREE", walk);
  const std::vector<std::string> want = {
      "D:\\TREE",
      "\xC3\xC4\xC4" "DOS",
      "\xC0\xC4\xC4" "WIN",
      "   \xC0\xC4\xC4" "SYSTEM",
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(kv::tree_relative_path(walk, 2), "WIN\\SYSTEM");
  EXPECT_EQ(kv::tree_relative_path(walk, 0), "DOS");
  EXPECT_EQ(kv::tree_relative_path(walk, 3), "");
}

TEST_F(Choosers, TreeLinesKeepTheBarWhileALevelContinues) {
  mkdir("T2/A/A1");
  mkdir("T2/A/A2");
  mkdir("T2/B");
  std::vector<kv::DirEntry> walk;
  ASSERT_EQ(kv::walk_dirs("D:\\T2", walk), 0);
  std::vector<std::string> lines = kv::tree_lines("x", walk);
  const std::vector<std::string> want = {
      "x", "\xC3\xC4\xC4" "A", "\xB3  \xC3\xC4\xC4" "A1", "\xB3  \xC0\xC4\xC4" "A2", "\xC0\xC4\xC4" "B"};
  EXPECT_EQ(lines, want);
}

// The list box is in the OEM fixed font: it holds the OEM lines, box characters and the
// path's accents in code page 437 as they are.
TEST_F(Choosers, TreeListHoldsTheOemLines) {
  mkdir("T3/A/A1");
  mkdir("T3/B");
  std::vector<kv::DirEntry> walk;
  ASSERT_EQ(kv::walk_dirs("D:\\T3", walk), 0);
  const auto lines = kv::tree_lines(kv::cp::ansi_to_oem("D:\\T3\\\xC9T\xC9"), walk);
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("TREE");
  ASSERT_NE(tpl, nullptr);
  ASSERT_NE(tpl->find(289), nullptr);
  EXPECT_TRUE(tpl->find(289)->oem);
  kv::TreeProc proc("c", lines);
  kv::ui::DataDialogHost h(*tpl);
  proc.init(h);
  const std::vector<std::string> want = {"D:\\T3\\\x90T\x90", "\xC3\xC4\xC4" "A", "\xB3  \xC0\xC4\xC4" "A1",
                                         "\xC0\xC4\xC4" "B"};
  ASSERT_EQ(h.list_count(289), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(h.list_item(289, i), want[size_t(i)]) << i;
}

TEST_F(Choosers, TreeChooserFollowsThePaneOrderAndShowsAccentedNames) {
  // D: lists its directories by host name; the pane sorts them by date: ÉTÉ, ABC, BIG.
  mkdir("T4/\xC3\x89T\xC3\x89/SUB");
  mkdir("T4/BIG/Z");
  mkdir("T4/BIG/A");
  mkdir("T4/ABC");
  int year = 1991;
  for (const char* d : {"T4/\xC3\x89T\xC3\x89", "T4/ABC", "T4/BIG"}) {
    struct tm tm {};
    tm.tm_year = year++ - 1900;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    time_t t = mktime(&tm);
    struct timeval tv[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimes((dir / ("d/" + std::string(d))).c_str(), tv), 0) << d;
  }
  kv::ListingOptions before = kv::g_listing_options;
  kv::g_listing_options.sort_key = kv::kSortDate;
  go(0, 'D', "\\T4");
  ASSERT_EQ(g_panes[0].count, 3);
  ASSERT_STREQ(g_panes[0].entries[0].name, "\xC9T\xC9");
  std::vector<std::string> shown;
  auto grab = [&] {
    std::vector<kv::DirEntry> walk;
    ASSERT_EQ(kv::walk_dirs("D:\\T4", walk), 0);
    kv::tree_in_pane_order(g_panes[0], walk);
    for (const auto& l : kv::tree_lines(kv::cp::ansi_to_oem("D:\\T4"), walk))
      shown.push_back(kv::cp::oem_to_utf8(l));
  };
  grab();
  // Below the top level the drive's own order stays (A before Z on this host drive).
  const std::vector<std::string> want = {"D:\\T4", "├──ÉTÉ", "│  └──SUB", "├──ABC", "└──BIG",
                                         "   ├──A", "   └──Z"};
  EXPECT_EQ(shown, want);
  // The chosen line is the one shown: item 5 is BIG's first subdirectory.
  script("dialog TREE\n select 289 5\n press 1\n");
  key("F3");
  EXPECT_STREQ(g_panes[0].path, "\\T4\\BIG\\A");
  kv::g_listing_options = before;
}

TEST_F(Choosers, TreeChooserMovesThePane) {
  go(0, 'D', "\\TREE");
  script("dialog TREE\n select 289 3\n press 1\n");
  key("F3");
  EXPECT_EQ(screen.dialogs_opened().back(), "TREE");
  EXPECT_STREQ(g_panes[0].path, "\\TREE\\WIN\\SYSTEM");
  EXPECT_EQ(g_panes[0].count, 0);
  // The first line (the pane's own directory) changes nothing.
  go(0, 'D', "\\TREE");
  script("dialog TREE\n select 289 0\n press 1\n");
  key("F3");
  EXPECT_STREQ(g_panes[0].path, "\\TREE");
  // No subdirectory: 2067 and no dialog.
  go(0, 'D', "\\TREE\\DOS");
  size_t n = screen.dialogs_opened().size();
  key("F3");
  EXPECT_EQ(screen.dialogs_opened().size(), n);
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.message()), "ERREUR : Aucun sous-répertoire dans le répertoire");
  // The Target pane's tree (Shift+F3) has its own caption.
  go(1, 'D', "\\TREE");
  script("dialog TREE\n select 289 1\n press 1\n");
  key("Shift+F3");
  EXPECT_STREQ(g_panes[1].path, "\\TREE\\DOS");
}

TEST_F(Choosers, WalkNeverFollowsLinksAndStopsAtItsDepth) {
  mkdir("L/IN");
  std::error_code ec;
  std::filesystem::create_directory_symlink(dir / "d/L", dir / "d/L/IN/LOOP", ec);
  ASSERT_FALSE(ec) << ec.message();
  std::vector<kv::DirEntry> walk;
  ASSERT_EQ(kv::walk_dirs("D:\\L", walk), 0);
  ASSERT_EQ(walk.size(), 2u);  // IN and its closing record; LOOP is listed as a file
  kv::WalkDirsOptions shallow;
  shallow.max_depth = 1;
  ASSERT_EQ(kv::walk_dirs("D:\\TREE", walk, shallow), 0);
  EXPECT_EQ(walk.size(), 4u);  // DOS and WIN without SYSTEM
  shallow.cancelled = [] { return true; };
  EXPECT_EQ(kv::walk_dirs("D:\\TREE", walk, shallow), 3670);
  EXPECT_EQ(kv::walk_dirs("D:\\NOWHERE", walk), -1);
}

TEST_F(Choosers, HeaderTextsFollowDriveLabelFilterGroupAndSince) {
  kv::Pane& s = g_panes[0];
  kv::Pane& t = g_panes[1];
  go(1, 'D', "\\TREE\\WIN");
  std::strcpy(t.label, "DISK1");
  std::strcpy(s.label, "DISK1");
  EXPECT_EQ(kv::pane_header_text(1), "D:disk1 \\tree\\win");
  EXPECT_EQ(kv::pane_header_text(0), "D:disk1 \\*.*");
  kv::ListingOptions saved = kv::g_listing_options;
  std::strcpy(kv::g_listing_options.filter_text, "*.TXT");
  kv::g_listing_options.since_enabled = true;
  kv::g_listing_options.since = kv::DateFields{10, 6, 12, 14, 5, 0};
  kv::g_listing_options.group_index = 2;
  kv::set_intl_format(kv::intl_format_from(1, 1, "/", ":"));
  EXPECT_EQ(kv::pane_header_text(0), "D:disk1 \\*.txt (10/06/1992 14:05)");
  // Group mode: the path, a blank and the group's name.
  kv::g_listing_options.group_mode = true;
  kv::g_listing_options.since_enabled = false;
  std::string group = kv::group_filter().name_text(2);
  for (auto& c : group) c = char(kv::cp::ansi_lower(static_cast<unsigned char>(c)));
  EXPECT_EQ(kv::pane_header_text(0), "D:disk1 \\ " + group);
  kv::g_listing_options.group_mode = false;
  kv::g_listing_options.group_index = 0;
  kv::g_listing_options.since_enabled = true;
  // Without a drive only the filter and the since part.
  go(0, 0, "");
  EXPECT_EQ(kv::pane_header_text(0), "*.txt (10/06/1992 14:05)");
  EXPECT_EQ(kv::pane_header_text(1), "D:disk1 \\tree\\win");
  go(1, 0, "");
  EXPECT_EQ(kv::pane_header_text(1), "");
  kv::g_listing_options = saved;
  kv::set_intl_format(kv::IntlFormat{});
}

TEST_F(Choosers, InverseModeDrawsSelectionInverseAndNoCursorBar) {
  key("Home");
  key("Space");
  kv::g_options.bold_selection = 0;
  kv::main_view_redraw();
  const auto& v = screen.view().panes[0];
  EXPECT_TRUE(v.inverse_selection);
  ASSERT_GE(g_panes[0].cursor_row, 0);
  for (const auto& l : v.lines) EXPECT_FALSE(l.cursor);
  EXPECT_TRUE(v.lines[0].selected);
  // Without a mouse the selection is drawn bold and the bar shown.
  kv::ui::Metrics m = screen.metrics();
  m.mouse = false;
  screen.set_metrics(m);
  kv::main_view_redraw();
  EXPECT_FALSE(screen.view().panes[0].inverse_selection);
  EXPECT_TRUE(screen.view().panes[0].lines[g_panes[0].cursor_row].cursor);
  kv::g_options.bold_selection = 1;
}

TEST_F(Choosers, ShowPanesWritesHeadersLinesMarksAndCounts) {
  const std::string path = dir / "t.txt";
  kv::ui::transcript_open(path);
  key("Home");
  key("Down");
  key("Space");
  h.on_show("panes");
  h.on_show("header");
  kv::ui::transcript_open("");
  std::string t = kvtest::read_file(path);
  EXPECT_NE(t.find("PANE 0 Source : D:"), std::string::npos) << t;
  EXPECT_NE(t.find("\\*.*"), std::string::npos) << t;
  EXPECT_NE(t.find("  >  A        TXT"), std::string::npos) << t;  // cursor, not selected
  EXPECT_NE(t.find("   * TREE"), std::string::npos) << t;       // selected, no cursor
  EXPECT_NE(t.find("SELECTED 1 (0 files, 1 directories)"), std::string::npos) << t;
  EXPECT_NE(t.find("PANE 1 Cible : "), std::string::npos) << t;
  EXPECT_NE(t.find("Aucun chemin"), std::string::npos) << t;
  EXPECT_NE(t.find("SHOW header:"), std::string::npos) << t;
}

}  // namespace
