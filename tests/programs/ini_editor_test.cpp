// The INI editors on a started machine: the section scan, the help tables, and the guided
// and free editors driven through their dialogs, with the files read back by Python's
// configparser as an independent reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fileops/fixture.h"
#include "programs/ini_editor.h"
#include "shell/main_handler.h"

namespace {

// The value of section/key as configparser reads the file (no interpolation, keys kept).
std::string py_get(const std::string& path, const std::string& section, const std::string& key) {
  std::string out;
  const std::string cmd = "python3 -c \"import configparser,sys; c=configparser.RawConfigParser(strict=False); "
                          "c.optionxform=str; c.read(sys.argv[1], encoding='latin-1'); "
                          "print(c.get(sys.argv[2], sys.argv[3]), end='')\" '" +
                          path + "' '" + section + "' '" + key + "'";
  EXPECT_EQ(kvtest::run(cmd, &out), 0) << cmd;
  return out;
}

class IniEditor : public fotest::Machine {
 protected:
  std::string win_ini() { return c("WINDOWS/WIN.INI"); }
  std::string sys_ini() { return c("WINDOWS/SYSTEM.INI"); }
};

TEST_F(IniEditor, SectionScanFollowsTheLineRules) {
  const std::string long_line = "[" + std::string(160, 'L') + "]";
  kvtest::write_file(c("WORK/T.INI"),
                     "  [Fonts]\r\n"          // blanks before the bracket
                     "\t[Tab]\n"
                     "[]\n"                   // no name
                     "[Open\n"                // no closing bracket
                     "key=[NotASection]\n" +  // not at the start
                         long_line + "\n"     // cut at 152 characters: its "]" is lost
                     "[Last]");               // no line end
  std::vector<std::string> names;
  ASSERT_EQ(kv::scan_ini_sections("C:\\WORK\\T.INI", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Fonts", "Tab", "Last"}));

  EXPECT_EQ(kv::scan_ini_sections("C:\\WORK\\NONE.INI", &names), 0);
  EXPECT_TRUE(names.empty());

  // 5120 bytes hold the names with their NULs and one final NUL, no more.
  std::string fits, over;
  for (int i = 0; i < 511; ++i) fits += "[S" + std::to_string(100000000 + i).substr(1) + "]\n";  // 9 + NUL
  kvtest::write_file(c("WORK/FIT.INI"), fits + "[ABCDEFGH]\n");  // 5110 + 9 + 1 = 5120
  EXPECT_EQ(kv::scan_ini_sections("C:\\WORK\\FIT.INI", &names), 0);
  EXPECT_EQ(names.size(), 512u);
  kvtest::write_file(c("WORK/OVER.INI"), fits + "[ABCDEFGHI]\n");
  EXPECT_EQ(kv::scan_ini_sections("C:\\WORK\\OVER.INI", &names), 2117);
  EXPECT_TRUE(names.empty());
}

TEST_F(IniEditor, EveryHelpTextHasItsLineCountAndEnds) {
  for (const kv::GuidedSet* set : {&kv::kWinIniSet, &kv::kSystemIniSet}) {
    std::vector<int> starts;
    ASSERT_TRUE(kv::guided_start_table(*set, &starts));
    ASSERT_EQ(static_cast<int>(starts.size()), set->entries + 1);
    for (int i = 0; i < set->entries; ++i) {
      const std::string key = kv::text_str(set->first_key + i);
      for (int n = starts[i]; n < starts[i + 1]; ++n) {
        ASSERT_TRUE(kv::has_text(n)) << n;
        const std::string line = kv::text_str(n);
        const bool last = n + 1 == starts[i + 1];
        EXPECT_EQ(line.size() >= 2 && line.substr(line.size() - 2) == "@@", last) << key << " line " << n;
      }
      // The syntax line names the key it explains.
      if (starts[i + 1] - starts[i] >= 2) {
        EXPECT_EQ(kv::text_str(starts[i] + 1).rfind(key + "=", 0), 0u) << key;
      }
    }
    EXPECT_EQ(kv::text_str(set->first_section + set->entries), "@@");
  }
  EXPECT_EQ(kv::guided_list_line(kv::kWinIniSet, 2), "[windows] CursorBlinkRate");
  EXPECT_EQ(kv::guided_list_line(kv::kSystemIniSet, 25), "[386Enh] PagingDrive");
  std::vector<int> starts;
  kv::guided_start_table(kv::kWinIniSet, &starts);
  EXPECT_EQ(kv::cp::ansi_to_utf8(kv::guided_help_text(kv::kWinIniSet, starts, 2)),
            "Syntaxe :\nCursorBlinkRate=<Valeur en millisecondes>\n\nFonction :\n"
            "Cette entrée définit la vitesse de clignotement du curseur.");
}

TEST_F(IniEditor, GuidedEditWritesOnlyAnEditedValue) {
  const std::string before = "; mine\r\n[windows]\r\nCursorBlinkRate = 530\r\nBeep=yes\r\n[other]\r\nx=1\r\n";
  kvtest::write_file(win_ini(), before);
  // Ok without a change writes nothing, not even the spacing around "=".
  script("dialog EDITINI2\n  select 328 2\n  press 1\ndialog EDITINI3\n  press 1\n"
         "dialog EDITINI2\n  press 2\n");
  kv::dispatch_command(9183);
  EXPECT_EQ(kvtest::read_file(win_ini()), before);
  EXPECT_NE(transcript().find("Syntaxe :\\x0ACursorBlinkRate=<Valeur en millisecondes>"), std::string::npos)
      << transcript();
  EXPECT_NE(transcript().find("  334: 530"), std::string::npos);

  script("dialog EDITINI2\n  select 328 2\n  press 1\ndialog EDITINI3\n  set 334 600\n  press 1\n"
         "dialog EDITINI2\n  press 2\n");
  kv::dispatch_command(9183);
  EXPECT_EQ(py_get(win_ini(), "windows", "CursorBlinkRate"), "600");
  EXPECT_EQ(py_get(win_ini(), "windows", "Beep"), "yes");
  EXPECT_EQ(py_get(win_ini(), "other", "x"), "1");
  EXPECT_NE(transcript().find("WININICHANGE [windows]"), std::string::npos);
}

TEST_F(IniEditor, AValueLongerThanTheFieldIsNeverCut) {
  const std::string big(300, 'v');
  kvtest::write_file(sys_ini(), "[boot]\nshell=" + big + "\n");
  const std::string before = kvtest::read_file(sys_ini());
  script("dialog EDITINI2\n  select 328 2\n  press 1\ndialog EDITINI3\n  press 1\n"
         "dialog EDITINI2\n  press 2\n");
  kv::dispatch_command(9176);
  EXPECT_EQ(kvtest::read_file(sys_ini()), before);
  EXPECT_NE(transcript().find("  334: " + big + "\n"), std::string::npos);
  EXPECT_EQ(transcript().find("WININICHANGE"), std::string::npos);  // SYSTEM.INI tells nobody

  // The field took the value's length: an edit of that length goes in whole.
  const std::string edited = big.substr(1) + "w";
  script("dialog EDITINI2\n  select 328 2\n  press 1\ndialog EDITINI3\n  set 334 " + edited + "\n  press 1\n"
         "dialog EDITINI2\n  press 2\n");
  kv::dispatch_command(9176);
  EXPECT_EQ(py_get(sys_ini(), "boot", "shell"), edited);
}

TEST_F(IniEditor, FreeEditorAddsAndDeletes) {
  kvtest::write_file(c("WORK/APP.INI"), "[One]\nalpha=1\nbeta=2\n[Two]\ngamma=3\n");
  const std::string open = "dialog FSEL\n  set 802 C:\\WORK\\APP.INI\n  press 1\n";
  // A new entry differing only in case is refused, then another name is taken; the last
  // entry deleted selects the one before it; a new section stays as a bare header.
  script(open +
         "dialog EDITINI\n  press 352\n"
         "dialog EDITINI7\n  set 334 ALPHA\n  press 1\n"
         "dialog EDITINI7\n  set 334 delta\n  press 1\n"
         "dialog EDITINI\n  press 348\n"
         "dialog EDITINI5\n  press 1\n"
         "dialog EDITINI\n  press 348\n"
         "dialog EDITINI5\n  press 1\n"
         "dialog EDITINI\n  press 351\n"
         "dialog EDITINI8\n  set 334 two\n  press 1\n"
         "dialog EDITINI8\n  set 334 Three\n  press 1\n"
         "dialog EDITINI\n  select 349 1\n  press 347\n"
         "dialog EDITINI6\n  press 1\n"
         "dialog EDITINI\n  press 2\n");
  kv::dispatch_command(9112);
  EXPECT_NE(transcript().find("MSG ERREUR  : Existe déjà"), std::string::npos) << transcript();
  // The second delete took "beta": after "delta", the last, went, the entry before it was
  // the selected one.
  EXPECT_EQ(kvtest::read_file(c("WORK/APP.INI")), "[One]\nalpha=1\n[Three]\n");
}

}  // namespace
