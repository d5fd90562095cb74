// Search, replace and text zones run as a user runs them: the dialogs answered, the steps
// run to the end, the view read back; replaced files checked with cmp.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <string>
#include <vector>

#include "../fileops/fixture.h"
#include "fileops/view_window.h"
#include "platform/dialog_state.h"
#include "search/search_dialogs.h"
#include "shell/main_handler.h"
#include "support/sparse_files.h"

namespace {

// Runs search (9101), replace (9100) and text zones (9103) on files whose contents lie at chosen
// offsets, many of them next to a block edge or the 4 GiB mark. command() scripts the answers,
// dispatches and runs the steps to the end; the window stays open, so the test can read the
// offsets from the view and cancel afterwards. The test of the dialog rows goes another way and
// calls the dialog procedures directly on a host, without any command.
class SearchCmd : public fotest::Machine {
 protected:
  // With cursor set, the command is started for the file under the cursor, and the tests place the
  // cursor row instead of selecting files.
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
  // Item 544 takes the text. Item 546 turns on manual selection, in which a FOUNDS dialog asks
  // about a find.
  static std::string search(const std::string& text, bool manual = false) {
    return "dialog SEARCH\n  set 544 " + text + "\n" + (manual ? "  check 546 1\n" : "") + "  press 1\n";
  }
};

TEST_F(SearchCmd, ListsTheFindsOfEveryFileAndChangesNothing) {
  std::string a = "hello Hello HELLO";
  // The first part has 17 bytes, so the last find is at 17 + 6000 = 6017, shown as $00001781. The
  // finds at 0, 6 and 12 differ in case, which the search ignores here.
  a += std::string(6000, '-') + "hel" + "lo";   // the last one past the first 5120 bytes
  put("WORK/A.TXT", a);
  put("WORK/SUB/B.BIN", std::string(100, 'x'));
  put("WORK/SUB/C.BIN", "xhellox");
  // Times two days back: a read on a file system that keeps access times would move it.
  const timespec old[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 3 * 86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, c("WORK/A.TXT").c_str(), old, 0), 0);
  struct stat before{};
  ASSERT_EQ(stat(c("WORK/A.TXT").c_str(), &before), 0);
  panes("\\WORK");
  select("A", "TXT");
  select("SUB");
  command(9101, search("hello"));
  // In the order of the walk: the directory first, as the pane lists it.
  EXPECT_EQ(view(), (std::vector<std::string>{"SUB\\B.BIN", "", "Masque de recherche introuvable dans ce fichier", "",
                                              "SUB\\C.BIN", "", "$00000001", "", "A.TXT", "", "$00000000",
                                              "$00000006", "$0000000C", "$00001781"}));
  EXPECT_TRUE(kv::view_commands_enabled());
  struct stat after{};
  ASSERT_EQ(stat(c("WORK/A.TXT").c_str(), &after), 0);
  // The search must leave both times as they were set, and the contents too.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  EXPECT_EQ(kvtest::read_file(c("WORK/A.TXT")), a);
  kv::set_cancel();
  run_steps();
  EXPECT_FALSE(kv::work_window_open());
}

// Finds past 4 GiB keep their whole offset; the file is read to its end.
TEST_F(SearchCmd, AFileOfMoreThanFourGigabytesIsSearchedToItsEnd) {
  // The file ends 4096 bytes past 4 GiB. The second text starts 4 bytes before that mark and runs
  // across it, and the third, at size - 8, is shown with nine digits as $100000FF8.
  const uint64_t size = 0x100000000ull + 4096;
  KV_MAKE_SPARSE_OR_SKIP(c("WORK/HUGE.BIN"), size,
                         std::vector<kvtest::SparsePiece>{{5, "kestrel"}, {0xFFFFFFFCull, "kestrel"}, {size - 8, "kestrel"}});
  panes("\\WORK");
  select("HUGE", "BIN");
  command(9101, search("kestrel"));
  EXPECT_EQ(view(), (std::vector<std::string>{"HUGE.BIN", "", "$00000005", "$FFFFFFFC", "$100000FF8"}));
  kv::set_cancel();
  run_steps();
}

