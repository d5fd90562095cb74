// The real program, run headless with a script, as the end-to-end harness drives it.
#include <gtest/gtest.h>

#include <string>

#include "support/oracle.h"

namespace {

std::string program() { return std::string(KV_BINARY_DIR) + "/kestrelvane"; }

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

}  // namespace
