// The program menu: USERMENU.KV2 byte for byte, the call-line syntax and its checks, and
// programs started through the recording launcher and once for real, with names that a
// shell would have taken apart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "../fileops/fixture.h"
#include "programs/launch.h"
#include "programs/program_menu.h"
#include "services/fs.h"
#include "services/profile.h"
#include "shell/main_handler.h"
#include "shell/menus.h"

namespace {

using kv::CallWord;
using kv::ProgramEntry;

void put_text(char* field, size_t size, const std::string& s) {
  std::memset(field, 0, size);
  std::memcpy(field, s.data(), std::min(s.size(), size - 1));
}
#define PUT(f, s) put_text(f, sizeof f, s)

class ProgramMenu : public fotest::Machine {
 protected:
  std::string menu_file() { return c("KV2/USERMENU.KV2"); }
  // Entry i with a name and a call line.
  ProgramEntry& entry(int i, const std::string& name, const std::string& call) {
    ProgramEntry& e = kv::g_program_menu.entry[i];
    std::memset(&e, 0, sizeof e);
    PUT(e.name, name);
    PUT(e.call, call);
    return e;
  }
  void save() { ASSERT_EQ(kv::save_program_menu(), 0); }
  const std::vector<kv::ui::LaunchRequest>& launches() { return screen.launches(); }
};

TEST_F(ProgramMenu, FileLayoutByteForByte) {
  ProgramEntry& e = entry(1, "Editeur", "EDIT.EXE %1 %s");
  PUT(e.title[0], "Ligne");
  PUT(e.ident[0], "/L=");
  PUT(e.value[6], "defaut");
  e.call[40] = 'x';  // junk after the terminator is cleared on saving
  save();
  const std::string f = kvtest::read_file(menu_file());
  ASSERT_EQ(f.size(), 6372u);
  EXPECT_EQ(f.substr(0, 40), std::string("Kestrelvane Menu File   (Tarnwell Co)\x0A\x12\0", 40));
  EXPECT_EQ(f.substr(40, 2), std::string("\0\0", 2));
  const size_t e1 = 42 + 633;
  EXPECT_EQ(f.substr(e1, 8), std::string("Editeur\0", 8));
  EXPECT_EQ(f.substr(e1 + 21, 15), std::string("EDIT.EXE %1 %s\0", 15));
  EXPECT_EQ(f[e1 + 21 + 40], '\0');
  EXPECT_EQ(f.substr(e1 + 122, 6), std::string("Ligne\0", 6));
  EXPECT_EQ(f.substr(e1 + 269, 4), std::string("/L=\0", 4));
  EXPECT_EQ(f.substr(e1 + 416 + 6 * 31, 7), std::string("defaut\0", 7));
  EXPECT_EQ(f.substr(42, 633), std::string(633, '\0'));  // entry 0 free

  // Read back, and a text without terminator is cut at its field's end.
  std::string g = f;
  std::memset(&g[e1], 'N', 21);
  kvtest::write_file(menu_file(), g);
  kv::ProgramMenuFile m;
  ASSERT_EQ(kv::program_menu_read_file(kv::program_file("USERMENU.KV2"), &m), 0);
  EXPECT_EQ(std::string(m.entry[1].name), std::string(20, 'N'));
  EXPECT_STREQ(m.entry[1].call, "EDIT.EXE %1 %s");
}

TEST_F(ProgramMenu, BadFilesLeaveAnEmptyTableAndGreyItems) {
  entry(0, "Un", "true");
  save();
  const std::string good = kvtest::read_file(menu_file());
  struct Case {
    std::string bytes;
    int result;
  } cases[] = {
      {good.substr(0, 41), 2018},
      {"Kestrelvane Menu File   (Tarnwell Co.)\x0A" + good.substr(39), 2092},
      {good.substr(0, 40) + std::string("\1\0", 2) + good.substr(42), 2092},
      {good.substr(0, 6000), -1},
  };
  for (const Case& k : cases) {
    kvtest::write_file(menu_file(), k.bytes);
    kv::ProgramMenuFile m;
    std::memset(&m, 0x55, sizeof m);
    EXPECT_EQ(kv::program_menu_read_file(kv::program_file("USERMENU.KV2"), &m), k.result);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m), sizeof m), std::string(sizeof m, '\0'));
  }
  kvtest::write_file(menu_file(), cases[1].bytes);
  EXPECT_EQ(kv::load_program_menu(), 1);
  EXPECT_EQ(message(), "ERREUR  : L'extension de fichier interne est inadéquate");
  kv::update_program_menu_items();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(kv::program_menu_item(i), "");

  kvtest::write_file(menu_file(), good);
  kv::load_program_menu();
  kv::update_program_menu_items();
  EXPECT_EQ(kv::program_menu_item(0), "&0 : Un\t^0");
}

