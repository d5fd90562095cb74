// The operation driver end to end: a command of the usual shape walks the selection of a
// real host directory, writes its lines, finishes, waits for Esc and closes.
#include <cstring>

#include "fileops/fileops_commands.h"
#include "fixture.h"
#include "panes/listing_options.h"
#include "shell/main_handler.h"

namespace {

using fotest::fs::create_directories;

// A command that changes nothing: one line per record, as the file commands write them.
constexpr uint16_t kFirst = 4200, kNext = 4201;
// Both steps read these while they run, so a test sets them before the steps start. The object is
// global, and SetUp puts the defaults back so that no test inherits another's choices.
struct Settings {
  bool recurse = true;
  int kind = kv::kWalkSelectedFilter;
  int cancel_at = 0;   // set the cancel flag after this many records
  bool poll = false;   // poll for cancel as a long loop does
} g_set;
int g_handled = 0;

// Builds the whole walk in one step and handles no record itself. The counts can therefore be
// written above the first entry line.
void first_step() {
  kv::report_source_header();
  int r = kv::build_walk(g_set.recurse, g_set.kind, false);
  // A non-zero result does not end the command by itself: it adds a text and a rule, and
  // walk_aborted() below decides whether to go on.
  if (r) {
    kv::report_text(2071);
    kv::report_rule(6);
  }
  if (kv::walk_aborted()) {
    kv::end_abort();
    return;
  }
  kv::report_filter_line();
  kv::report_walk_counts(true);
  kv::report_rule(5);
  kv::rewind_walk();
  kv::schedule_step(kNext);
  // A step with more to do schedules its successor and sets this flag. The cancel test expects
  // run_pending_step() to return true after such a step.
  kv::g_step.keep_stepping = true;
}

// Handles one record per call and then schedules itself again, so a cancel request is noticed
// between two records and never in the middle of one.
void next_step() {
  // take_cancel() picks up a request made with set_cancel(); the polling variant is the one used
  // when Esc comes from the script while steps are running.
  int cancel = g_set.poll ? kv::poll_cancel() : kv::take_cancel();
  if (cancel) {
    kv::end_cancelled();
    return;
  }
  kv::DirEntry e;
  if (!kv::next_walk_record(e)) {
    kv::end_finished();
    return;
  }
  std::string padded, plain;
  // When this returns true it has already written the line for the record, such as the one for a
  // file outside the filter. Otherwise the two names it filled in are used below.
  if (!kv::report_skipped(e, padded, plain, false)) {
    // The mask drops the other flag bits, which would keep a directory record from matching its
    // case.
    switch (e.flags & 0xD0) {
      case kv::kRecordEnter: kv::report_dir_line(plain + " (Dir)"); break;
      case kv::kRecordLeave: kv::report_closing_line(plain + " (Dir)"); break;
      default:
        // Written first as "en cours" and then replaced, so the transcript holds a REPORT and a
        // REPLACE for one entry; written() folds the two into one line.
        kv::report_entry_line(padded + "...en cours");
        kv::report_entry_update(padded + "...Ok");
        break;
    }
  }
  // The count goes up before the comparison, so a cancel_at of 0 never matches. With 2, the flag
  // is set during the second record and the third call ends the command before reading another.
  if (++g_handled == g_set.cancel_at) kv::set_cancel();
  kv::schedule_step(kNext);
  kv::g_step.keep_stepping = true;
}

// Returns 1 with nothing scheduled when the command is refused. On 0 the window is open but no
// step has run yet, which lets a test change the disk or set the cancel flag first.
int start_command() {
  kv::register_step(kFirst, first_step);
  kv::register_step(kNext, next_step);
  g_handled = 0;
  // Drops a request left from earlier, which would otherwise cancel the new command.
  kv::take_cancel();
  // Checked before the window is opened, so a refusal leaves no window behind.
  if (kv::require_selection()) return 1;
  if (kv::open_report_window(3684)) return 1;
  kv::schedule_step(kFirst);
  return 0;
}

class Walk : public fotest::Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    g_set = Settings{};
    saved_ = kv::g_listing_options;
  }
  void TearDown() override {
    // The options are global and one test changes the extension pattern, which would otherwise
    // outlive that test.
    kv::g_listing_options = saved_;
    Machine::TearDown();
  }
  // The report as written: every REPORT line, a REPLACE taking the place of the line before.
  std::vector<std::string> written() {
    std::vector<std::string> v;
    // The transcript is read rather than report_lines(), because the window stores only as many
    // lines as fit.
    std::string t = transcript();
    size_t pos = 0;
    while (pos < t.size()) {
      size_t e = t.find('\n', pos);
      std::string l = t.substr(pos, e - pos);
      // Without a final newline, e is npos: substr() above then stops at the end of the text, and
      // setting pos to the size ends the loop.
      pos = e == std::string::npos ? t.size() : e + 1;
      if (l.rfind("REPORT ", 0) == 0) v.push_back(l.substr(7));
      else if (l.rfind("REPLACE ", 0) == 0 && !v.empty()) v.back() = l.substr(8);
    }
    return v;
  }
  // A file's line after "...Ok": the name padded with '.' to 12 characters.
  static std::string ok(std::string name) {
    // For example "C.TXT" grows to 12 characters with seven dots, and the result is
    // "C.TXT..........Ok".
    name.resize(12, '.');
    return name + "...Ok";
  }
  bool has(const std::vector<std::string>& v, const std::string& line) {
    return std::find(v.begin(), v.end(), line) != v.end();
  }
  void tree() {
    file("WORK/A.TXT", 10);
    file("WORK/Z.TXT", 3);
    file("WORK/SUB/C.TXT", 5);
    file("WORK/SUB/DEEP/D.TXT", 7);
    // The pane is read only after the files exist, because select() looks the names up in the
    // pane. Z.TXT stays unselected on purpose.
    panes("\\WORK");
    select("A", "TXT");
    select("SUB");
  }
  kv::ListingOptions saved_;
};