TEST_F(SearchCmd, ManualSelectionAndTheNextFileButton) {
  put("WORK/A.TXT", "abc abc abc");
  put("WORK/B.TXT", "abc");
  panes("\\WORK");
  select("A", "TXT");
  select("B", "TXT");
  // Button 393 accepts the find at 0. Button 394, at the find at 4, leaves A.TXT, so nobody is
  // asked about the one at 8. Button 408 then declines the find in B.TXT, which is listed with
  // "(Non)".
  command(9101, search("abc", true) + "dialog FOUNDS\n  press 393\ndialog FOUNDS\n  press 394\n" +
                    "dialog FOUNDS\n  press 408\n");
  EXPECT_EQ(view(), (std::vector<std::string>{"A.TXT", "", "$00000000  *** Ok ***", "",
                                              "REMARQUE  : Le traitement de ce fichier a été préalablement interrompu ",
                                              "", "", "B.TXT", "", "$00000000 (Non)"}));
  const std::string t = transcript();
  // The find at which the file was left has no line in the view, so the dialog's text is looked up
  // in the transcript.
  EXPECT_NE(t.find("Chaîne trouvée dans A.TXT à l'offset $4"), std::string::npos) << t;
}

TEST_F(SearchCmd, ReplaceWritesTheConfirmedFindsOnly) {
  if (!kvtest::require_tool("cmp")) return;
  std::string data(9000, '.');
  // The third byte is the digit of at % 7, giving AB3D, AB1D and AB2D, so the joker has to match
  // different bytes. The find at 5118 has two bytes on each side of offset 5120.
  for (size_t at : {10u, 5118u, 8990u}) data.replace(at, 4, "AB" + std::string(1, char('0' + at % 7)) + "D");
  put("WORK/F.BIN", data);
  kvtest::write_file(dir / "before.bin", data);
  panes("\\WORK");
  select("F", "BIN");
  // Under the "?" of XY?Z the byte of the file is kept. The three answers are yes, no and yes, so
  // the find at 5118 ($13FE) stays as it is.
  command(9100, "dialog REPLACE\n  set 529 AB?D\n  set 530 XY?Z\n  press 1\n"
                "dialog FOUNDR\n  press 393\ndialog FOUNDR\n  press 408\ndialog FOUNDR\n  press 393\n");
  EXPECT_EQ(view(), (std::vector<std::string>{"F.BIN", "", "$0000000A traité", "$000013FE non traité",
                                              "$0000231E traité"}));
  std::string out;
  // cmp ends with a nonzero code when files differ, as they should here, so its output is compared
  // and not its result.
  kvtest::run("cmp -l '" + (dir / "before.bin") + "' '" + c("WORK/F.BIN") + "'", &out);
  // cmp counts from 1 and prints octal bytes: A B D -> X Y Z at 10 and 8990, the third kept.
  EXPECT_EQ(out, "  11 101 130\n  12 102 131\n  14 104 132\n8991 101 130\n8992 102 131\n8994 104 132\n");
}

// A replacement with a fixed byte where the search has a joker, and a search made of jokers alone,
// are both refused before a window opens or the file is touched.
TEST_F(SearchCmd, InvalidPatternsDoNotStart) {
  put("WORK/F.BIN", "ABCD");
  panes("\\WORK");
  select("F", "BIN");
  command(9100, "dialog REPLACE\n  set 529 AB?D\n  set 530 XYCZ\n  press 1\n");
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ(message(), "ERREUR : La chaîne de recherche et/ou remplacement est incorrecte");
  command(9101, search("???"));
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ(message(), "ERREUR : Chaîne non définie ; chaîne non valide");
  EXPECT_EQ(kvtest::read_file(c("WORK/F.BIN")), "ABCD");
}

