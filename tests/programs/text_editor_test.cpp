// The text editor driven as a user drives it: a file opened on the cursor, saved back and
// compared with cmp; cut and binary files never written over; search, typing and quitting.
#include <gtest/gtest.h>

#include <set>

#include "../fileops/fixture.h"
#include "fileops/work_input.h"
#include "platform/keys.h"
#include "shell/main_handler.h"
#include "viewing/text_editor.h"

namespace {

class TextEditor : public fotest::Machine {
 protected:
  void SetUp() override {
    fotest::Machine::SetUp();
    fotest::fs::create_directories(c("WORK"));
  }
  // The cursor on NAME.EXT of C:\WORK, then "Editer".
  void open(const char* name, const char* ext) {
    panes("\\WORK");
    kv::Pane& p = kv::source_pane();
    p.cursor_row = kv::pane_find_entry(p, name, ext) - p.top;
    ASSERT_GE(p.cursor_row, 0);
    kv::dispatch_command(9096);
  }
  kv::headless::HeadlessEdit& edit() { return screen.edit(); }
  bool same(const std::string& a, const std::string& b) { return kvtest::run("cmp -s '" + a + "' '" + b + "'") == 0; }
};

TEST_F(TextEditor, UnchangedFilesComeBackByteForByte) {
  std::string high;
  for (int ch = 0x80; ch <= 0xFF; ++ch) high += static_cast<char>(ch);  // 0x81, 0x8D, 0x8F, 0x90, 0x9D too
  std::string full;
  for (size_t i = 0; full.size() < kv::kEditorMaxBytes; ++i) full += "ligne " + std::to_string(i) + "\r\n";
  full.resize(kv::kEditorMaxBytes);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CRLF", "un\r\ndeux\r\n\r\ntrois"},
      {"LF", "un\ndeux\n\n"},
      {"MIXED", "a\r\nb\nc\rd\t\te\n"},
      {"HIGH", high + "\r\n" + high},
      {"FULL", full},
  };
  for (const auto& k : cases) {
    const std::string path = c(std::string("WORK/") + k.name + ".TXT");
    kvtest::write_file(path, k.bytes);
    kvtest::write_file(path + ".orig", k.bytes);
    open(k.name, "TXT");
    ASSERT_TRUE(kv::editor_open()) << k.name << message();
    EXPECT_EQ(edit().text(), k.bytes) << k.name;
    EXPECT_FALSE(edit().read_only());
    // Saving over the file asks first, even for the file just loaded.
    script("dialog EXISTS\n  press 1\n");
    kv::dispatch_command(9043);
    EXPECT_NE(transcript().find(std::string(k.name) + ".TXT existe déjà"), std::string::npos) << k.name;
    EXPECT_TRUE(same(path, path + ".orig")) << k.name;
    EXPECT_FALSE(edit().modified());
    kv::dispatch_command(9035);
    EXPECT_FALSE(kv::editor_open());
    fotest::fs::remove(path + ".orig");
  }
}

TEST_F(TextEditor, ACutOrBinaryFileIsNeverWrittenOver) {
  const std::string big(kv::kEditorMaxBytes + 1, 'b');
  kvtest::write_file(c("WORK/BIG.TXT"), big);
  kvtest::write_file(c("WORK/NUL.BIN"), std::string("ab\0cd", 5));
  open("BIG", "TXT");
  EXPECT_EQ(message(), "ATTENTION : Fichier trop grand - seule une partie est chargée");
  EXPECT_EQ(edit().text().size(), kv::kEditorMaxBytes);
  EXPECT_TRUE(edit().read_only());
  // "Enregistrer" asks for a name; the file's own name is refused.
  script("dialog GETNAME\n  press 1\n");
  kv::dispatch_command(9043);
  EXPECT_EQ(message(), "ATTENTION : Fichier incomplet ou binaire - enregistrez-le sous un autre nom");
  EXPECT_EQ(kvtest::read_file(c("WORK/BIG.TXT")), big);
  script("dialog GETNAME\n  set 421 PART\n  press 1\n");
  kv::dispatch_command(9044);
  EXPECT_EQ(kvtest::read_file(c("WORK/PART.TXT")), std::string(kv::kEditorMaxBytes, 'b'));
  kv::dispatch_command(9035);

  open("NUL", "BIN");
  EXPECT_EQ(message(), "ATTENTION : Fichier incomplet ou binaire - enregistrez-le sous un autre nom");
  EXPECT_EQ(edit().text(), std::string("ab\0cd", 5));
  script("dialog GETNAME\n  press 1\n");
  kv::dispatch_command(9044);
  EXPECT_EQ(kvtest::read_file(c("WORK/NUL.BIN")), std::string("ab\0cd", 5));
  kv::dispatch_command(9035);
}