TEST_F(Walk, SelectionWithItsSubtreeRunsToTheEndAndWaitsForEsc) {
  tree();
  ASSERT_EQ(start_command(), 0);
  EXPECT_TRUE(kv::work_window_open());
  EXPECT_EQ(kv::g_app.work_kind, 3684);
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.title()), "Kestrelvane - Vérification");
  run_steps();
  // Waiting for Esc: still pending, but the idle turn reports no work.
  EXPECT_TRUE(kv::g_step.pending);
  EXPECT_EQ(kv::g_step.code, kv::kStepWaitClose);
  EXPECT_FALSE(kv::run_pending_step());

  std::vector<std::string> w = written();
  // SUB and A.TXT are the selected entries; DEEP, C.TXT and D.TXT are found below SUB.
  const std::vector<std::string> expected_tail = {
      "0 0 Fichiers valides dans l'arborescence : *.*",
      "0 4 ",
      "    1 répertoire(s) sélectionnés(s)",
      "    1 fichier(s) sélectionné(s)",
      "    1 répertoire(s) dans sous-répertoire(s)",
      "    2 fichier(s) dans sous-répertoire(s)",
  };
  // Seven opening lines (filter, style 4 line, four counts, rule), six for SUB and its contents,
  // one for A.TXT, then a rule and the closing line.
  ASSERT_EQ(w.size(), 16u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(w[i], expected_tail[i]);
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(w[i], "0 0 " + expected_tail[i]);
  EXPECT_EQ(w[6], "0 5 ");
  // The subtree, depth-first, with the indents of the tree.
  std::vector<std::string> sub = {"0 2 SUB (Dir)", "2 2 " + ok("C.TXT"), "2 2 DEEP (Dir)",
                                  "4 2 " + ok("D.TXT"), "4 3 DEEP (Dir)", "2 3 SUB (Dir)"};
  // Searched for, since the order of A.TXT and SUB is left open. A closing line has the indent of
  // the directory's contents: SUB opens at 0 and closes at 2.
  auto it = std::find(w.begin(), w.end(), sub[0]);
  ASSERT_NE(it, w.end());
  for (size_t i = 0; i < sub.size(); ++i) EXPECT_EQ(*(it + long(i)), sub[i]);
  EXPECT_TRUE(has(w, "0 2 " + ok("A.TXT")));
  EXPECT_FALSE(has(w, "0 2 " + ok("Z.TXT")));  // not selected
  EXPECT_EQ(w[w.size() - 2], "0 5 ");
  EXPECT_EQ(w.back(), "0 0 Cliquez sur 'Annuler' ou appuyez sur <Esc>");
  EXPECT_NE(transcript().find("HEADER 1 C:\\WORK"), std::string::npos);

  // Esc as the user presses it closes the window and gives the main view back.
  script("key Esc\n");
  screen.run_loop();
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_FALSE(kv::g_step.pending);
  EXPECT_EQ(kv::g_app.work_kind, 0);
  EXPECT_EQ(kv::walk_count(), 0u);
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.title()), "Kestrelvane pour Windows - Version 2.00");
}

