// The keys of the main view over real directories: cursor moves, paging, entering and
// leaving directories, selection by Space and the selection commands, type-ahead, Tab.
#include <cstdio>

#include "machine_fixture.h"
#include "panes/pane_select_cursor.h"

namespace {

using kv::g_panes;

class PaneKeys : public mvtest::MainViewTest {
 protected:
  // D:\ holds 2 directories and 33 files: ALPHA, TREE, DATA.BIN, DOC.TXT, F01.DAT ..
  // F30.DAT, README.TXT; ALPHA holds 5 files.
  void fill() override {
    mkdir("ALPHA");
    mkdir("TREE");
    for (int i = 1; i <= 5; ++i) file("ALPHA/A" + std::to_string(i) + ".TXT");
    file("DATA.BIN");
    file("DOC.TXT");
    file("README.TXT");
    for (int i = 1; i <= 30; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "F%02d.DAT", i);
      file(n);
    }
  }
  void SetUp() override {
    mvtest::MainViewTest::SetUp();
    rows(10);
    go(0, 'D', "\\");
    ASSERT_EQ(g_panes[0].count, 35);
    ASSERT_EQ(g_panes[0].visible_rows, 10);
  }
  std::pair<int, int> at() const { return {g_panes[0].top, g_panes[0].cursor_row}; }
};

TEST_F(PaneKeys, CursorKeysScrollAndPageAsTheTableSays) {
  struct Step { const char* key; int top; int row; };
  const Step steps[] = {
      {"Down", 0, 9},      // no cursor, the entries fill the pane: the last visible row
      {"Down", 1, 9},      // on the last row: scroll by one, the cursor stays
      {"Home", 0, 0},
      {"Up", 0, 0},        // row 0 at the top: nothing to scroll
      {"Down", 0, 1},
      {"PageDown", 0, 9},  // not on the last two rows: to the last row without scrolling
      {"PageDown", 10, 9}, // on it: a page further, same row
      {"PageDown", 20, 9},
      {"PageDown", 25, 9}, // not beyond the maximum top
      {"PageDown", 25, 9},
      {"Down", 25, 9},     // the very last entry: nothing
      {"PageUp", 25, 0},   // not on row 0: to row 0
      {"PageUp", 15, 0},   // on row 0: a page up
      {"Up", 14, 0},       // row 0: scroll one up
      {"End", 25, 9},
      {"Up", 25, 8},
      {"PageDown", 25, 8}, // one of the last two rows: a page on (none left), same row
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.key);
    key(s.key);
    EXPECT_EQ(at(), std::make_pair(s.top, s.row));
  }
  EXPECT_EQ(cursor_name(), "F30.DAT");
  // What the backend was given follows the model: ten lines, the cursor on the ninth.
  const auto& v = screen.view().panes[0];
  ASSERT_EQ(v.lines.size(), 10u);
  EXPECT_TRUE(v.lines[8].cursor);
  EXPECT_FALSE(v.lines[9].cursor);
  EXPECT_EQ(v.lines[9].text.substr(0, 13), "README   TXT ");
  EXPECT_EQ(v.scroll_top, 25);
  EXPECT_EQ(v.scroll_total, 35);
}

TEST_F(PaneKeys, ShortListEndAndDownStopAtTheLastEntry) {
  rows(20);
  go(0, 'D', "\\ALPHA");
  ASSERT_EQ(g_panes[0].count, 5);
  key("End");
  EXPECT_EQ(at(), std::make_pair(0, 4));
  key("Down");
  EXPECT_EQ(at(), std::make_pair(0, 4));
  key("Home");
  key("Down");
  EXPECT_EQ(at(), std::make_pair(0, 1));
  key("PageDown");  // the last row that holds an entry
  EXPECT_EQ(at(), std::make_pair(0, 4));
  g_panes[0].cursor_row = -1;
  key("Down");      // no cursor and the entries do not fill the pane: row 0
  EXPECT_EQ(at(), std::make_pair(0, 0));
}