TEST_F(ProgramMenu, CallLineSyntax) {
  ProgramEntry e{};
  PUT(e.call, "EDIT.EXE %1 %s 100%% %2x");
  PUT(e.ident[0], "/L=");
  PUT(e.ident[1], "-o");
  std::string v[7] = {"5", "", "", "", "", "", ""};
  size_t len = 0;
  auto words = kv::build_call_words(e, v, "X:\\DOCS\\A.TXT", &len);
  EXPECT_EQ(kv::command_line_text(words), "EDIT.EXE /L=5 X:\\DOCS\\A.TXT 100% x");
  EXPECT_TRUE(words[2].dos_path);
  EXPECT_FALSE(words[1].dos_path);
  EXPECT_EQ(len, std::string("EDIT.EXE /L=5 X:\\DOCS\\A.TXT 100% x").size());
  v[0] = "";
  words = kv::build_call_words(e, v, "X:\\DOCS\\A.TXT", &len);
  EXPECT_EQ(words.size(), 4u);  // the empty parameter is no argument at all
  EXPECT_EQ(len, std::string("EDIT.EXE  X:\\DOCS\\A.TXT 100% x").size());

  struct Check {
    const char* call;
    const char* title3;
    const char* ident5;
    int result;
    char c;
  } checks[] = {
      {"A %3", "T", "", 0, 0},
      {"A %3", "", "", 2544, '3'},
      {"A %3 %3", "T", "", 2540, '3'},
      {"A %s %S", "", "", 2541, 0},
      {"A %x", "", "", 2542, 0},
      {"A %3", "T", "id", 2543, '5'},
      {"A %%3", "T", "", 2543, '3'},  // %% is a per cent sign, not parameter 3
  };
  for (const Check& k : checks) {
    ProgramEntry x{};
    PUT(x.name, "N");
    PUT(x.call, k.call);
    PUT(x.title[2], k.title3);
    PUT(x.ident[4], k.ident5);
    char c = 1;
    EXPECT_EQ(kv::check_program_entry(x, &c), k.result) << k.call;
    EXPECT_EQ(c, k.c) << k.call;
  }
  ProgramEntry nameless{};
  PUT(nameless.call, "A");
  char c;
  EXPECT_EQ(kv::check_program_entry(nameless, &c), 2539);
  ProgramEntry callless{};
  PUT(callless.name, "N");
  EXPECT_EQ(kv::check_program_entry(callless, &c), 2538);
}

// Values and file names a shell would split, expand or take for options stay one argument
// each, byte for byte.
TEST_F(ProgramMenu, HostileValuesAndNamesStayOneArgumentEach) {
  const std::vector<std::string> hostile = {"$(touch PWNED)", "a\"b'c", "two  words", "-rf", "`id`;ls|x", "*"};
  // The file's host name is no DOS name: it has an alias, and the program gets the host
  // file behind it.
  const std::string host_name = "$(touch PWNED) \"q\" -rf.txt";
  kvtest::write_file(c("WORK/" + host_name), "x");
  panes("\\WORK");
  ASSERT_EQ(kv::source_pane().count, 1);
  kv::pane_set_selected(kv::source_pane(), 0, true);
  ProgramEntry& e = entry(2, "Args", "printf %1 %s");
  PUT(e.title[0], "Valeur");
  save();
  for (const std::string& v : hostile) {
    script("dialog USERPARA\n  set 667 " + v + "\n  press 1\n");
    kv::dispatch_command(9151);
    ASSERT_FALSE(launches().empty()) << v << transcript();
    const auto& r = launches().back();
    ASSERT_EQ(r.argv.size(), 3u) << v << transcript();
    EXPECT_EQ(r.argv[0], kv::ui::find_on_path("printf"));
    EXPECT_EQ(r.argv[1], v);
    EXPECT_EQ(r.argv[2], c("WORK/" + host_name));
    EXPECT_EQ(r.cwd, dir.path() + "/c/WORK");
  }
  // A line break inside a value (typed into a field) is one argument as well.
  std::string values[7] = {"one\ntwo"};
  auto words = kv::build_call_words(e, values, "", nullptr);
  kv::ui::LaunchRequest r;
  ASSERT_EQ(kv::resolve_command_line(words, &r), 0);
  EXPECT_EQ(r.argv, (std::vector<std::string>{kv::ui::find_on_path("printf"), "one\ntwo"}));
  EXPECT_FALSE(fotest::fs::exists(c("WORK/PWNED")));
}