TEST_F(Walk, CancelDuringTheStepsEndsWithTheCancelLine) {
  tree();
  struct Case {
    const char* what;
    bool scripted_key;
  } cases[] = {{"cancel flag set by the program", false}, {"Esc pressed while a step polls", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g_set.poll = k.scripted_key;
    // Exactly one way of cancelling is active in each case.
    g_set.cancel_at = k.scripted_key ? 0 : 2;
    ASSERT_EQ(start_command(), 0);
    ASSERT_TRUE(kv::run_pending_step());  // the walk is built
    // One record is handled here, so at most one more can follow before either kind of cancel is
    // seen.
    ASSERT_TRUE(kv::run_pending_step());  // one record
    if (k.scripted_key) script("key Esc\n");
    run_steps();
    std::vector<std::string> w = written();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 2], "0 5 ");
    EXPECT_EQ(w.back(), "0 0 Fonction annulée  Cliquez sur 'Annuler' ou appuyez sur <Esc>");
    EXPECT_LE(g_handled, 2);
    EXPECT_EQ(kv::g_step.code, kv::kStepWaitClose);
    // Closes the waiting window, because the next case could not open its own while this one
    // exists.
    kv::set_cancel();
    run_steps();
    EXPECT_FALSE(kv::work_window_open());
  }
}

TEST_F(Walk, CancelWhileTheListIsBuiltClosesTheWindow) {
  tree();
  ASSERT_EQ(start_command(), 0);
  // Set after start_command(), which clears the flag, and before the first step. The build itself
  // is interrupted, and the window closes without waiting for Esc.
  kv::set_cancel();
  run_steps();
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_FALSE(kv::g_step.pending);
  EXPECT_TRUE(kv::walk_aborted());
}

TEST_F(Walk, SelectedEntryDeletedBehindTheProgramsBack) {
  tree();
  fotest::fs::remove(c("WORK/A.TXT"));
  file("WORK/NEW.TXT", 1);  // appears in the pane, not selected
  // Still accepted, because the selection is checked in the pane as last read. The loss shows only
  // when the first step builds the walk, which also refreshes the pane.
  ASSERT_EQ(start_command(), 0);
  run_steps();
  EXPECT_EQ(message(), "ERREUR : Il n'y a plus d'entrée sélectionnée");
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_LT(kv::pane_find_entry(kv::source_pane(), "A", "TXT"), 0);
  EXPECT_GE(kv::pane_find_entry(kv::source_pane(), "NEW", "TXT"), 0);
}

