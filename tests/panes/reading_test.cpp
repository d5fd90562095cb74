/*
 * Runs the pane code against real files: a temporary host directory is mounted as drive C:, and
 * what the panes list is compared with what was put there. The tests cover a first reading, the
 * filter applied during it, a missing directory, and refreshes that must keep the selection and
 * replace placeholders. A refresh depends on two globals, the changed drive and the drive flags,
 * so tests set these before calling it. The last test drives the whole filter command through a
 * scripted dialog.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "host_machine.h"
#include "panes/pane_model.h"
#include "panes_fixture.h"
#include "services/fs.h"

namespace {

using kvtest::make_entry;

class PaneReading : public kvtest::ListingTest {
 protected:
  // The base class resets the panes and options but not the drive tables, so these are zeroed
  // here; otherwise a directory remembered by one test would reach the next. The machine `m` is a
  // member and has mounted C: before this runs, so files can be written at once.
  void SetUp() override {
    ListingTest::SetUp();
    std::memset(&kv::g_drives, 0, sizeof kv::g_drives);
    std::memset(&kv::g_current_dirs, 0, sizeof kv::g_current_dirs);
    kv::g_drives.drive_flags['C' - 'A'] = 0x03;  // exists, no change-line
    m.file("README", "hello");
    m.file("A.TXT", "12345");
    m.file("B.TXT", std::string(70000, 'b'));
    m.mkdir("SUB");
    m.file("SUB/INNER.DAT", "x");
    // Only A.TXT gets a fixed time. The others keep the moment they were written, which the
    // since-date test relies on.
    m.stamp("A.TXT", 1992, 3, 5, 14, 7, 8);
  }
  std::vector<std::string> names(const kv::Pane& p) { return kvtest::names_of(p.entries.data(), p.count); }
  kvtest::HostMachine m;
};

TEST_F(PaneReading, ReloadReadsSortsAndCounts) {
  kv::Pane& s = kv::source_pane();
  kv::pane_reload(s, 'C', "\\", true);
  ASSERT_EQ(s.state, kv::kPaneValid);
  EXPECT_EQ(names(s), (std::vector<std::string>{"SUB", "A.TXT", "B.TXT", "README"}));
  EXPECT_EQ(s.files, 3);
  EXPECT_EQ(s.dirs, 1);
  EXPECT_EQ(s.selected, 0);
  EXPECT_EQ(s.capacity, 64);
  // Index 2 is drive C, counted from A as 0. A successful reload also records the directory shown
  // for that drive.
  EXPECT_STREQ(kv::g_current_dirs.dir[2], "\\");
  int a = kv::pane_find_entry(s, "A", "TXT");
  ASSERT_GE(a, 0);
  // The plus yields a temporary value, so the macro does not bind a reference to the entry's own
  // field.
  EXPECT_EQ(+s.entries[a].size, 5u);
  char buf[kv::kEntryLineMax];
  kv::entry_line_text(0x06, s.entries[a], buf, kv::intl_format_from(1, 1, "/", ":"));
  EXPECT_STREQ(buf, "A        TXT         5 05/03/1992 14:07 05/03/92");
  EXPECT_TRUE(screen.lines.empty());  // a drive without a label is no error

  kv::pane_reload(s, 'C', "\\SUB", false);
  EXPECT_EQ(names(s), (std::vector<std::string>{"INNER.DAT"}));  // no "." or ".."
  EXPECT_STREQ(kv::g_current_dirs.dir[2], "\\SUB");
  EXPECT_EQ(kv::pane_go_parent(s), 0);
  EXPECT_STREQ(s.path, "\\");
  EXPECT_EQ(s.count, 4);
}

TEST_F(PaneReading, MissingPathAndNoPath) {
  kv::Pane& s = kv::source_pane();
  kv::pane_reload(s, 'C', "\\NOPE", false);
  // The failure is kept in the pane's state; the message comes only when `pane_check_state` is
  // asked.
  EXPECT_EQ(s.state, kv::kPaneNotFound);
  EXPECT_TRUE(s.label_wanted);
  EXPECT_EQ(s.count + s.files + s.dirs + s.selected, 0);
  EXPECT_EQ(kv::pane_check_state(s), 1);
  EXPECT_EQ(screen.last(), "ERREUR : Répertoire non trouvé");
  kv::pane_clear(s);
  EXPECT_EQ(s.state, kv::kPaneNoPath);
  EXPECT_EQ(s.drive, 0);
  EXPECT_EQ(kv::pane_reread(s), 1);
}

TEST_F(PaneReading, FilterAppliesWhileReading) {
  std::strcpy(kv::g_listing_options.name_pattern, "*");
  std::strcpy(kv::g_listing_options.ext_pattern, "TXT");
  kv::Pane& s = kv::source_pane();
  kv::pane_reload(s, 'C', "\\", false);
  EXPECT_EQ(names(s), (std::vector<std::string>{"SUB", "A.TXT", "B.TXT"}));
  kv::g_listing_options.since_enabled = true;
  // B.TXT was written during this run, so it is newer than 2000 and stays; SUB stays because
  // directories pass whatever their date.
  kv::g_listing_options.since = kv::DateFields{1, 1, 20, 0, 0, 0};  // 2000
  kv::pane_reload(s, 'C', "\\", false);
  EXPECT_EQ(names(s), (std::vector<std::string>{"SUB", "B.TXT"}));  // A.TXT is of 1992
}

TEST_F(PaneReading, RefreshKeepsTheSelection) {
  kv::Pane& s = kv::source_pane();
  kv::pane_reload(s, 'C', "\\", false);
  kv::pane_set_selected(s, kv::pane_find_entry(s, "A", "TXT"), true);
  kv::pane_set_selected(s, kv::pane_find_entry(s, "B", "TXT"), true);
  kv::pane_set_selected(s, kv::pane_find_entry(s, "SUB", ""), true);
  // The host changes behind the pane's back: one selected file goes, another grows from 5 to 7
  // bytes, and an unselected one appears. The refresh has to match old and new entries by name,
  // since B.TXT's place is now taken by C.TXT.
  std::filesystem::remove(m.host("B.TXT"));
  m.file("A.TXT", "1234567");
  m.file("C.TXT", "c");
  kv::g_changed_drive = 'C';
  kv::pane_refresh_both();
  EXPECT_EQ(kv::g_changed_drive, 0);
  EXPECT_EQ(names(s), (std::vector<std::string>{"SUB", "A.TXT", "C.TXT", "README"}));
  int a = kv::pane_find_entry(s, "A", "TXT");
  EXPECT_EQ(+s.entries[a].size, 7u);
  EXPECT_TRUE(s.entries[a].flags & kv::kFlagSelected);
  EXPECT_FALSE(s.entries[kv::pane_find_entry(s, "C", "TXT")].flags & kv::kFlagSelected);
  // A.TXT and SUB remain selected; B.TXT's selection went with its entry.
  EXPECT_EQ(s.selected, 2);
  EXPECT_EQ(s.selected_files, 1);
  EXPECT_EQ(s.selected_dirs, 1);
  EXPECT_EQ(s.files, 3);
}

TEST_F(PaneReading, RefreshReplacesPlaceholdersAndRespectsChangeLines) {
  kv::Pane& t = kv::target_pane();
  kv::pane_reload(t, 'C', "\\", false);
  // Noted before the files exist, so these two entries are placeholders: four read from disk plus
  // two noted make six. Their real size and date can only come from a new reading.
  kv::note_target_path("C:\\NEW.TXT", false, true);
  kv::note_target_path("C:\\NEWDIR", true, true);
  ASSERT_EQ(t.count, 6);
  m.file("NEW.TXT", "abc");
  m.mkdir("NEWDIR");
  // Another drive was changed; C: reports no change-line and holds placeholders: re-read.
  kv::g_changed_drive = 'A';
  kv::pane_refresh_both();
  int n = kv::pane_find_entry(t, "NEW", "TXT");
  ASSERT_GE(n, 0);
  EXPECT_EQ(+t.entries[n].size, 3u);
  EXPECT_NE(+t.entries[n].date, 0);
  EXPECT_EQ(+t.entries[kv::pane_find_entry(t, "NEWDIR", "")].size, 0u);

  // A drive that reports media changes is left alone unless it was the changed one.
  kv::g_drives.drive_flags['C' - 'A'] = 0x01;
  m.file("LATER.TXT", "l");
  // Set anew before each refresh, because the refresh puts it back to 0.
  kv::g_changed_drive = 'A';
  kv::pane_refresh_both();
  EXPECT_EQ(kv::pane_find_entry(t, "LATER", "TXT"), -1);
  kv::g_changed_drive = 'C';
  kv::pane_refresh_both();
  EXPECT_GE(kv::pane_find_entry(t, "LATER", "TXT"), 0);
}

TEST_F(PaneReading, UnreadableDirectoryLeavesTheListingUnchanged) {
  kv::Pane& s = kv::source_pane();
  kv::pane_reload(s, 'C', "\\SUB", false);
  kv::pane_set_selected(s, 0, true);
  std::filesystem::remove_all(m.host("SUB"));
  // Unlike `pane_reload`, which leaves a missing directory with an empty pane, this call reports
  // -1 and keeps the old entries, counts and selection.
  EXPECT_EQ(kv::pane_reread_keep(s), -1);
  EXPECT_EQ(s.state, kv::kPaneValid);
  EXPECT_EQ(names(s), (std::vector<std::string>{"INNER.DAT"}));
  uint32_t size = s.entries[0].size;
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(s.selected, 1);
}

TEST_F(PaneReading, BigDirectoryGrowsInSteps) {
  for (int i = 0; i < 130; ++i) m.file("F" + std::to_string(i) + ".DAT", "");
  kv::Pane& s = kv::source_pane();
  kv::pane_reload(s, 'C', "\\", false);
  // The 130 new files join three files and SUB. Two blocks of 64 hold only 128, so a third is
  // needed, giving 192.
  EXPECT_EQ(s.count, 134);
  EXPECT_EQ(s.capacity, 192);
  EXPECT_EQ(s.files + s.dirs, s.count);
}

}  // namespace

#include "panes/listing_dialogs.h"
#include "platform/headless/headless_backend.h"
#include "platform/script.h"

namespace {

// The whole command as a user runs it: the dialog answered from a script, then the panes.
TEST_F(PaneReading, DisplayFilterCommandReloadsOrSortsBothPanes) {
  kv::headless::HeadlessBackend person;
  kv::ui::set_backend(&person);
  kv::GroupFilter g;
  g.matches = [](const char*, const char* ext, int) { return std::strcmp(ext, "TXT") == 0 ? 1 : 0; };
  g.name_text = [](int i) { return "Groupe " + std::to_string(i + 1); };
  g.count = 15;
  kv::set_group_filter(g);
  kv::pane_reload(kv::source_pane(), 'C', "\\", false);
  kv::pane_reload(kv::target_pane(), 'C', "\\SUB", false);

  std::string why;
  // The answers must be loaded before the command opens its dialog. The lower-case dat comes back
  // upper-cased in the filter text.
  ASSERT_EQ(kv::ui::script().parse("dialog DISPMUS\n  set 311 dat\n  press 1\n", why), 0) << why;
  kv::cmd_display_filter();
  EXPECT_STREQ(kv::g_listing_options.filter_text, "*.DAT");
  // The root has no DAT file, so only the directory is left there, while the same filter keeps
  // INNER.DAT in the other pane.
  EXPECT_EQ(names(kv::source_pane()), (std::vector<std::string>{"SUB"}));
  EXPECT_EQ(names(kv::target_pane()), (std::vector<std::string>{"INNER.DAT"}));

  ASSERT_EQ(kv::ui::script().parse("dialog DISPMUS\n  check 512 1\n  press 1\n", why), 0) << why;
  kv::cmd_display_filter();
  EXPECT_TRUE(kv::g_listing_options.group_mode);
  // The DAT pattern no longer counts in group mode: the callback accepts TXT, so both text files
  // return.
  EXPECT_EQ(names(kv::source_pane()), (std::vector<std::string>{"SUB", "A.TXT", "B.TXT"}));

  // Only the order changes: sorted again, not read again.
  m.file("LATE.TXT", "");
  ASSERT_EQ(kv::ui::script().parse("dialog DISPMUS\n  check 316 1\n  check 313 1\n  press 1\n", why), 0) << why;
  kv::cmd_display_filter();
  // LATE.TXT would pass the group filter, so its absence shows that the directory was not read
  // again.
  EXPECT_EQ(names(kv::source_pane()), (std::vector<std::string>{"SUB", "B.TXT", "A.TXT"}));
  kv::toggle_sort_by_extension();
  EXPECT_TRUE(kv::g_listing_options.by_extension);
  // `person` is local to this test, so the backend must stop pointing to it before it is
  // destroyed.
  kv::ui::set_backend(&screen);
}

}  // namespace
