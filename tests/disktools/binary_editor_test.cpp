// The binary editor driven as a user drives it: a file edited through its working copy and
// saved, checked with cmp; failed saves (a full disk, a write-protected disk, a read-only
// file) leave the file as it was and keep the edits; an empty file; the walk over the
// selection.
#include <unistd.h>

#include <cstring>

#include "disk/binary_editor.h"
#include "disk/hex_window.h"
#include "disk_tools_fixture.h"
#include "platform/dos/fat_drives.h"
#include "fileops/fileops_commands.h"
#include "fileops/work_input.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "services/fs_whole.h"

namespace {

const std::string kMtools = "MTOOLS_SKIP_CHECK=1 ";

std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xFF);
  return s;
}

class BinaryEditor : public dttest::DiskToolsMachine {
 protected:
  void extra_drives() override {
    std::string why;
    // D: a 360 KB floppy image holding DATA.BIN and a filler up to its last free byte.
    ASSERT_EQ(0, kv::dos::fat_format_image(d(), 4, "", why)) << why;
    kvtest::write_file(dir / "data.bin", pattern(5000, 3));
    ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + d() + "' '" + (dir / "data.bin") + "' ::DATA.BIN"));
    std::string out;
    ASSERT_EQ(0, kvtest::run(kMtools + "mdir -i '" + d() + "' :: | grep 'bytes free'", &out));
    const size_t at = out.rfind("bytes free");
    ASSERT_NE(std::string::npos, at) << out;
    std::string digits;
    for (size_t k = 0; k < at; ++k)
      if (out[k] >= '0' && out[k] <= '9') digits += out[k];
    kvtest::write_file(dir / "fill.bin", std::string(std::stoul(digits), 'f'));
    ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + d() + "' '" + (dir / "fill.bin") + "' ::FILL.BIN"));
    // E: the same file on a write-protected disk.
    ASSERT_EQ(0, kv::dos::fat_format_image(e(), 4, "", why)) << why;
    ASSERT_EQ(0, kvtest::run(kMtools + "mcopy -i '" + e() + "' '" + (dir / "data.bin") + "' ::DATA.BIN"));
    kvtest::write_file(e() + ".faults", "wp\n");
    add_drive_line("D=image:" + d());
    add_drive_line("E=image:" + e());
  }
  std::string d() const { return dir / "d.img"; }
  std::string e() const { return dir / "e.img"; }

  // The Source pane on a directory of a drive, the cursor on one entry.
  void cursor_on(char drive, const char* path, const char* name, const char* ext) {
    kv::pane_reload(kv::source_pane(), drive, path, false);
    kv::Pane& p = kv::source_pane();
    ASSERT_EQ(kv::kPaneValid, p.state);
    const int i = kv::pane_find_entry(p, name, ext);
    ASSERT_GE(i, 0) << name;
    p.cursor_row = i - p.top;
  }
  void type(const std::string& s) {
    for (char ch : s) kv::work_window_char(static_cast<unsigned char>(ch));
  }
  void go(uint32_t offset) {
    kv::HexView& v = kv::hex_window_view();
    kv::hex_view_goto(v, int(offset % 16), offset / 16, 0);
    kv::hex_window_repaint();
  }
  std::string image_file(const std::string& img, const char* name) {
    std::string out;
    EXPECT_EQ(0, kvtest::run(kMtools + "mtype -i '" + img + "' ::" + name, &out));
    return out;
  }
  // A file through the program's own file services (the working copy lies on a drive of
  // its own).
  static std::string read_dos(const std::string& path) {
    kv::WholeFile f;
    if (kv::fs_open_whole(path.c_str(), &f) != 0) return "<no file>";
    std::string out(f.size, '\0');
    const long long n = kv::fs_read_whole(&f, out.data(), f.size);
    kv::fs_close_whole(&f);
    return n == static_cast<long long>(f.size) ? out : "<short>";
  }
  static int red_cells() {
    const kv::ui::CellGrid& g = kv::hex_window_grid();
    int n = 0;
    for (int i = 0; i < g.count(); ++i) n += g.cell(i).fg == kv::ui::Colour::Red;
    return n;
  }
  static bool exists(const std::string& dos_path) { return kv::fs_exists(dos_path.c_str()) == 0; }
};