TEST_F(Walk, PaneDirectoryGoneRefusesWith2005) {
  tree();
  fotest::fs::remove_all(c("WORK"));
  ASSERT_EQ(start_command(), 0);
  run_steps();
  EXPECT_EQ(message(), "ERREUR : Répertoire non trouvé");
  EXPECT_FALSE(kv::work_window_open());
}

TEST_F(Walk, PathOverTheLimitIsSkippedAndTheWalkGoesOnOrStops) {
  // C:\WORK\LONG then levels of 8 characters: the twelfth ends at 120, the thirteenth at 129.
  std::string rel = "WORK/LONG";
  for (int i = 1; i <= 13; ++i) {
    char n[12];
    std::snprintf(n, sizeof n, "/LEVEL%03d", i);
    rel += n;
  }
  file(rel + "/INSIDE.TXT", 1);
  file("WORK/ZZZ.TXT", 1);
  struct Case {
    const char* answer;
    bool goes_on;
  } cases[] = {{"1", true}, {"2", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer);
    panes("\\WORK");
    select("LONG");
    select("ZZZ", "TXT");
    script(std::string("dialog REQ01\n  press ") + k.answer + "\n");
    ASSERT_EQ(start_command(), 0);
    run_steps();
    std::vector<std::string> w = written();
    if (k.goes_on) {
      // Each level adds 2 to the indent: LONG is at 0, LEVEL001 at 2, and so LEVEL013 at 26. The
      // skipped directory gets this one line and no closing line.
      EXPECT_TRUE(has(w, "26 2 LEVEL013 (Dir)...Chemin trop long"));
      EXPECT_TRUE(has(w, "24 2 LEVEL012 (Dir)"));
      EXPECT_TRUE(has(w, "26 3 LEVEL012 (Dir)"));
      for (const std::string& l : w) EXPECT_EQ(l.find("INSIDE"), std::string::npos) << l;
      EXPECT_TRUE(has(w, "0 2 " + ok("ZZZ.TXT")));
      EXPECT_EQ(w.back(), "0 0 Cliquez sur 'Annuler' ou appuyez sur <Esc>");
      kv::set_cancel();
      run_steps();
    }
    EXPECT_FALSE(kv::work_window_open());
    std::string t = transcript();
    EXPECT_NE(t.find("Erreur dans l'arborescence"), std::string::npos);
    kv::ui::transcript_open(dir / "transcript.txt");
  }
}

TEST_F(Walk, DirectoryWithoutRecursionIsNotProcessed) {
  tree();
  g_set.recurse = false;
  ASSERT_EQ(start_command(), 0);
  run_steps();
  std::vector<std::string> w = written();
  // The directory still yields a record and counts as selected, but nothing below it is read.
  EXPECT_TRUE(has(w, "0 2 SUB (Dir)...Les répertoires n'ont pas été traités dans ce mode"));
  for (const std::string& l : w) EXPECT_EQ(l.find("C.TXT"), std::string::npos) << l;
  EXPECT_EQ(kv::walk_counters().selected_dirs, 1u);
  EXPECT_EQ(kv::walk_counters().subtree_files, 0u);
}

TEST_F(Walk, FilteredFileInsideASelectedDirectoryIsSkippedWithItsLine) {
  tree();
  file("WORK/SUB/X.DAT", 4);
  // Changed after tree() has read the pane, so the selection stands. X.DAT still gets a record and
  // a line saying why it was left out.
  std::strcpy(kv::g_listing_options.ext_pattern, "TXT");
  kv::rebuild_filter_text(kv::g_listing_options);
  ASSERT_EQ(start_command(), 0);
  run_steps();
  std::vector<std::string> w = written();
  EXPECT_TRUE(has(w, "2 2 X.DAT..........Non traité (Ne correspond pas au filtre)"));
  EXPECT_TRUE(has(w, "0 0 Fichiers valides dans l'arborescence : *.TXT"));
  EXPECT_TRUE(has(w, "2 2 " + ok("C.TXT")));
}