TEST_F(PaneKeys, EnterOpensTheDirectoryAndBackspaceReturns) {
  key("Home");
  ASSERT_EQ(cursor_name(), "ALPHA");
  key("Enter");
  EXPECT_STREQ(g_panes[0].path, "\\ALPHA");
  EXPECT_EQ(g_panes[0].count, 5);
  EXPECT_NE(screen.header(0).find("\\alpha\\*.*"), std::string::npos) << screen.header(0);
  // Enter on a file does nothing.
  key("Home");
  key("Enter");
  EXPECT_STREQ(g_panes[0].path, "\\ALPHA");
  key("Backspace");
  EXPECT_STREQ(g_panes[0].path, "\\");
  EXPECT_EQ(g_panes[0].count, 35);
  // At the root Backspace gives the note 2000.
  key("Backspace");
  EXPECT_STREQ(g_panes[0].path, "\\");
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.message()), "NOTE : Vous êtes dans le répertoire racine");
}

TEST_F(PaneKeys, SpaceTogglesAndMovesAndTheSelectionCommandsCount) {
  key("Home");
  key("Space");  // ALPHA selected, cursor one down
  key("Space");  // TREE
  key("Space");  // DATA.BIN
  EXPECT_EQ(at(), std::make_pair(0, 3));
  EXPECT_EQ(g_panes[0].selected, 3);
  EXPECT_EQ(g_panes[0].selected_dirs, 2);
  EXPECT_EQ(g_panes[0].selected_files, 1);
  key("Up");
  key("Space");  // DATA.BIN again: off
  EXPECT_EQ(g_panes[0].selected, 2);
  // The longest counts form that fits the pane: 50 characters do not fit 372 pixels.
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.view().panes[0].header_text), "Fichiers : 0/33  Répertoires : 2/2");
  kv::ui::Metrics m = screen.metrics();
  m.window.avg_width = 6;  // a narrower window font: the long form fits
  screen.set_metrics(m);
  rows(10);
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.view().panes[0].header_text),
            "Fichiers : 0/33  Répertoires : 2/2  Entrées : 2/35");
  // Space on the last visible row scrolls one entry.
  key("PageDown");
  key("Space");
  EXPECT_EQ(at(), std::make_pair(1, 9));

  struct Cmd { const char* key; int sel, files, dirs; };
  const Cmd cmds[] = {{"Esc", 0, 0, 0}, {"F6", 33, 33, 0}, {"F7", 35, 33, 2}, {"Esc", 0, 0, 0},
                      {"F7", 2, 0, 2}, {"F5", 35, 33, 2}};
  for (const auto& c : cmds) {
    SCOPED_TRACE(c.key);
    key(c.key);
    EXPECT_EQ(g_panes[0].selected, c.sel);
    EXPECT_EQ(g_panes[0].selected_files, c.files);
    EXPECT_EQ(g_panes[0].selected_dirs, c.dirs);
  }
  // The selected rows are drawn selected (bold by default).
  const auto& v = screen.view().panes[0];
  EXPECT_TRUE(v.lines[0].selected);
  EXPECT_FALSE(v.inverse_selection);
  // Nothing is selected in the Target pane, and a pane without path refuses with 2004.
  go(0, 0, "");
  key("F5");
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.message()), "ERREUR : Aucun répertoire n'est actif");
}

TEST_F(PaneKeys, TypeAheadFindsForwardAndWraps) {
  key("Home");
  h.on_char('f');
  EXPECT_EQ(cursor_name(), "F01.DAT");
  h.on_char('d');  // after F01: no D further on, wraps to the first D
  EXPECT_EQ(cursor_name(), "DATA.BIN");
  EXPECT_EQ(at(), std::make_pair(0, 2));
  h.on_char('D');
  EXPECT_EQ(cursor_name(), "DOC.TXT");
  h.on_char('d');  // on the last D: wraps to the first one
  EXPECT_EQ(cursor_name(), "DATA.BIN");
  // Not visible, found without wrapping: becomes the last visible row.
  h.on_char('r');
  EXPECT_EQ(cursor_name(), "README.TXT");
  EXPECT_EQ(at(), std::make_pair(25, 9));
  // Found after wrapping and not visible: becomes the top row.
  key("PageUp");
  key("PageUp");
  key("PageUp");
  key("PageUp");
  ASSERT_EQ(at(), std::make_pair(0, 0));
  key("PageDown");
  key("PageDown");
  key("PageDown");
  key("PageDown");
  ASSERT_EQ(at(), std::make_pair(25, 9));
  h.on_char('t');
  EXPECT_EQ(cursor_name(), "TREE");
  EXPECT_EQ(at(), std::make_pair(1, 0));
  h.on_char('z');  // no such entry: nothing moves
  EXPECT_EQ(cursor_name(), "TREE");
}