TEST_F(BinaryEditor, EditsGoThroughTheCopyAndASaveMakesTheFileEqualToIt) {
  std::string bytes = pattern(3000, 9);
  kvtest::write_file(c("WORK/DATA.BIN"), bytes);
  cursor_on('C', "\\WORK", "DATA", "BIN");
  kv::dispatch_command(9095);
  ASSERT_TRUE(kv::work_window_open()) << message();
  EXPECT_EQ(3693, kv::work_window_title());
  kv::BinaryEditorState s = kv::binary_editor_state();
  ASSERT_TRUE(s.editing);
  EXPECT_EQ(3000u, s.size);
  EXPECT_EQ(bytes, read_dos(s.working_copy));
  // The view shows the first line with offset digits 7.
  const kv::ui::WorkWindowDisplay shown = kv::work_window_display();
  ASSERT_FALSE(shown.rows.empty());
  char first[80];
  std::snprintf(first, sizeof first, "0000000: %02X %02X", uint8_t(bytes[0]), uint8_t(bytes[1]));
  EXPECT_EQ(first, shown.rows[0].text.substr(0, 14));

  // Typing at 0 (hex), at 2999 (the last byte, another window) and at 1500 in ASCII mode.
  type("41");
  go(2999);
  type("7e");
  kv::dispatch_command(9008);
  go(1500);
  type("Zq");
  bytes[0] = 0x41;
  bytes[2999] = 0x7E;
  bytes[1500] = 'Z';
  bytes[1501] = 'q';
  s = kv::binary_editor_state();
  EXPECT_TRUE(s.modified);
  // Nothing reaches the file before "Enregistrer".
  EXPECT_EQ(pattern(3000, 9), kvtest::read_file(c("WORK/DATA.BIN")));
  go(1504);  // the cursor off the changed bytes of line 94
  EXPECT_EQ(6, red_cells());  // both digits and the character of 1500 and 1501
  kv::dispatch_command(9013);
  kvtest::write_file(dir / "expect.bin", bytes);
  EXPECT_EQ(0, kvtest::run("cmp '" + c("WORK/DATA.BIN") + "' '" + (dir / "expect.bin") + "'")) << transcript();
  EXPECT_FALSE(kv::binary_editor_state().modified);
  // The changed-byte marks are gone: the saved bytes are the file's now.
  go(1504);
  EXPECT_EQ(0, red_cells());
  // Quitting without changes asks nothing and removes the working copy.
  const std::string copy = kv::binary_editor_state().working_copy;
  ASSERT_TRUE(exists(copy));
  kv::dispatch_command(9006);
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_FALSE(exists(copy));
  EXPECT_EQ(std::string::npos, transcript().find("DIALOG REQ02"));
}

TEST_F(BinaryEditor, AFailedSaveLeavesTheFileAsItWasAndKeepsTheEditsAndTheModifiedFlag) {
  kvtest::write_file(c("WORK/RO.BIN"), pattern(700, 5));
  ASSERT_EQ(0, kv::fs_set_attributes("C:\\WORK\\RO.BIN", 0x01));
  const std::string e_before = kvtest::read_file(e());
  struct Case {
    char drive;
    const char* path;
    const char* name;
    const char* ext;
    const char* why;
  } cases[] = {
      {'D', "\\", "DATA", "BIN", "ERREUR : Impossible d'écrire correctement les données"},  // the disk is full
      {'E', "\\", "DATA", "BIN", "ERREUR : Impossible d'ouvrir le fichier en écriture"},    // write-protected
      {'C', "\\WORK", "RO", "BIN", "ERREUR : Impossible d'ouvrir le fichier en écriture"},  // read-only file
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.drive);
    cursor_on(k.drive, k.path, k.name, k.ext);
    kv::dispatch_command(9095);
    ASSERT_TRUE(kv::binary_editor_state().editing) << message();
    go(600);
    type("00ff");
    kv::dispatch_command(9013);
    EXPECT_EQ(k.why, message());
    const kv::BinaryEditorState s = kv::binary_editor_state();
    EXPECT_TRUE(s.editing);
    EXPECT_TRUE(s.modified);
    const std::string copy = read_dos(s.working_copy);
    ASSERT_EQ(k.drive == 'C' ? 700u : 5000u, copy.size());
    EXPECT_EQ('\0', copy[600]);
    EXPECT_EQ('\xff', copy[601]);
    EXPECT_EQ(6, red_cells());  // the two typed bytes stay marked
    // Quitting asks; "Non" leaves without saving.
    script("dialog REQ02\n  press 540\n");
    kv::dispatch_command(9006);
    EXPECT_FALSE(kv::work_window_open());
    EXPECT_FALSE(exists(s.working_copy));
  }
  EXPECT_EQ(pattern(700, 5), kvtest::read_file(c("WORK/RO.BIN")));
  EXPECT_TRUE(kvtest::read_file(e()) == e_before);
  // The full disk keeps its files and no new one.
  std::string listing;
  EXPECT_EQ(0, kvtest::run(kMtools + "mdir -b -i '" + d() + "' ::", &listing));
  EXPECT_EQ("::/DATA.BIN\n::/FILL.BIN\n", listing);
  EXPECT_EQ(pattern(5000, 3), image_file(d(), "DATA.BIN"));
  expect_fsck_clean(d());
}