// The rows under the fields follow what is typed and the options.
TEST_F(SearchCmd, DialogRowsFollowTheTypedText) {
  kv::SearchPattern sp;
  bool manual = false;
  // The procedure works on sp and manual by reference, so the pattern can be inspected while the
  // dialog is still in use.
  auto search = kv::search_dialog_proc("", sp, manual);
  kv::ui::DataDialogHost s(*kv::ui::find_dialog("SEARCH"));
  search->init(s);
  EXPECT_EQ(kv::cp::ansi_to_utf8(s.get_text(550)), "Aucune chaîne n'a été encore saisie");
  s.set_text(544, "a.41?");
  // The test sends the notification itself after setting a field; the rows are worked out in
  // response to it.
  search->command(s, 544, kv::ui::kNotifyChanged);
  EXPECT_EQ(s.get_text(549), "Longueur = 3");
  EXPECT_EQ(s.get_text(550), "6141??");
  // The other case of each letter: "a" also matches 41. The byte given in hex is taken exactly and
  // has no second value, and neither has the joker.
  EXPECT_EQ(s.get_text(551), "41    ");
  s.set_check(545, false);
  search->command(s, 545, kv::ui::kNotifyClicked);
  // With item 545 off, case counts and the row of second values is blank.
  EXPECT_EQ(s.get_text(551), "      ");
  s.set_text(544, "???");
  search->command(s, 544, kv::ui::kNotifyChanged);
  EXPECT_EQ(s.get_text(549), "");
  EXPECT_EQ(s.get_text(550), "Joker seulement - Traitement inutile");
  // A text of jokers alone also empties the pattern, so nothing of the earlier text is left in it.
  EXPECT_TRUE(sp.empty());

  kv::ReplacePattern rp;
  auto replace = kv::replace_dialog_proc("", rp);
  kv::ui::DataDialogHost r(*kv::ui::find_dialog("REPLACE"));
  replace->init(r);
  // One row of input and the four texts expected for it. In the replacement row "**" marks a fixed
  // byte that stands under a joker, and two blanks mark a byte that is kept.
  struct Case {
    const char *search, *replace, *l1, *row1, *row2, *l2;
  } cases[] = {
      {"AB?D", "XYCZ", "Longueur = 4", "4142??44", "5859**5A", "Longueur = 4"},
      {"AB?D", "XY?Z", "Longueur = 4", "4142??44", "5859  5A", "Longueur = 4"},
      {"ABC", "ABC", "Longueur = 3", "414243", "Les chaînes de recherche et remplacement sont absolument identiques",
       "Longueur = 3"},
      {"ABC", "ABCD", "Longueur = 3", "414243", "Chaînes de recherche et remplacement de longueurs différentes",
       "Longueur = 4"},
      {".G1", "?", "", "L'entrée ne correspond pas au masque autorisé", "Joker seulement - Traitement inutile", ""},
  };
  // One dialog serves all the cases in turn, so the rows must also lose what the case before had
  // put there. They are read after both fields have been reported, since the replacement row
  // depends on the search text too.
  for (const Case& c : cases) {
    r.set_text(529, c.search);
    replace->command(r, 529, kv::ui::kNotifyChanged);
    r.set_text(530, c.replace);
    replace->command(r, 530, kv::ui::kNotifyChanged);
    EXPECT_EQ(r.get_text(533), c.l1) << c.search << " " << c.replace;
    EXPECT_EQ(kv::cp::ansi_to_utf8(r.get_text(534)), c.row1) << c.search << " " << c.replace;
    EXPECT_EQ(kv::cp::ansi_to_utf8(r.get_text(535)), c.row2) << c.search << " " << c.replace;
    EXPECT_EQ(r.get_text(536), c.l2) << c.search << " " << c.replace;
  }
}