TEST_F(Walk, ReadingBackKeepsPathDepthAndPaneIndex) {
  tree();
  ASSERT_EQ(kv::build_walk(true, kv::kWalkSelected, false), 0);
  ASSERT_FALSE(kv::walk_aborted());
  kv::rewind_walk();
  kv::DirEntry e;
  std::vector<std::string> seen;
  while (kv::next_walk_record(e)) {
    std::string padded, plain;
    kv::record_names(e, padded, plain);
    seen.push_back(plain + "|" + kv::walk_path() + "|" + std::to_string(kv::walk_depth()) + "|" +
                   std::to_string(kv::walk_pane_index() >= 0));
  }
  // An entering record already has the directory in its path and depth; a leaving record is back
  // at the parent. Only SUB comes from the pane, so only its two records have a pane index.
  std::vector<std::string> sub = {"SUB|SUB|1|1", "C.TXT|SUB|1|0", "DEEP|SUB\\DEEP|2|0",
                                  "D.TXT|SUB\\DEEP|2|0", "DEEP|SUB|1|0", "SUB||0|1"};
  auto it = std::find(seen.begin(), seen.end(), sub[0]);
  ASSERT_NE(it, seen.end());
  for (size_t i = 0; i < sub.size(); ++i) EXPECT_EQ(*(it + long(i)), sub[i]);
  // Walk kind 4: every directory of the pane, files left out, nothing selected needed.
  kv::pane_clear_selection(kv::source_pane());
  ASSERT_EQ(kv::build_walk(true, kv::kWalkSourceDirs, false), 0);
  for (const kv::DirEntry& r : kv::walk_list().records) EXPECT_TRUE(kv::entry_is_dir(r)) << r.name;
  // SUB and DEEP each give an entering and a leaving record.
  EXPECT_EQ(kv::walk_count(), 4u);
}

TEST_F(Walk, CountsPassSixtyFiveThousandAndShowTheirLastFiveDigits) {
  EXPECT_EQ(kv::count_text(7), "    7");
  EXPECT_EQ(kv::count_text(123456), "23456");
  folder("WORK/MANY");
  for (int i = 0; i < 65540; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "F%07d", i);
    // The temporary stream closes at the end of the statement, so the files are not all held open
    // together.
    std::ofstream(c("WORK/MANY/") + n);
  }
  panes("\\WORK");
  select("MANY");
  ASSERT_EQ(kv::build_walk(true, kv::kWalkSelected, false), 0);
  EXPECT_EQ(kv::walk_counters().subtree_files, 65540u);
  // The 65540 files plus the entering and leaving records of MANY, a total that would not fit in
  // 16 bits.
  EXPECT_EQ(kv::walk_count(), 65542u);
  kv::rewind_walk();
  kv::DirEntry e;
  size_t n = 0;
  while (kv::next_walk_record(e)) ++n;
  EXPECT_EQ(n, 65542u);
  EXPECT_EQ(kv::walk_depth(), 0);
}

TEST_F(Walk, TargetAndDistinctPathChecks) {
  panes("\\WORK", "\\OUT");
  EXPECT_EQ(kv::require_target_path(), 0);
  EXPECT_EQ(kv::require_distinct_paths(), 0);
  kv::pane_reload(kv::target_pane(), 'C', "\\WORK", false);
  EXPECT_NE(kv::require_distinct_paths(), 0);
  EXPECT_EQ(message(), "ERREUR : Répertoire source = répertoire cible");
  kv::pane_clear(kv::target_pane());
  EXPECT_NE(kv::require_target_path(), 0);
  EXPECT_EQ(message(), "ERREUR : Répertoire cible non défini");
}

class WalkTwoLetters : public Walk {
  // Drive E has as its root the same host directory that C: shows as \WORK.
  void extra_drives() override { add_drive_line("E=dir:c/WORK"); }
};