TEST_F(BinaryEditor, AnEmptyFileIsNotEditedAndTheQuitQuestionSavesOnYes) {
  kvtest::write_file(c("WORK/EMPTY.BIN"), "");
  cursor_on('C', "\\WORK", "EMPTY", "BIN");
  script("dialog BINEDITNULL\n  press 1\n");
  kv::dispatch_command(9095);
  EXPECT_EQ("EMPTY.BIN", shown_text("BINEDITNULL", 192));
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_FALSE(kv::binary_editor_state().editing);
  EXPECT_EQ("", kv::binary_editor_state().working_copy);

  kvtest::write_file(c("WORK/Q.BIN"), "0123456789");
  cursor_on('C', "\\WORK", "Q", "BIN");
  kv::dispatch_command(9095);
  kv::dispatch_command(9008);  // ASCII
  type("ab");
  // "Annuler" stays in the editor; "Oui" saves, then leaves.
  script("dialog REQ02\n  press 2\n");
  kv::dispatch_command(9006);
  EXPECT_TRUE(kv::work_window_open());
  EXPECT_EQ("Fichier : Q.BIN", shown_text("REQ02", 541));
  script("dialog REQ02\n  press 539\n");
  kv::dispatch_command(9006);
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ("ab23456789", kvtest::read_file(c("WORK/Q.BIN")));
}

TEST_F(BinaryEditor, InformationAndUndoingTheWholeFile) {
  kvtest::write_file(c("WORK/I.BIN"), pattern(300, 1));
  cursor_on('C', "\\WORK", "I", "BIN");
  kv::dispatch_command(9095);
  go(0x11F);
  script("dialog BINEDITINFO\n  press 1\n");
  kv::dispatch_command(9007);
  EXPECT_EQ("I.BIN", shown_text("BINEDITINFO", 607));
  EXPECT_EQ("300 octet(s)", shown_text("BINEDITINFO", 608));
  EXPECT_EQ("$11F (hex) = 287 (déc)", shown_text("BINEDITINFO", 609));
  type("ee");
  EXPECT_TRUE(kv::binary_editor_state().modified);
  script("dialog BINEDITUNDO\n  press 2\n");
  kv::dispatch_command(9019);
  EXPECT_TRUE(kv::binary_editor_state().modified);
  script("dialog BINEDITUNDO\n  press 1\n");
  kv::dispatch_command(9019);
  const kv::BinaryEditorState s = kv::binary_editor_state();
  EXPECT_FALSE(s.modified);
  EXPECT_EQ(pattern(300, 1), read_dos(s.working_copy));
  EXPECT_EQ(0, red_cells());
  kv::dispatch_command(9006);
  EXPECT_EQ(std::string::npos, transcript().find("DIALOG REQ02"));
}

TEST_F(BinaryEditor, TheSelectionIsOfferedFileByFile) {
  for (const char* n : {"A", "B", "C"}) kvtest::write_file(c(std::string("WORK/") + n + ".BIN"), std::string(20, *n));
  kv::pane_reload(kv::source_pane(), 'C', "\\WORK", false);
  kv::Pane& p = kv::source_pane();
  for (const char* n : {"A", "B", "C"}) kv::pane_set_selected(p, kv::pane_find_entry(p, n, "BIN"), true);
  // A passed over, B edited and saved on quitting, then "Annuler" at C ends the walk.
  script("dialog BINEDFILE\n  press 3\ndialog BINEDFILE\n  press 1\n");
  kv::dispatch_command(9095);
  run_steps();
  EXPECT_EQ("B.BIN", shown_text("BINEDFILE", 190));
  ASSERT_TRUE(kv::binary_editor_state().editing);
  EXPECT_NE(std::string::npos, kv::binary_editor_state().edited.find("B.BIN"));
  type("43");
  script("dialog REQ02\n  press 539\n");
  kv::dispatch_command(9006);
  EXPECT_TRUE(kv::work_window_open());  // the walk goes on
  script("dialog BINEDFILE\n  press 2\n");
  run_steps();
  EXPECT_EQ("C.BIN", shown_text("BINEDFILE", 190));
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ("C" + std::string(19, 'B'), kvtest::read_file(c("WORK/B.BIN")));
  EXPECT_EQ(std::string(20, 'A'), kvtest::read_file(c("WORK/A.BIN")));
}

