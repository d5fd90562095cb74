// The real program, run headless with a script, as the end-to-end harness drives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/sparse_files.h"

namespace {

std::string program() { return std::string(KV_BINARY_DIR) + "/kestrelvane"; }

// The program in `dir` with run.txt as its script and out.txt as its transcript, under one
// backend ("KV_HEADLESS=1" or a Qt platform), its standard error in err.txt.
std::string scripted_run(const kvtest::TempDir& dir, const char* backend, const std::string& args) {
  return "cd " + dir.path() + " && env -u KV_HEADLESS " + backend +
         " KV_SCRIPT=run.txt KV_TRANSCRIPT=out.txt KV_MACHINE=m timeout 60 " + program() + " " + args +
         " 2>err.txt";
}

TEST(ProgramRun, ScriptedRunWritesTheTranscriptAndQuits) {
  kvtest::TempDir dir;
  kvtest::write_file(dir / "run.txt",
                     "wait\nshow message\nmenu 9027\nclose\n");
  std::string cmd = "cd " + dir.path() + " && KV_HEADLESS=1 KV_MACHINE=" + dir.path() +
                    "/m KV_SCRIPT=run.txt KV_TRANSCRIPT=out.txt timeout 60 " + program() +
                    " 2>err.txt";
  ASSERT_EQ(kvtest::run(cmd), 0) << kvtest::read_file(dir / "err.txt");
  std::string t = kvtest::read_file(dir / "out.txt");
  EXPECT_NE(t.find("TITLE Kestrelvane pour Windows - Version 2.00"), std::string::npos) << t;
  EXPECT_NE(t.find("MENU 9027"), std::string::npos) << t;
  EXPECT_NE(t.find("CLOSE main window"), std::string::npos) << t;
}

TEST(ProgramRun, AnAnswerForAControlTheDialogLacksFailsTheRun) {
  kvtest::TempDir dir;
  // SETLFW's 555 is a button: a check there is a mistake in the script.
  kvtest::write_file(dir / "run.txt", "wait\nkey F2\ndialog SETLFW\n check 555 1\n press 553\nwait\nclose\n");
  std::string cmd = "cd " + dir.path() + " && KV_HEADLESS=1 KV_MACHINE=" + dir.path() +
                    "/m KV_SCRIPT=run.txt KV_TRANSCRIPT=out.txt timeout 60 " + program() +
                    " 2>err.txt";
  EXPECT_NE(kvtest::run(cmd), 0);
  std::string t = kvtest::read_file(dir / "out.txt");
  EXPECT_NE(t.find("ERROR script line 4: check 555: control 555 of SETLFW is not one that check acts on"),
            std::string::npos) << t;
  EXPECT_NE(t.find("END SETLFW press 553"), std::string::npos) << t;
  EXPECT_NE(kvtest::read_file(dir / "err.txt").find("check 555"), std::string::npos);
}

TEST(ProgramRun, StartupFailureShowsItsBoxAndExitsNonZero) {
  kvtest::TempDir dir;
  // First run makes the machine; then the table file is cut short.
  std::string env = "cd " + dir.path() + " && KV_HEADLESS=1 KV_MACHINE=" + dir.path() + "/m ";
  kvtest::write_file(dir / "q.txt", "quit\n");
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=q.txt timeout 60 " + program()), 0);
  ASSERT_EQ(kvtest::run("truncate -s 1367 " + dir.path() + "/m/c/KV2/kstdata2.bin"), 0);
  int rc = kvtest::run(env + "KV_SCRIPT=q.txt KV_TRANSCRIPT=out.txt timeout 60 " + program());
  EXPECT_NE(rc, 0);
  std::string t = kvtest::read_file(dir / "out.txt");
  EXPECT_NE(t.find("BOX \"Kestrelvane\": ERREUR : Impossible de lire le contenu du fichier"),
            std::string::npos)
      << t;
}

TEST(ProgramRun, WithoutADisplayItSaysHowToStart) {
  std::string out;
  int rc = kvtest::run("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u KV_HEADLESS " +
                           program() + " 2>&1",
                       &out);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(out.find("xvfb-run"), std::string::npos) << out;
}

TEST(ProgramRun, ImagesAndFoldersOnTheCommandLineAreShownAsDrivesOfThisRunOnly) {
  ASSERT_TRUE(kvtest::require_tool("mkfs.fat") && kvtest::require_tool("mcopy"));
  kvtest::TempDir dir;
  const std::string env = "cd " + dir.path() + " && KV_HEADLESS=1 KV_SCRIPT=run.txt ";
  kvtest::write_file(dir / "q.txt", "quit\n");
  ASSERT_EQ(kvtest::run("cd " + dir.path() + " && KV_HEADLESS=1 KV_SCRIPT=q.txt timeout 60 " +
                        program() + " --machine m"),
            0);
  const std::string ini = kvtest::read_file(dir / "m/machine.ini");
  ASSERT_FALSE(ini.empty());

  kvtest::write_file(dir / "hello.txt", "hello\r\n");
  ASSERT_EQ(kvtest::run("cd " + dir.path() + " && mkfs.fat -C -F 16 -s 2 -n DATA d.img 8192 >/dev/null" +
                        " && mcopy -i d.img hello.txt ::HELLO.TXT && mkdir -p fold && echo x > fold/note.txt"),
            0);
  kvtest::write_file(dir / "run.txt", "wait\nshow panes\nclose\n");
  ASSERT_EQ(kvtest::run(env + "KV_TRANSCRIPT=out.txt timeout 60 " + program() +
                        " --machine m d.img fold 2>err.txt"),
            0)
      << kvtest::read_file(dir / "err.txt");
  std::string t = kvtest::read_file(dir / "out.txt");
  // The image is D: in the Source pane, the folder E: in the Target pane.
  EXPECT_NE(t.find("PANE 0 Source : D:data \\*.*"), std::string::npos) << t;
  EXPECT_NE(t.find("HELLO    TXT         7"), std::string::npos) << t;
  EXPECT_NE(t.find("PANE 1 Cible : E:"), std::string::npos) << t;
  EXPECT_NE(t.find("NOTE     TXT"), std::string::npos) << t;
  EXPECT_EQ(kvtest::read_file(dir / "m/machine.ini"), ini);

  // An image that is no FAT volume ends the start with status 2, before any window.
  kvtest::write_file(dir / "junk.img", std::string(3000, 'j'));
  EXPECT_EQ(kvtest::run(env + "KV_TRANSCRIPT=junk.txt timeout 60 " + program() +
                        " --machine m junk.img 2>err.txt"),
            2);
  EXPECT_NE(kvtest::read_file(dir / "err.txt").find("cannot mount '" + dir.path() + "/junk.img'"),
            std::string::npos)
      << kvtest::read_file(dir / "err.txt");
  EXPECT_EQ(kvtest::read_file(dir / "junk.txt").find("TITLE"), std::string::npos);
}

TEST(ProgramRun, TheCommandLineIsReadBeforeAnythingElse) {
  kvtest::TempDir dir;
  kvtest::write_file(dir / "plain", "x");
  struct Case {
    std::string args;
    int rc;
    std::string out;  // a part of what it printed (standard output and error)
  } cases[] = {
      {"--help", 0, "Usage: kestrelvane [OPTION]... [IMAGE | FOLDER]..."},
      {"--version", 0, "kestrelvane 2."},
      {"--frobnicate", 2, "kestrelvane: unknown option '--frobnicate'\nTry 'kestrelvane --help'"},
      {"--machine", 2, "option '--machine' needs a machine folder"},
      {"--machine plain", 2, "'plain' is not a folder"},
      {"nothing.img", 2, "cannot open 'nothing.img': No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string out;
    // No display and no script: what is checked here needs neither.
    int rc = kvtest::run("cd " + dir.path() + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM" +
                             " -u KV_HEADLESS KV_MACHINE=" + dir.path() + "/m timeout 60 " + program() + " " +
                             c.args + " 2>&1",
                         &out);
    EXPECT_EQ(rc, c.rc) << c.args << ": " << out;
    EXPECT_NE(out.find(c.out), std::string::npos) << c.args << ": " << out;
  }
  // None of them made a machine.
  EXPECT_NE(kvtest::run("test -e " + dir.path() + "/m"), 0);
}


// The individual attributes driven by a script in both backends: each question of the
// modeless ATTRIB takes its block when it is asked (its buttons enabled), not when the
// dialog opens.
TEST(ProgramRun, ModelessQuestionsTakeTheirBlocksWhenAsked) {
  for (const char* backend : {"KV_HEADLESS=1", "QT_QPA_PLATFORM=offscreen"}) {
    kvtest::TempDir dir;
    ASSERT_EQ(kvtest::run("cd " + dir.path() + " && mkdir -p src dst && echo a > src/a.txt && echo b > src/b.txt" +
                          " && echo c > src/c.txt"),
              0);
    kvtest::write_file(dir / "run.txt",
                       "menu 9003\nmenu 9079\n"
                       "dialog ATTRMODE\n  check 702 1\n  press 1\n"
                       "dialog ATTRIB\n  check 735 1\n  press 737\n"
                       "dialog ATTRIB\n  press 738\n"
                       "dialog ATTRIB\n  check 734 1\n  press 737\n"
                       "wait\nkey Esc\nwait\nquit\n");
    const std::string cmd = scripted_run(dir, backend, "src dst");
    ASSERT_EQ(kvtest::run(cmd), 0) << backend << ": " << kvtest::read_file(dir / "err.txt");
    const std::string t = kvtest::read_file(dir / "out.txt");
    EXPECT_NE(t.find("A.TXT..........avant A... Apr\xc3\xa8s A.R."), std::string::npos) << backend << "\n" << t;
    EXPECT_NE(t.find("B.TXT..........non trait\xc3\xa9"), std::string::npos) << backend << "\n" << t;
    EXPECT_NE(t.find("C.TXT..........avant A... Apr\xc3\xa8s AH.."), std::string::npos) << backend << "\n" << t;
    EXPECT_EQ(t.find("refused"), std::string::npos) << backend << "\n" << t;
    EXPECT_EQ(t.find("expected but not open"), std::string::npos) << backend << "\n" << t;
  }
}

// An Esc that the script gives while a copy works reaches the copy in either backend: the
// one file, once its copy has begun, is cancelled part-way and its target removed. In the
// window the Esc comes through the pump the copy calls between its buffers, as a key
// pressed at the screen would. The source is sparse (cheap to make and to read), the image
// gets its bytes written out whole: the copy would take seconds, far more than the Esc
// needs to arrive.
TEST(ProgramRun, AnEscDuringALongCopyCancelsItInEitherBackend) {
  ASSERT_TRUE(kvtest::require_tool("mkfs.fat"));
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  kvtest::TempDir dir;
  ASSERT_EQ(kvtest::run("mkdir " + (dir / "src")), 0);
  const uint64_t size = 512ull << 20;
  KV_MAKE_SPARSE_OR_SKIP(dir / "src/BIG.BIN", size,
                         std::vector<kvtest::SparsePiece>{{0, "first bytes"}, {size - 10, "last bytes"}});
  kvtest::write_file(dir / "run.txt",
                     "wait\nmenu 9003\nmenu copy\ndialog COPYMODE\n  press 1\nuntil BIG.BIN........Copie en cours\n"
                     "key Esc\nwait\nquit\n");
  for (const char* backend : {"KV_HEADLESS=1", "QT_QPA_PLATFORM=offscreen"}) {
    ASSERT_EQ(kvtest::run("cd " + dir.path() + " && rm -f d.img && mkfs.fat -C -F 16 d.img 1048576 >/dev/null"), 0);
    const std::string cmd = scripted_run(dir, backend, "src d.img");
    ASSERT_EQ(kvtest::run(cmd), 0) << backend << ": " << kvtest::read_file(dir / "err.txt");
    const std::string t = kvtest::read_file(dir / "out.txt");
    const size_t esc = t.find("KEY ESC");
    ASSERT_NE(esc, std::string::npos) << backend << "\n" << t;
    EXPECT_NE(t.find("BIG.BIN........Annul\xc3\xa9", esc), std::string::npos) << backend << "\n" << t;
    EXPECT_EQ(t.find("BIG.BIN........Ok"), std::string::npos) << backend << "\n" << t;
    std::string listing;
    kvtest::run("MTOOLS_SKIP_CHECK=1 mdir -b -i " + (dir / "d.img") + " :: 2>&1", &listing);
    EXPECT_EQ(listing.find("BIG"), std::string::npos) << backend << "\n" << listing;
  }
}

}  // namespace

// An `until` whose line never comes does not hang the run: once no work is left it says
// so and the script goes on, in either backend.
TEST(ProgramRun, AnUntilWhoseLineNeverComesSaysSoAndTheScriptGoesOn) {
  for (const char* backend : {"KV_HEADLESS=1", "QT_QPA_PLATFORM=offscreen"}) {
    kvtest::TempDir dir;
    ASSERT_EQ(kvtest::run("cd " + dir.path() + " && mkdir src"), 0);
    kvtest::write_file(dir / "run.txt", "wait\nuntil NO SUCH LINE\nshow panes\nquit\n");
    const std::string cmd = scripted_run(dir, backend, "src");
    ASSERT_EQ(kvtest::run(cmd), 0) << backend << ": " << kvtest::read_file(dir / "err.txt");
    const std::string t = kvtest::read_file(dir / "out.txt");
    const size_t said = t.find("SCRIPT until \"NO SUCH LINE\": no such line came");
    ASSERT_NE(said, std::string::npos) << backend << "\n" << t;
    EXPECT_NE(t.find("PANE 0 Source", said), std::string::npos) << backend << "\n" << t;
  }
}

// The script's typed characters reach the edit control of either backend: a new text typed
// and saved is on the disk byte for byte (an accented letter as its ANSI byte).
TEST(ProgramRun, TypedTextReachesTheEditorAndIsSaved) {
  for (const char* backend : {"KV_HEADLESS=1", "QT_QPA_PLATFORM=offscreen"}) {
    kvtest::TempDir dir;
    kvtest::write_file(dir / "run.txt",
                       "wait\nmenu 9098\nwait\ntype Bonjour \xC3\xA9t\xC3\xA9\nkey Enter\ntype finx\nkey Backspace\n"
                       "menu 9043\ndialog GETNAME\n  set 421 HELLO\n  press 1\nwait\n"
                       "menu 9035\nwait\nquit\n");
    std::string cmd = "cd " + dir.path() + " && env -u KV_HEADLESS " + backend + " KV_MACHINE=" + dir.path() +
                      "/m KV_SCRIPT=run.txt KV_TRANSCRIPT=out.txt timeout 60 " + program() + " 2>err.txt";
    ASSERT_EQ(kvtest::run(cmd), 0) << backend << kvtest::read_file(dir / "err.txt");
    EXPECT_EQ(kvtest::read_file(dir / "m/c/HELLO.TXT"), "Bonjour \xE9t\xE9\r\nfin")
        << backend << kvtest::read_file(dir / "out.txt");
  }
}

// Two files selected with the keys and edited one after the other from Ctrl+D: the first is
// changed and saved, the second passed with "Suivant", which ends the walk.
TEST(ProgramRun, SelectedFilesAreOfferedToTheEditorOneByOne) {
  for (const char* backend : {"KV_HEADLESS=1", "QT_QPA_PLATFORM=offscreen"}) {
    kvtest::TempDir dir;
    const std::string env = "cd " + dir.path() + " && env -u KV_HEADLESS " + backend + " KV_MACHINE=" +
                            dir.path() + "/m KV_TRANSCRIPT=out.txt ";
    kvtest::write_file(dir / "q.txt", "quit\n");
    ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=q.txt timeout 60 " + program() + " 2>err.txt"), 0);
    kvtest::write_file(dir / "m/c/A.TXT", "aaa\r\n");
    kvtest::write_file(dir / "m/c/B.TXT", "bbb");
    // C:\ lists KV2 and WINDOWS before the two files.
    kvtest::write_file(dir / "run.txt",
                       "wait\nkey Down\nkey Down\nkey Down\nkey Space\nkey Down\nkey Space\n"
                       "key Ctrl+D\nwait\ndialog EDFILE\n  press 1\nwait\n"
                       "type x\nkey F2\ndialog EXISTS\n  press 1\nwait\n"
                       "key Esc\nwait\ndialog EDFILE\n  press 3\nwait\nquit\n");
    ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=run.txt timeout 60 " + program() + " 2>err.txt"), 0)
        << backend << kvtest::read_file(dir / "err.txt");
    const std::string t = kvtest::read_file(dir / "out.txt");
    EXPECT_NE(t.find("  190: A.TXT"), std::string::npos) << backend << t;
    EXPECT_NE(t.find("  190: B.TXT"), std::string::npos) << backend << t;
    EXPECT_NE(t.find("END EDFILE press 3"), std::string::npos) << backend << t;
    EXPECT_NE(t.find("WORK CLOSE Editeur de texte"), std::string::npos) << backend << t;
    EXPECT_EQ(t.find("UNANSWERED"), std::string::npos) << backend << t;
    EXPECT_EQ(kvtest::read_file(dir / "m/c/A.TXT"), "xaaa\r\n") << backend;
    EXPECT_EQ(kvtest::read_file(dir / "m/c/B.TXT"), "bbb") << backend;
  }
}