TEST_F(WalkTwoLetters, SameDirectoryUnderAnotherLetterIsTheSamePath) {
  panes("\\WORK", "\\OUT");
  kv::pane_reload(kv::target_pane(), 'E', "\\", false);
  ASSERT_EQ(kv::target_pane().state, kv::kPaneValid);
  EXPECT_NE(kv::require_distinct_paths(), 0);
  EXPECT_EQ(message(), "ERREUR : Répertoire source = répertoire cible");
}

TEST_F(Walk, DirectoriesNoteOnlyWhenDirectoriesWereSelected) {
  tree();
  ASSERT_EQ(kv::open_report_window(3681), 0);
  ASSERT_EQ(kv::build_walk(false, kv::kWalkSelected, false), 0);
  kv::report_directories_note(2128);
  std::vector<std::string> l = lines();
  // A rule followed by the four text lines of the note.
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "0 6 ");
  EXPECT_EQ(l[1], "0 0 NOTE : Vous avez sélectionné un ou plusieurs répertoires,");
  EXPECT_EQ(l[4], "0 0       sont donc ignorés.");
  kv::close_report_window();
  kv::pane_clear_selection(kv::source_pane());
  select("A", "TXT");
  ASSERT_EQ(kv::open_report_window(3681), 0);
  ASSERT_EQ(kv::build_walk(false, kv::kWalkSelected, false), 0);
  kv::report_directories_note(2128);
  EXPECT_TRUE(lines().empty());
}

TEST_F(Walk, SingleEntryModeWhenNothingIsSelectedAndTheCursorStandsOnAnEntry) {
  tree();
  kv::Pane& p = kv::source_pane();
  p.top = 0;
  p.cursor_row = 0;
  EXPECT_FALSE(kv::single_entry_mode(false));  // a selection exists
  // With true, the existing selection does not matter.
  EXPECT_TRUE(kv::single_entry_mode(true));
  kv::pane_clear_selection(p);
  EXPECT_TRUE(kv::single_entry_mode(false));
  p.cursor_row = -1;
  EXPECT_FALSE(kv::single_entry_mode(false));
}

TEST_F(Walk, CursorEntryIsReadAgainFromTheDisk) {
  tree();
  kv::Pane& p = kv::source_pane();
  auto put_cursor = [&](const char* name, const char* ext) {
    // With top at 0, the cursor row equals the index of the entry.
    p.top = 0;
    p.cursor_row = kv::pane_find_entry(p, name, ext);
  };
  kv::CursorEntry ce;
  put_cursor("SUB", "");
  EXPECT_EQ(kv::prepare_cursor_entry(ce), 2019);
  put_cursor("A", "TXT");
  // The pane still holds the old size of 10; both the fresh entry and the pane's own must become
  // 99, with the selection kept.
  file("WORK/A.TXT", 99);
  ASSERT_EQ(kv::prepare_cursor_entry(ce), 0);
  EXPECT_EQ(ce.full_path, "C:\\WORK\\A.TXT");
  // The length of "C:\WORK", without the separator that follows it.
  EXPECT_EQ(ce.dir_length, 7);
  EXPECT_EQ(ce.file_name, "A.TXT");
  EXPECT_EQ(uint32_t{ce.fresh.size}, 99u);
  EXPECT_EQ(uint32_t{p.entries[size_t(ce.pane_index)].size}, 99u);
  EXPECT_TRUE(p.entries[size_t(ce.pane_index)].flags & kv::kFlagSelected);
  fotest::fs::remove(c("WORK/A.TXT"));
  EXPECT_EQ(kv::prepare_cursor_entry(ce), 2046);
  // The pane still lists a file while the disk now has a directory of that name, which gives a
  // different code from a cursor standing on a listed directory.
  folder("WORK/A.TXT");
  EXPECT_EQ(kv::prepare_cursor_entry(ce), 2034);
}

}  // namespace