TEST_F(BinaryEditor, TheMouseMovesTheCursorAndTheScrollBarPagesThroughTheFile) {
  kvtest::write_file(c("WORK/M.BIN"), pattern(4000, 2));
  cursor_on('C', "\\WORK", "M", "BIN");
  kv::dispatch_command(9095);
  const kv::ui::WorkWindowDisplay d = kv::work_window_display();
  const kv::ui::CellGrid& g = kv::hex_window_grid();
  kv::HexView& v = kv::hex_window_view();
  const int cols = kv::hex_line_cells(v);
  const auto click = [&](int cell) {
    const kv::ui::Rect r = g.rect(cell);
    kv::work_window_mouse(int(kv::ui::MouseKind::Down), d.grid_rect.x + r.x + 1, d.grid_rect.y + r.y + 1,
                          kv::ui::kButtonLeft, 0);
  };
  // The low digit of byte 5 of line 2, then the character of byte 9 of line 1.
  click(2 * cols + kv::hex_digit_cell(v, 5) + 1);
  EXPECT_EQ(2u, v.cursor_line);
  EXPECT_EQ(5, v.column);
  EXPECT_EQ(1, v.nibble);
  click(cols + kv::hex_char_cell(v, 9));
  EXPECT_EQ(1u, v.cursor_line);
  EXPECT_EQ(9, v.column);
  EXPECT_EQ(0, v.nibble);
  EXPECT_FALSE(v.text_mode);
  // Below the thumb: a page down; the thumb dragged to the end: the last line.
  ASSERT_TRUE(d.vscroll);
  kv::work_window_mouse(int(kv::ui::MouseKind::Down), d.vbar.x + 2, d.vbar.y + d.vbar.h - d.vbar.w - 3,
                        kv::ui::kButtonLeft, 0);
  EXPECT_EQ(1u + uint32_t(v.lines_per_page), v.cursor_line);
  EXPECT_EQ(v.cursor_line - uint32_t(v.lines_per_page) + 1, v.top);
  kv::work_window_scroll(0, int(kv::ui::ScrollAction::Track), int(kv::hex_scroll_max(v)));
  EXPECT_EQ(v.line_count - 1, v.cursor_line);
  // The rows the window shows follow the top line.
  const kv::ui::WorkWindowDisplay after = kv::work_window_display();
  char first[16];
  std::snprintf(first, sizeof first, "%07X:", v.top * 16);
  EXPECT_EQ(first, after.rows.at(0).text.substr(0, 8));
  kv::dispatch_command(9006);
}

TEST_F(BinaryEditor, AFileCutShortUnderTheEditorIsAnErrorNotItsEnd) {
  kvtest::write_file(c("WORK/CUT.BIN"), pattern(5000, 4));
  cursor_on('C', "\\WORK", "CUT", "BIN");
  kv::dispatch_command(9095);
  ASSERT_TRUE(kv::binary_editor_state().editing);
  type("11");
  // Another program cuts the file: the saved bytes of the next window cannot all be read.
  ASSERT_EQ(0, ::truncate(c("WORK/CUT.BIN").c_str(), 1000));
  go(3000);
  EXPECT_EQ("ERREUR : Impossible de lire le contenu du fichier", message());
  // The edit made before stays in the copy, and the editor goes on where it can read.
  const kv::BinaryEditorState s = kv::binary_editor_state();
  EXPECT_TRUE(s.modified);
  EXPECT_EQ('\x11', read_dos(s.working_copy)[0]);
  script("dialog REQ02\n  press 540\n");
  kv::dispatch_command(9006);
  EXPECT_FALSE(kv::work_window_open());
}

}  // namespace
