#include <gtest/gtest.h>

#include <cstring>

#include "panes/pane_model.h"
#include "panes_fixture.h"
#include "services/fs.h"

namespace {

using kvtest::make_entry;
using kvtest::ansi;

class PaneModel : public kvtest::ListingTest {};

void expect_counts(const kv::Pane& p, int files, int dirs, int sf, int sd) {
  EXPECT_EQ(p.files, files);
  EXPECT_EQ(p.dirs, dirs);
  EXPECT_EQ(p.selected_files, sf);
  EXPECT_EQ(p.selected_dirs, sd);
  EXPECT_EQ(p.selected, sf + sd);
}

TEST_F(PaneModel, StateChecksAndSelectionRequirements) {
  struct Case { int state; int result; const char* line; } cases[] = {
      {kv::kPaneValid, 0, ""},
      {kv::kPaneNoPath, 1, "ERREUR : Aucun répertoire n'est actif"},
      {kv::kPaneNotFound, 1, "ERREUR : Répertoire non trouvé"},
      {kv::kPaneReadError, 1, "ERREUR : Impossible de lire le répertoire"},
  };
  for (const auto& c : cases) {
    screen.lines.clear();
    kv::Pane p;
    p.state = c.state;
    EXPECT_EQ(kv::pane_check_state(p), c.result);
    EXPECT_EQ(screen.last(), c.line);
  }

  kv::Pane& s = kv::source_pane();
  fill(s, {make_entry({"A.TXT"}), make_entry({"SUB", true}), make_entry({"B.TXT"})});
  EXPECT_EQ(kv::require_selection(), 1);
  EXPECT_EQ(screen.last(), "ERREUR : Aucun élément sélectionné");
  kv::pane_set_selected(s, 1, true);
  EXPECT_EQ(kv::require_selection(), 0);
  kv::DirEntry out;
  EXPECT_EQ(kv::single_selected_file(&out), 1);  // the only selected entry is a directory
  EXPECT_EQ(screen.last(), "ERREUR  : Sélectionnez d'abord le fichier à traiter");
  kv::pane_set_selected(s, 1, false);
  kv::pane_set_selected(s, 2, true);
  screen.lines.clear();
  EXPECT_EQ(kv::single_selected_file(&out), 0);
  EXPECT_STREQ(out.name, "B");
  EXPECT_TRUE(screen.lines.empty());
  kv::pane_set_selected(s, 0, true);
  EXPECT_EQ(kv::single_selected_file(&out), 1);  // two selected
  s.state = kv::kPaneNotFound;
  EXPECT_EQ(kv::require_selection(), 1);
}

TEST_F(PaneModel, CountsFollowAddRemoveAndSqueeze) {
  kv::Pane p;
  fill(p, {make_entry({"A.TXT"}), make_entry({"SUB", true}), make_entry({"B.TXT"})});
  kv::pane_set_selected(p, 0, true);
  kv::pane_set_selected(p, 1, true);
  expect_counts(p, 2, 1, 1, 1);

  // A selected entry added again comes in unselected; the block grows in steps of 64.
  for (int i = 0; i < 70; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "F%d", i);
    auto e = make_entry({n, false, 1, 1992, 1, 1, 0, 0, 0, kv::kFlagSelected | kv::kFlagSkip});
    ASSERT_EQ(kv::pane_append_entry(p, e), 0);
  }
  EXPECT_EQ(p.count, 73);
  EXPECT_EQ(p.capacity, 128);
  expect_counts(p, 72, 1, 1, 1);
  EXPECT_EQ(p.entries[72].flags & (kv::kFlagSelected | kv::kFlagSkip), 0);

  // Blanking lowers the counts at once, the count only when squeezed.
  kv::pane_remove_entry(p, 0, false);
  kv::pane_remove_entry(p, 1, false);
  EXPECT_TRUE(p.holes);
  EXPECT_EQ(p.count, 73);
  expect_counts(p, 71, 0, 0, 0);
  p.visible_rows = 20;
  p.top = 60;
  kv::pane_squeeze(p);
  EXPECT_EQ(p.count, 71);
  EXPECT_FALSE(p.holes);
  EXPECT_EQ(p.max_top, 51);
  EXPECT_EQ(p.top, 51);
  EXPECT_STREQ(p.entries[0].name, "B");
  kv::pane_remove_entry(p, 0, true);
  EXPECT_EQ(p.count, 70);
  EXPECT_STREQ(p.entries[0].name, "F0");
  expect_counts(p, 70, 0, 0, 0);
  EXPECT_EQ(kv::pane_find_entry(p, "F69", ""), 69);
  EXPECT_EQ(kv::pane_find_entry(p, "f69", ""), -1);  // byte-wise
}