TEST_F(PaneKeys, TabGoesToTheOtherPaneAndTheCursorKeysFollowIt) {
  go(1, 'D', "\\ALPHA");
  key("Home");
  ASSERT_EQ(g_panes[0].cursor_row, 0);
  key("Tab");
  EXPECT_EQ(g_panes[0].cursor_row, -1);
  EXPECT_EQ(g_panes[1].cursor_row, 0);
  key("Down");
  key("Down");
  EXPECT_EQ(g_panes[1].cursor_row, 2);
  EXPECT_EQ(g_panes[0].cursor_row, -1);
  // Space selects only in the Source pane.
  key("Space");
  EXPECT_EQ(g_panes[1].selected, 0);
  key("Tab");
  EXPECT_EQ(g_panes[1].cursor_row, -1);
  EXPECT_EQ(g_panes[0].cursor_row, 0);
}

TEST_F(PaneKeys, WithoutAMouseTheRowIsSetDirectly) {
  kv::ui::Metrics m = screen.metrics();
  m.mouse = false;
  screen.set_metrics(m);
  rows(10);
  key("Down");
  EXPECT_EQ(at(), std::make_pair(0, 9));
  key("Down");
  EXPECT_EQ(at(), std::make_pair(1, 9));
  EXPECT_FALSE(screen.view().toolbox_visible);
}

TEST_F(PaneKeys, CursorEntryAsTheSubjectOfACommand) {
  bool flag = false;
  g_panes[0].cursor_row = -1;
  EXPECT_FALSE(kv::implicit_cursor_selection(flag));
  EXPECT_EQ(kv::prepare_cursor_entry(), 1);  // no cursor: no message
  EXPECT_EQ(screen.message(), "");
  key("Home");
  EXPECT_EQ(kv::prepare_cursor_entry(), 1);  // ALPHA is a directory
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.message()), "ERREUR : Accès direct réservé aux fichiers");
  key("Down");
  key("Down");
  ASSERT_EQ(cursor_name(), "DATA.BIN");
  EXPECT_TRUE(kv::implicit_cursor_selection(flag));
  key("Space");
  key("Up");
  bool other = false;
  EXPECT_FALSE(kv::implicit_cursor_selection(other));  // something is selected
  // The entry is read again from the disk; the selected bit stays.
  file("DATA.BIN", std::string(1234, 'z'));
  ASSERT_EQ(kv::prepare_cursor_entry(), 0);
  const uint32_t size = g_panes[0].entries[2].size;  // a packed field: copied before comparing
  EXPECT_EQ(size, 1234u);
  EXPECT_TRUE(g_panes[0].entries[2].flags & kv::kFlagSelected);
  EXPECT_STREQ(kv::g_current_file.path, "D:\\DATA.BIN");
  EXPECT_STREQ(kv::g_current_file.name, "DATA.BIN");
  EXPECT_EQ(kv::g_current_file.dir_length, 2);
  EXPECT_EQ(kv::g_current_file.index, 2);
  std::filesystem::remove(dir / "d/DATA.BIN");
  EXPECT_EQ(kv::prepare_cursor_entry(), 1);
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.message()), "ERREUR : Impossible d'actualiser le répertoire");
  mkdir("DATA.BIN");
  EXPECT_EQ(kv::prepare_cursor_entry(), 1);
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.message()), "ERREUR : Mauvais type de données (Fichier/répertoire)");
}

}  // namespace