TEST_F(ProgramMenu, RealStartWritesTheArgumentsInTheChildsDirectory) {
  // A helper that writes its working directory and its arguments, NUL-separated.
  const std::string out = dir.path() + "/argv.out";
  kvtest::write_file(c("WORK/TOOL.SH"), "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '" +
                                            out + ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n");
  ::chmod(c("WORK/TOOL.SH").c_str(), 0755);
  const std::string before = fotest::fs::current_path();
  screen.set_real_launch(true);
  std::vector<CallWord> words = {{"C:\\WORK\\TOOL.SH", false}, {"$(x) \"y\"", false}, {"-n", false}, {"a\nb", false}};
  ASSERT_EQ(kv::launch_words(words, kv::ui::kShowNormal), 0) << message();
  for (int i = 0; i < 200 && !fotest::fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(kvtest::read_file(out), dir.path() + "/c/WORK\n" + std::string("$(x) \"y\"\0-n\0a\nb\0", 16));
  EXPECT_EQ(fotest::fs::current_path().string(), before);  // our own directory stays

  // A program that cannot start is a failure, not a start.
  words = {{"C:\\WORK\\TOOL.SH", false}};
  ::chmod(c("WORK/TOOL.SH").c_str(), 0644);
  EXPECT_EQ(kv::launch_words(words, kv::ui::kShowNormal), 2090);
  EXPECT_EQ(message(), "ERREUR  : Impossible de charger le programme");
}

TEST_F(ProgramMenu, ResolvingProgramsAndPaths) {
  kvtest::write_file(c("WORK/A.TXT"), "a");
  struct Case {
    std::vector<CallWord> words;
    int result;
    std::string program, cwd, arg;
  } cases[] = {
      // The program's directory becomes the child's.
      {{{"C:\\WORK\\A.TXT", false}}, 0, c("WORK/A.TXT"), c("WORK"), ""},
      // A DOS path among the arguments is handed over as its host file.
      {{{"cat", false}, {"C:\\WORK\\A.TXT", false}}, 0, kv::ui::find_on_path("cat"), "", c("WORK/A.TXT")},
      {{{"CAT.EXE", false}}, 0, kv::ui::find_on_path("cat"), "", ""},
      {{{"NO-SUCH-PROGRAM", false}}, 2090, "", "", ""},
      {{{"C:\\WORK\\NONE.EXE", false}}, 2090, "", "", ""},
      // A file inside a disk image has no host file to hand over.
      {{{"cat", false}, {"A:\\X.TXT", true}}, 3800, "", "", ""},
      {{}, 2090, "", "", ""},
  };
  for (const Case& k : cases) {
    kv::ui::LaunchRequest r;
    EXPECT_EQ(kv::resolve_command_line(k.words, &r), k.result) << kv::command_line_text(k.words);
    if (k.result != 0) continue;
    EXPECT_EQ(r.argv[0], k.program);
    if (!k.cwd.empty()) {
      EXPECT_EQ(r.cwd, k.cwd);
    }
    if (!k.arg.empty()) {
      EXPECT_EQ(r.argv.at(1), k.arg);
    }
  }
}

TEST_F(ProgramMenu, EntryWithoutFieldsRunsAtOnceAndAnEmptyOneIsRefused) {
  entry(0, "Vrai", "true");
  save();
  kv::dispatch_command(9149);
  ASSERT_EQ(launches().size(), 1u);
  EXPECT_EQ(launches()[0].argv, (std::vector<std::string>{kv::ui::find_on_path("true")}));
  EXPECT_EQ(transcript().find("DIALOG USERPARA"), std::string::npos);
  kv::dispatch_command(9150);
  EXPECT_EQ(message(), "ERREUR  : Menu Fichier modifié ou supprimé");
  EXPECT_EQ(launches().size(), 1u);

  // Too long a line keeps the dialog open.
  ProgramEntry& e = entry(3, "Long", "true %1");
  PUT(e.title[0], "T");
  PUT(e.ident[0], std::string(20, '-'));  // 5 + 20 + 180 characters
  save();
  script("dialog USERPARA\n  set 667 " + std::string(180, 'z') + "\n  press 1\ndialog USERPARA\n  press 2\n");
  kv::dispatch_command(9152);
  EXPECT_EQ(message(), "ERREUR  : Chaîne trop longue");
  EXPECT_EQ(launches().size(), 1u);
}

TEST_F(ProgramMenu, LaunchByAssociationPresetsTheDocument) {
  kvtest::write_file(c("WORK/A.TXT"), "a");
  kvtest::write_file(c("WORK/B.XYZ"), "b");
  kvtest::write_file(c("WORK/C.TWO"), "c");
  ASSERT_TRUE(kv::write_profile_string("Extensions", "txt", "cat ^.txt"));
  ASSERT_TRUE(kv::write_profile_string("Extensions", "two", "cat ^.a ^.b"));
  panes("\\WORK");
  select("A", "TXT");
  script("dialog CALL\n  press 702\n");
  kv::dispatch_command(9166);
  EXPECT_NE(transcript().find("  701: C:\\WORK\\A.txt"), std::string::npos) << transcript();
  ASSERT_EQ(launches().size(), 1u);
  EXPECT_EQ(launches()[0].argv, (std::vector<std::string>{kv::ui::find_on_path("cat"), c("WORK/A.TXT")}));

  kv::pane_set_selected(kv::source_pane(), kv::pane_find_entry(kv::source_pane(), "A", "TXT"), false);
  select("B", "XYZ");
  kv::dispatch_command(9166);
  EXPECT_EQ(message(), "ERREUR  : Impossible de charger le programme");
  kv::pane_set_selected(kv::source_pane(), kv::pane_find_entry(kv::source_pane(), "B", "XYZ"), false);
  select("C", "TWO");
  kv::dispatch_command(9166);
  EXPECT_EQ(message(), "ERREUR  : Plusieurs ^ introduits dans la relation");
  EXPECT_EQ(launches().size(), 1u);
}

}  // namespace

namespace {

TEST_F(ProgramMenu, AssociationsAreListedAddedChangedAndDeleted) {
  kvtest::write_file(c("WINDOWS/WIN.INI"), "[Extensions]\r\ntxt=notepad.exe ^.txt\r\nlongkey=x ^.y\r\nbmp=pbrush.exe ^.bmp\r\n");
  // A new extension that exists is refused; a new one is written; "txt" is changed and
  // "bmp" deleted.
  script("dialog LINKEXT\n  press 444\n"
         "dialog LINKEXT2\n  set 447 txt\n  set 448 x ^.txt\n  press 1\n"
         "dialog LINKEXT\n  press 444\n"
         "dialog LINKEXT2\n  set 447 doc\n  press 1\n"
         "dialog LINKEXT2\n  set 447 doc\n  set 448 write.exe ^.doc\n  press 1\n"
         "dialog LINKEXT\n  select 443 0\n  press 446\n"
         "dialog LINKEXT4\n  set 448 cat ^.txt\n  press 1\n"
         "dialog LINKEXT\n  select 443 1\n  press 445\n"
         "dialog LINKEXT3\n  press 1\n"
         "dialog LINKEXT\n  press 1\n");
  kv::dispatch_command(9190);
  EXPECT_NE(transcript().find("MSG ERREUR  : L'extension existe déjà"), std::string::npos) << transcript();
  EXPECT_NE(transcript().find("MSG ERREUR  : Aucune entrée effectuée"), std::string::npos);
  EXPECT_NE(transcript().find("Windows et les fichiers d'extension 'bmp' ?"), std::string::npos);
  EXPECT_EQ(kvtest::read_file(c("WINDOWS/WIN.INI")),
            "[Extensions]\r\ntxt=cat ^.txt\r\nlongkey=x ^.y\r\ndoc=write.exe ^.doc\r\n");
}

}  // namespace

namespace {

TEST_F(ProgramMenu, MenuEditorChecksThenSaves) {
  // A call using %3 without a title is refused for that entry, the dialog stays; with the
  // title given, the menu is saved and its item named.
  script("dialog USERMENU\n  select 662 4\n  set 663 Liste\n  set 657 ls %3\n  press 1\n"
         "dialog KVINFO\n  press 1\n"
         "dialog USERMENU\n  select 658 2\n  set 664 Options\n  set 665 -\n  press 1\n");
  kv::dispatch_command(9182);
  EXPECT_NE(transcript().find("Aucune description de '%3' dans l'entrée 4."), std::string::npos) << transcript();
  kv::ProgramMenuFile m;
  ASSERT_EQ(kv::program_menu_read_file(kv::program_file("USERMENU.KV2"), &m), 0);
  EXPECT_STREQ(m.entry[4].name, "Liste");
  EXPECT_STREQ(m.entry[4].call, "ls %3");
  EXPECT_STREQ(m.entry[4].title[2], "Options");
  EXPECT_STREQ(m.entry[4].ident[2], "-");
  EXPECT_EQ(kv::program_menu_item(4), "&4 : Liste\t^4");
}

}  // namespace