TEST_F(PaneModel, NotesAfterCommandsKeepTheSelection) {
  kv::Pane& t = kv::target_pane();
  fill(t, {make_entry({"A.TXT", false, 5}), make_entry({"C.TXT", false, 7})}, 'D', "\\OUT");
  kv::pane_set_selected(t, 0, true);

  // present: overwrite keeping the selected bit, or add (sorted in).
  kv::note_target_entry(make_entry({"A.TXT", false, 99}), true);
  EXPECT_EQ(+t.entries[0].size, 99u);
  EXPECT_TRUE(t.entries[0].flags & kv::kFlagSelected);
  kv::note_target_entry(make_entry({"B.TXT", false, 1, 1992, 1, 1, 0, 0, 0, kv::kFlagSelected}), true);
  EXPECT_EQ(kvtest::names_of(t.entries.data(), t.count),
            (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
  expect_counts(t, 3, 0, 1, 0);

  // A path inside the pane's directory gives a placeholder; elsewhere nothing.
  kv::note_target_path("D:\\OUT\\NEWDIR", true, true);
  kv::note_target_path("D:\\OUT\\SUB\\DEEP.TXT", false, true);
  kv::note_target_path("C:\\OUT\\OTHER.TXT", false, true);
  kv::note_target_path("D:\\OUT\\LONG.TEXT", false, true);
  ASSERT_EQ(t.count, 4);
  EXPECT_STREQ(t.entries[0].name, "NEWDIR");
  EXPECT_EQ(t.entries[0].flags, kv::kFlagDirectory);
  EXPECT_EQ(+t.entries[0].size, kv::kPlaceholderSize);
  expect_counts(t, 3, 1, 1, 0);
  // A listed file becomes a placeholder, its selection kept.
  kv::note_target_path("d:\\out\\A.TXT", false, true);
  int a = kv::pane_find_entry(t, "A", "TXT");
  ASSERT_GE(a, 0);
  EXPECT_EQ(t.entries[a].flags, kv::kFlagArchive | kv::kFlagSelected);
  EXPECT_EQ(+t.entries[a].size, kv::kPlaceholderSize);
  EXPECT_EQ(+t.entries[a].date, 0);
  // present clear: blanked.
  kv::note_target_path("D:\\OUT\\A.TXT", false, false);
  EXPECT_TRUE(t.holes);
  expect_counts(t, 2, 1, 0, 0);
  kv::note_target_entry(make_entry({"C.TXT"}), false);
  expect_counts(t, 1, 1, 0, 0);
}

TEST_F(PaneModel, ExchangeAndCopyBetweenPanes) {
  kv::Pane& s = kv::source_pane();
  kv::Pane& t = kv::target_pane();
  fill(s, {make_entry({"S1"}), make_entry({"S2"})}, 'C', "\\SRC");
  fill(t, {make_entry({"T1"}), make_entry({"TD", true}), make_entry({"T3"})}, 'D', "\\DST");
  std::strcpy(t.label, "DISK");
  kv::pane_set_selected(s, 0, true);
  kv::pane_set_selected(t, 0, true);
  kv::pane_set_selected(t, 1, true);

  kv::panes_swap();
  EXPECT_EQ(s.drive, 'D');
  EXPECT_STREQ(s.path, "\\DST");
  EXPECT_STREQ(s.label, "DISK");
  EXPECT_EQ(s.count, 3);
  expect_counts(s, 2, 1, 0, 0);  // the new Source pane's selection is cleared
  EXPECT_EQ(s.entries[1].flags & kv::kFlagSelected, 0);
  EXPECT_EQ(t.drive, 'C');
  expect_counts(t, 2, 0, 1, 0);  // the new Target keeps what it had

  kv::pane_set_selected(s, 0, true);
  ASSERT_EQ(kv::target_from_source(), 0);
  EXPECT_EQ(t.drive, 'D');
  EXPECT_EQ(t.count, 3);
  expect_counts(t, 2, 1, 1, 0);  // bits kept
  EXPECT_EQ(t.capacity, s.capacity);

  fill(t, {make_entry({"X", false, 1, 1992, 1, 1, 0, 0, 0, kv::kFlagSelected})}, 'E', "\\");
  kv::pane_recount(t);
  ASSERT_EQ(kv::source_from_target(), 0);
  EXPECT_EQ(s.drive, 'E');
  EXPECT_EQ(s.count, 1);
  expect_counts(s, 1, 0, 0, 0);  // bits cleared
  EXPECT_EQ(s.entries[0].flags & kv::kFlagSelected, 0);
}

TEST_F(PaneModel, RefreshDecision) {
  kv::Pane p;
  fill(p, {make_entry({"A"})}, 'A', "\\");
  // The changed drive is always re-read; another drive with a change-line never is; a
  // drive without change-line only when it holds a placeholder.
  EXPECT_TRUE(kv::pane_needs_refresh(p, 'A', 0x01));
  EXPECT_FALSE(kv::pane_needs_refresh(p, 'C', 0x01));
  EXPECT_FALSE(kv::pane_needs_refresh(p, 'C', 0x03));
  kv::note_path(p, "A:\\NEW.TXT", false, true);
  EXPECT_FALSE(kv::pane_needs_refresh(p, 'C', 0x01));
  EXPECT_TRUE(kv::pane_needs_refresh(p, 'C', 0x03));
  kv::Pane none;
  EXPECT_FALSE(kv::pane_needs_refresh(none, 0, 0x03));
}

TEST_F(PaneModel, PathChangesRefusedWithoutPath) {
  kv::Pane p;
  p.state = kv::kPaneNoPath;
  EXPECT_EQ(kv::pane_go_root(p), 1);
  EXPECT_EQ(screen.last(), "ERREUR : Aucun répertoire n'est actif");
  EXPECT_EQ(kv::pane_go_parent(p), 1);
  EXPECT_EQ(kv::pane_reread(p), 1);
  EXPECT_EQ(kv::pane_disk_changed(p), 1);
  fill(p, {}, 'C', "\\");
  screen.lines.clear();
  EXPECT_EQ(kv::pane_go_root(p), 1);
  EXPECT_EQ(screen.last(), "NOTE : Vous êtes dans le répertoire racine");
  EXPECT_EQ(kv::pane_go_parent(p), 1);
}

TEST_F(PaneModel, ReloadRemembersTheDirectoryPerDrive) {
  kv::remember_drive_dir('H', "\\HOME\\DOCS");
  EXPECT_STREQ(kv::g_current_dirs.dir['H' - 'A'], "\\HOME\\DOCS");
  kv::remember_drive_dir('@', "\\X");  // not a drive: ignored
  EXPECT_STREQ(kv::drive_start_dir('H'), "\\HOME\\DOCS");
  EXPECT_STREQ(kv::drive_start_dir('G'), "\\");  // never shown: the root
}

}  // namespace

namespace {

// What a plain scan of the listing finds: the first entry of that name, -1 when none.
int scan(const kv::Pane& p, const char* name, const char* ext) {
  for (int i = 0; i < p.count; ++i) {
    const kv::DirEntry& e = p.entries[size_t(i)];
    if (e.name[0] && !std::strncmp(e.name, name, 9) && !std::strncmp(e.ext, ext, 4)) return i;
  }
  return -1;
}

// Every name ever used, present or not, is found where a scan finds it.
void expect_lookups_agree(const kv::Pane& p, const std::vector<std::string>& names,
                          const char* after) {
  for (const std::string& full : names) {
    kv::DirEntry e = make_entry({full.c_str()});
    EXPECT_EQ(kv::pane_find_entry(p, e.name, e.ext), scan(p, e.name, e.ext))
        << full << " after " << after;
  }
}

}  // namespace

TEST_F(PaneModel, LargeListingLookupsFollowEveryChange) {
  kv::Pane& p = kv::source_pane();
  std::vector<std::string> names;
  std::vector<kv::DirEntry> es;
  for (int i = 0; i < 300; ++i) {
    names.push_back("F" + std::to_string(1000 + i) + (i % 3 ? ".TXT" : ""));
    if (i < 250) es.push_back(make_entry({names.back().c_str()}));
  }
  names.push_back("ABSENT.TXT");
  names.push_back("RENAMED.DAT");
  fill(p, es);
  expect_lookups_agree(p, names, "the fill");

  for (int i = 250; i < 300; ++i) kv::pane_append_entry(p, make_entry({names[size_t(i)].c_str()}));
  expect_lookups_agree(p, names, "appends");

  kv::pane_put_entry(p, 10, make_entry({"RENAMED.DAT"}));  // F1010.TXT becomes another name
  expect_lookups_agree(p, names, "a rename");
  kv::pane_remove_entry(p, 20, false);  // a hole
  expect_lookups_agree(p, names, "a removal leaving a hole");
  kv::pane_remove_entry(p, 30, true);  // squeezed out at once
  expect_lookups_agree(p, names, "a removal squeezed out");

  // A name given again after its entry went: the new entry is the one found.
  kv::pane_append_entry(p, make_entry({names[20].c_str()}));
  kv::pane_squeeze(p);
  expect_lookups_agree(p, names, "a name given again and a squeeze");

  kv::pane_sort(p, false);
  expect_lookups_agree(p, names, "a sort");

  // Entries exchanged by hand without telling the model: found where they are now.
  std::swap(p.entries[5], p.entries[200]);
  expect_lookups_agree(p, names, "entries moved by hand");

  // Two entries of one name: the first one is found.
  kv::pane_append_entry(p, make_entry({names[0].c_str()}));
  kv::DirEntry first = make_entry({names[0].c_str()});
  EXPECT_EQ(kv::pane_find_entry(p, first.name, first.ext), scan(p, first.name, first.ext));
  EXPECT_LT(kv::pane_find_entry(p, first.name, first.ext), p.count - 1);

  kv::Pane& t = kv::target_pane();
  fill(t, {make_entry({"ONLY.TXT"})});
  kv::panes_swap();
  expect_lookups_agree(kv::target_pane(), names, "an exchange");
  kv::target_from_source();
  expect_lookups_agree(kv::target_pane(), names, "a copy of the listing");
}