TEST_F(TextEditor, SearchFromTheStartAndOnward) {
  kvtest::write_file(c("WORK/S.TXT"), "aaab Aab");
  open("S", "TXT");
  script("dialog EDSEARCH\n  set 171 aab\n  press 1\n");
  kv::dispatch_command(9036);
  size_t f, t;
  edit().selection(&f, &t);
  EXPECT_EQ(f, 1u);
  EXPECT_EQ(t, 4u);
  kv::dispatch_command(9037);  // onward, case matters: no second match
  EXPECT_EQ(message(), "Chaîne non trouvée depuis la position du curseur");
  kv::dispatch_command(9038);  // Maj. = Min.
  kv::dispatch_command(9037);
  edit().selection(&f, &t);
  EXPECT_EQ(f, 5u);
  script("dialog EDSEARCH\n  set 171 \n  press 1\n");
  kv::dispatch_command(9036);
  EXPECT_EQ(message(), "ERREUR : Chaîne non spécifiée");
}

TEST_F(TextEditor, TypingQuittingAndANewText) {
  kvtest::write_file(c("WORK/T.TXT"), "abc");
  open("T", "TXT");
  edit().set_selection(3, 3);
  kv::work_window_char('d');
  EXPECT_EQ(edit().text(), "abcd");
  // "Annuler" in the question keeps editing; "Non" leaves without writing.
  script("dialog REQ02\n  press 2\n");
  kv::dispatch_command(9035);
  EXPECT_TRUE(kv::editor_open());
  EXPECT_NE(transcript().find("ATTENTION : Le texte a été modifié\n  542: Enregistrer les modifications ?"),
            std::string::npos);
  script("dialog REQ02\n  press 540\n");
  // The box follows the window's size.
  EXPECT_TRUE(edit().shown());
  const kv::ui::Rect before = edit().where();
  screen.set_client_size(before.w / 2 + 40, before.h / 2 + 80);
  EXPECT_LT(edit().where().w, before.w);
  EXPECT_LT(edit().where().h, before.h);
  EXPECT_EQ(edit().where().y, before.y);
  kv::dispatch_command(9035);
  EXPECT_FALSE(kv::editor_open());
  EXPECT_EQ(kvtest::read_file(c("WORK/T.TXT")), "abc");

  panes("\\WORK");
  kv::dispatch_command(9098);
  ASSERT_TRUE(kv::editor_open());
  kv::work_window_char('h');
  kv::work_window_char('i');
  // Quitting with "Oui" saves: a new text asks for its name and proposes "TXT".
  script("dialog REQ02\n  press 539\ndialog GETNAME\n  set 421 NOTE\n  press 1\n");
  kv::dispatch_command(9035);
  EXPECT_NE(transcript().find("  420: TXT"), std::string::npos);
  EXPECT_EQ(kvtest::read_file(c("WORK/NOTE.TXT")), "hi");
  EXPECT_FALSE(kv::editor_open());

  // A saved new file stands in the pane as a placeholder until the pane is read again.
  panes("\\WORK");
  kv::dispatch_command(9098);
  kv::work_window_char('x');
  script("dialog GETNAME\n  set 421 NEW\n  press 1\n");
  kv::dispatch_command(9043);
  const kv::Pane& p = kv::source_pane();
  const int i = kv::pane_find_entry(p, "NEW", "TXT");
  ASSERT_GE(i, 0);
  EXPECT_TRUE(kv::entry_is_placeholder(p.entries[size_t(i)]));
  kv::dispatch_command(9035);
}

// Under the OEM font the same bytes are 437 characters: a typed letter is stored as its 437
// byte and the search looks for the bytes of its text. Enter and Backspace in a file of
// mixed line ends leave the other lines' ends as they were.
TEST_F(TextEditor, OemFontAndMixedLineEnds) {
  const std::string before = "un\r\ndeux\ntrois\rcaf\x82\r\n\xC9\xCD\xBB";
  kvtest::write_file(c("WORK/M.TXT"), before);
  kvtest::write_file(c("WORK/M.ORIG"), before);
  open("M", "TXT");
  ASSERT_TRUE(kv::editor_open()) << message();
  kv::dispatch_command(9041);
  EXPECT_EQ(screen.edit().font(), kv::ui::FontKind::Oem);
  kv::dispatch_command(9032);
  kv::dispatch_command(9041);
  EXPECT_FALSE(edit().modified());
  script("dialog EXISTS\n  press 1\n");
  kv::dispatch_command(9043);
  EXPECT_TRUE(same(c("WORK/M.TXT"), c("WORK/M.ORIG")));
  // "CAFÉ" found without case in 437 bytes.
  script("dialog EDSEARCH\n  set 171 CAFÉ\n  check 173 1\n  press 1\n");
  kv::dispatch_command(9036);
  size_t f, t;
  edit().selection(&f, &t);
  EXPECT_EQ(f, 15u) << message();
  EXPECT_EQ(t, 19u);
  // The euro sign has no byte in 437: not found, although the text holds a '?'.
  edit().set_selection(0, 0);
  edit().replace_selection("?");
  script("dialog EDSEARCH\n  set 171 €\n  press 1\n");
  kv::dispatch_command(9036);
  EXPECT_EQ(message(), "Chaîne non trouvée depuis la position du curseur");
  kv::dispatch_command(9045);  // undone
  EXPECT_FALSE(edit().text().starts_with("?"));
  // An e with acute typed on the LF line, a break typed inside it, then one removed.
  edit().set_selection(7, 7);
  kv::work_window_char(0xE9);
  kv::work_window_key(kv::vk::kReturn, 0);
  EXPECT_EQ(edit().text(), "un\r\ndeu\x82\nx\ntrois\rcaf\x82\r\n\xC9\xCD\xBB");
  edit().set_selection(17, 17);  // after "trois\r"
  kv::work_window_key(kv::vk::kBack, 0);
  edit().set_selection(4, 4);  // after "un\r\n"
  kv::work_window_key(kv::vk::kBack, 0);
  EXPECT_EQ(edit().text(), "undeu\x82\nx\ntroiscaf\x82\r\n\xC9\xCD\xBB");
  script("dialog REQ02\n  press 540\n");
  kv::dispatch_command(9035);
  EXPECT_FALSE(kv::editor_open());
  EXPECT_TRUE(same(c("WORK/M.TXT"), c("WORK/M.ORIG")));
}

