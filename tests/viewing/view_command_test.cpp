// The view and the analysis run as a user runs them: the dialog answered, the steps run,
// the view read back; the files read are left as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../fileops/fixture.h"
#include "fileops/view_window.h"
#include "viewing/file_analysis.h"
#include "shell/main_handler.h"

namespace {

class ViewCmd : public fotest::Machine {
 protected:
  void command(int id, const std::string& answers, bool cursor = false) {
    script(answers);
    kv::dispatch_command(id, cursor);
    run_steps();
  }
  std::vector<std::string> view() {
    std::vector<std::string> v;
    kv::view_read_lines(0, kv::view_line_count(), v);
    for (auto& s : v) s = kv::cp::ansi_to_utf8(s);
    return v;
  }
  void put(const std::string& rel, const std::string& data) {
    fotest::fs::create_directories(fotest::fs::path(c(rel)).parent_path());
    kvtest::write_file(c(rel), data);
  }
  bool enabled(int id) {
    const kv::ui::MenuItem* m = screen.menu_item(id);
    return m && !m->grayed;
  }
};

TEST_F(ViewCmd, SelectionViewsOneFileAfterTheOtherWithTheNextFileCommand) {
  put("WORK/A.TXT", "one\ttwo\r\nthree\r\n");
  put("WORK/SUB/B.BIN", std::string("\x01\x02" "AB", 4));
  panes("\\WORK");
  select("A", "TXT");
  select("SUB");
  command(9102, "dialog SHOW\n  check 103 1\n  scroll 112 4\n  press 1\n");
  // The walk lists the directory's files first, as the pane lists them.
  EXPECT_EQ(view(), (std::vector<std::string>{"C:\\WORK\\SUB\\B.BIN", "", "        1: " "\x01\x02" "AB"}));
  EXPECT_EQ(kv::work_window_title(), 3688);
  EXPECT_TRUE(enabled(9046));
  EXPECT_TRUE(enabled(9049));
  EXPECT_FALSE(enabled(9031));   // the lines name no files
  kv::dispatch_command(9046);
  run_steps();
  EXPECT_EQ(view(), (std::vector<std::string>{"C:\\WORK\\A.TXT", "", "        1: one two", "        2: three"}));
  kv::dispatch_command(9046);
  run_steps();
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ(kvtest::read_file(c("WORK/A.TXT")), "one\ttwo\r\nthree\r\n");
}

TEST_F(ViewCmd, CursorFileAsDumpAndCancel) {
  put("WORK/D.BIN", "0123456789ABCDEFGHIJ");
  panes("\\WORK");
  kv::Pane& p = kv::source_pane();
  p.cursor_row = kv::pane_find_entry(p, "D", "BIN") - p.top;
  command(9102, "dialog SHOW\n  check 110 1\n  press 120\n", true);
  EXPECT_EQ(kv::work_window_title(), 3689);
  EXPECT_EQ(view(), (std::vector<std::string>{
                        "C:\\WORK\\D.BIN", "",
                        "0000000: 3031 3233 3435 3637 3839 4142 4344 4546  0123456789ABCDEF",
                        "0000010: 4748 494A" + std::string(6 * 5, ' ') + "  GHIJ" + std::string(12, ' ')}));
  EXPECT_FALSE(enabled(9046));
  const std::string t = transcript();
  EXPECT_NE(t.find("Afficher le fichier : D.BIN"), std::string::npos) << t;
  kv::dispatch_command(9027);
  run_steps();
  EXPECT_FALSE(kv::work_window_open());
  // "Annuler" in the dialog: no window stays.
  command(9102, "dialog SHOW\n  press 2\n", true);
  EXPECT_FALSE(kv::work_window_open());
}

// A long file shows its first screen at once; the rest follows step by step while the user
// scrolls, and the finished view is the file formatted whole. Cancel mid-way ends the view.
TEST_F(ViewCmd, LongFileShowsItsFirstScreenBeforeTheRestAndKeepsTheTopLine) {
  std::string data;
  for (int i = 0; i < 40000; ++i) data += "line " + std::to_string(i) + "\tend\n";
  put("WORK/L.TXT", data);
  panes("\\WORK");
  kv::Pane& p = kv::source_pane();
  p.cursor_row = kv::pane_find_entry(p, "L", "TXT") - p.top;
  script("dialog SHOW\n  press 1\n");
  kv::dispatch_command(9102, true);
  // The steps up to the file's first lines.
  while (kv::view_line_count() == 0 && kv::run_pending_step()) {
  }
  ASSERT_TRUE(kv::work_window_open());
  const uint32_t first = kv::view_line_count();
  EXPECT_GE(first, 100u);
  EXPECT_LT(first, 40002u);
  EXPECT_FALSE(enabled(9049));   // the commands wait for the whole list
  std::vector<std::string> head;
  kv::view_read_lines(0, 3, head);
  EXPECT_EQ(head[2], "line 0  end");
  kv::view_vscroll(kv::ui::ScrollAction::Track, 50);
  const uint32_t top = kv::view_top_line();
  EXPECT_GT(top, 0u);
  run_steps();
  EXPECT_EQ(kv::view_line_count(), 40002u);
  EXPECT_EQ(kv::view_top_line(), top);
  EXPECT_TRUE(enabled(9049));
  const std::vector<std::string> v = view();
  EXPECT_EQ(v[40001], "line 39999      end");
  EXPECT_EQ(kvtest::read_file(c("WORK/L.TXT")), data);
  kv::dispatch_command(9027);
  run_steps();

  // Cancel while the rest is being made: the window closes, nothing is left running.
  script("dialog SHOW\n  press 1\n");
  kv::dispatch_command(9102, true);
  while (kv::view_line_count() == 0 && kv::run_pending_step()) {
  }
  ASSERT_LT(kv::view_line_count(), 40002u);
  kv::dispatch_command(9027);
  run_steps();
  EXPECT_FALSE(kv::work_window_open());
}

TEST_F(ViewCmd, AnalysisGoesOnAfterAFileThatCannotBeOpened) {
  put("WORK/A.TXT", "ab\r\n");
  put("WORK/B.TXT", "x");
  panes("\\WORK");
  select("A", "TXT");
  select("B", "TXT");
  ASSERT_EQ(chmod(c("WORK/A.TXT").c_str(), 0), 0);
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  command(9104, "dialog UNTERS\n  press 1\n");
  const auto v = view();
  ASSERT_GE(v.size(), 6u);
  EXPECT_EQ(v[0], "C:\\WORK\\A.TXT");
  EXPECT_EQ(v[3], "C:\\WORK\\B.TXT");
  EXPECT_EQ(v[5], "Largeur maximale d'une ligne : 1 caractères");
  EXPECT_NE(transcript().find("ERREUR : Impossible d'ouvrir le fichier en lecture"), std::string::npos);
  EXPECT_EQ(kv::work_window_title(), 3690);
  EXPECT_TRUE(enabled(9049));
  chmod(c("WORK/A.TXT").c_str(), 0644);
}

// The analysis shows each file's path as soon as it starts on it and its measures once the
// file has been read, with the results of a whole-file analysis; a file shorter than its entry
// promised ends with the read message and the next file follows.
TEST_F(ViewCmd, AnalysisShowsItsLinesAsItGoesAndAShortFileEndsWithItsMessage) {
  std::string big;
  for (int i = 0; big.size() < 300000; ++i) big += "line " + std::to_string(i) + (i % 7 ? "\tx\n" : "\r\n\f");
  put("WORK/BIG.TXT", big);
  put("WORK/CUT.TXT", std::string(10000, 'c'));
  put("WORK/Z.TXT", "ab\r\n");
  panes("\\WORK");
  for (const char* n : {"BIG", "CUT", "Z"}) select(n, "TXT");
  script("dialog UNTERS\n  press 1\n");
  kv::dispatch_command(9104);
  while (kv::view_line_count() == 0 && kv::run_pending_step()) {
  }
  ASSERT_TRUE(kv::work_window_open());
  EXPECT_EQ(view(), (std::vector<std::string>{"C:\\WORK\\BIG.TXT", ""}));
  EXPECT_FALSE(enabled(9049));
  // The walk promised 10000 bytes; another program cuts the file to 5000 meanwhile.
  fotest::fs::resize_file(c("WORK/CUT.TXT"), 5000);
  run_steps();

  auto report = [](const std::string& data) {
    kv::FileAnalysis a;
    a.add(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    a.finish();
    std::vector<std::string> lines = a.report();
    for (auto& l : lines) l = kv::cp::ansi_to_utf8(l);
    return lines;
  };
  std::vector<std::string> want{"C:\\WORK\\BIG.TXT", ""};
  for (const auto& l : report(big)) want.push_back(l);
  for (const auto& l : {"C:\\WORK\\CUT.TXT", "", "", "C:\\WORK\\Z.TXT", ""}) want.push_back(l);
  for (const auto& l : report("ab\r\n")) want.push_back(l);
  EXPECT_EQ(view(), want);
  EXPECT_NE(transcript().find("ERREUR : Impossible de lire le contenu du fichier"), std::string::npos);
  EXPECT_TRUE(enabled(9049));
  EXPECT_EQ(kvtest::read_file(c("WORK/BIG.TXT")), big);
}

}  // namespace