TEST_F(SearchCmd, TextZonesOfTheCursorFile) {
  std::string data(2000, '\x01');
  // The zones are shown in blocks of 64 bytes. Offset 1000 lies in the block at 960 ($3C0), after
  // 40 other bytes, so 24 characters fit there and the remaining 16 bytes open the block at $400,
  // with dots for the line end.
  data.replace(1000, 40, "Kestrelvane text zone in a binary file\r\n");
  put("WORK/P.EXE", data);
  panes("\\WORK");
  kv::Pane& p = kv::source_pane();
  // The cursor row counts from the first visible entry, so the top of the pane is taken off the
  // entry's index.
  p.cursor_row = kv::pane_find_entry(p, "P", "EXE") - p.top;
  command(9103, "dialog TEXTPOS\n  check 626 1\n  check 632 1\n  press 1\n", true);
  const std::vector<std::string> v = view();
  ASSERT_GE(v.size(), 4u);
  EXPECT_EQ(v[0], "P.EXE");
  EXPECT_EQ(v[2], "$000003C0 : " + std::string(40, '.') + "Kestrelvane text zone in");
  EXPECT_EQ(v[3], "$00000400 :  a binary file.." + std::string(48, '.'));
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(kv::work_window_title(), 3699);
}

// The text zones of a sparse file of 5 GiB: its holes are zeros for the zones, passed over
// unread; a text of one block, wherever it lies, is shown with the blocks before and after
// that its zones reach into, at their whole offsets.
TEST_F(SearchCmd, TextZonesOfASparseFilePassOverItsHoles) {
  const std::string text = "Kestrelvane text zone of a sparse file, sixty-four bytes long...";
  ASSERT_EQ(text.size(), 64u);
  // These are multiples of 64, so the text fills exactly one block each time. They lie near the
  // start, at 2 GiB, on both sides of 4 GiB and one block before the last.
  const uint64_t blocks[] = {0x40, 0x80000000ull, 0xFFFFFFC0ull, 0x100000040ull, kvtest::kFiveGiB - 128};
  std::vector<kvtest::SparsePiece> pieces;
  for (uint64_t at : blocks) pieces.emplace_back(at, text);
  KV_MAKE_SPARSE_OR_SKIP(c("WORK/HUGE.BIN"), kvtest::kFiveGiB, pieces);
  panes("\\WORK");
  kv::Pane& p = kv::source_pane();
  p.cursor_row = kv::pane_find_entry(p, "HUGE", "BIN") - p.top;
  const long long before = kvtest::bytes_read_so_far();
  command(9103, "dialog TEXTPOS\n  check 626 1\n  check 632 1\n  press 1\n", true);
  const long long read = kvtest::bytes_read_so_far() - before;
  if (before >= 0) {
    EXPECT_LT(read, 16ll << 20);
  }
  std::vector<std::string> want = {"HUGE.BIN", ""};
  auto at = [](uint64_t off) {
    char b[32];
    // At least eight digits, and nine from 4 GiB on, as the view prints them.
    std::snprintf(b, sizeof b, "$%08llX : ", static_cast<unsigned long long>(off));
    return std::string(b);
  };
  const std::string dots(64, '.');
  for (uint64_t off : blocks) {
    if (off == 0xFFFFFFC0ull) continue;   // its neighbour at 4 GiB + 64 shares the block between
    if (off == 0x100000040ull) {
      // The two texts around 4 GiB are two blocks apart and share the one between them, so they
      // give five lines in a row instead of twice three.
      want.insert(want.end(), {at(off - 192) + dots, at(off - 128) + text, at(off - 64) + dots, at(off) + text,
                               at(off + 64) + dots});
      continue;
    }
    // Keeps the unsigned subtraction from wrapping for a text in the very first block; 0x40 just
    // allows a line for offset 0.
    if (off >= 64) want.push_back(at(off - 64) + dots);
    want.push_back(at(off) + text);
    want.push_back(at(off + 64) + dots);
  }
  EXPECT_EQ(view(), want);
  kv::set_cancel();
  run_steps();
}

}  // namespace