// The selected files one after the other: EDFILE offers each with its directory, leaving a
// file goes on with the next, the end of the list closes the window; "Suivant" passes a file
// and "Annuler" ends the walk. A saved file of the pane's own directory becomes a
// placeholder entry there; a file of a subdirectory leaves the pane alone.
TEST_F(TextEditor, TheSelectionIsEditedFileAfterFile) {
  kvtest::write_file(c("WORK/A.TXT"), "aaa");
  kvtest::write_file(c("WORK/D.TXT"), "ddd");
  fotest::fs::create_directories(c("WORK/SUB"));
  kvtest::write_file(c("WORK/SUB/C.TXT"), "ccc");
  panes("\\WORK");
  select("A", "TXT");
  select("D", "TXT");
  select("SUB");
  const int entries = kv::source_pane().count;
  kv::dispatch_command(9096);
  std::set<std::string> seen;
  for (int k = 0; k < 3; ++k) {
    script("dialog EDFILE\n  press 1\n");
    run_steps();
    ASSERT_TRUE(kv::editor_open()) << k << message();
    const std::string t = edit().text();
    seen.insert(t);
    edit().set_selection(3, 3);
    kv::work_window_char('!');
    script("dialog EXISTS\n  press 1\n");
    kv::dispatch_command(9043);
    // The pane's own file becomes a placeholder, selected as it was; one of a
    // subdirectory is never added.
    kv::Pane& p = kv::source_pane();
    EXPECT_EQ(p.count, entries);
    if (t == "aaa") {
      const int a = kv::pane_find_entry(p, "A", "TXT");
      ASSERT_GE(a, 0);
      EXPECT_TRUE(kv::entry_is_placeholder(p.entries[size_t(a)]));
      EXPECT_TRUE(p.entries[size_t(a)].flags & kv::kFlagSelected);
    }
    EXPECT_EQ(kv::pane_find_entry(p, "C", "TXT"), -1);
    kv::dispatch_command(9035);
    if (t == "ccc") {
      EXPECT_NE(transcript().find("  189: C:\\WORK\\SUB"), std::string::npos);
      EXPECT_NE(transcript().find("  190: C.TXT"), std::string::npos);
    }
  }
  run_steps();
  EXPECT_FALSE(kv::editor_open());
  EXPECT_EQ(seen, (std::set<std::string>{"aaa", "ddd", "ccc"}));
  EXPECT_EQ(kvtest::read_file(c("WORK/A.TXT")), "aaa!");
  EXPECT_EQ(kvtest::read_file(c("WORK/SUB/C.TXT")), "ccc!");

  // "Suivant" on the first file, "Annuler" on the second: nothing is loaded.
  panes("\\WORK");
  select("A", "TXT");
  select("D", "TXT");
  script("dialog EDFILE\n  press 3\ndialog EDFILE\n  press 2\n");
  kv::dispatch_command(9096);
  run_steps();
  EXPECT_FALSE(kv::editor_open());
  EXPECT_EQ(edit().text(), "");
  EXPECT_NE(transcript().find("END EDFILE press 2"), std::string::npos) << transcript();
}

// With one selected file and no directory the file is edited at once.
TEST_F(TextEditor, ASingleSelectedFileIsEditedWithoutAsking) {
  kvtest::write_file(c("WORK/A.TXT"), "aaa");
  kvtest::write_file(c("WORK/B.TXT"), "bbb");
  panes("\\WORK");
  select("B", "TXT");
  kv::dispatch_command(9096);
  run_steps();
  ASSERT_TRUE(kv::editor_open()) << message() << transcript();
  EXPECT_EQ(edit().text(), "bbb");
  EXPECT_EQ(transcript().find("EDFILE"), std::string::npos);
  kv::dispatch_command(9035);
  run_steps();
  EXPECT_FALSE(kv::editor_open());
}

}  // namespace
