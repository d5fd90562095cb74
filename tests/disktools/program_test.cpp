// The real program, headless, driven by a script as a user would: the disk tools from the
// menu on the floppy of the default machine.
#include <gtest/gtest.h>

#include <string>

#include "support/oracle.h"

namespace {

std::string program() { return std::string(KV_BINARY_DIR) + "/kestrelvane"; }

// Runs the program twice on one machine directory: the first run only starts and quits, the second
// does the scripted work, and outside tools then check the floppy image left behind.
TEST(DiskToolsProgram, InformationLabelMapAndPurgeFromTheMenu) {
  kvtest::TempDir dir;
  // The cd lets the bare names q.txt, run.txt, out.txt and err.txt resolve inside the temporary
  // directory.
  std::string env = "cd " + dir.path() + " && KV_HEADLESS=1 KV_MACHINE=" + dir.path() + "/m ";
  kvtest::write_file(dir / "q.txt", "quit\n");
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=q.txt timeout 60 " + program()), 0);
  // Button 555 is the first existing drive, here A:. The label is set first because the
  // information dialog must show it, and the purge comes last so the closing checks see its
  // result.
  kvtest::write_file(dir / "run.txt",
                     "wait\n"
                     "menu 9071\n"
                     "dialog SETLFW\n  press 555\n"
                     "dialog DISKNAME\n  set 301 essai\n  press 1\n"
                     "wait\n"
                     "menu 9067\n"
                     "dialog SETLFW\n  press 555\n"
                     "dialog DISKINFO\n  press 1\n"
                     "wait\n"
                     "menu 9064\n"
                     "dialog SETLFW\n  press 555\n"
                     "dialog DISKFAT\n  press 1\n"
                     "wait\n"
                     "menu 9059\n"
                     "dialog SETLFW\n  press 555\n"
                     "dialog DISKCLEAN2\n  press 1\n"
                     "wait\n"
                     "quit\n");
  // A script that hangs is killed after 60 seconds, and timeout's non-zero status then fails the
  // assertion.
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=run.txt KV_TRANSCRIPT=out.txt timeout 60 " + program() + " 2>err.txt"), 0)
      << kvtest::read_file(dir / "err.txt");
  const std::string t = kvtest::read_file(dir / "out.txt");
  EXPECT_NE(t.find("  608: Label : ESSAI (ESSAI)  Numéro de série : "), std::string::npos) << t;
  // The newline makes the match cover the whole value, not just a prefix.
  EXPECT_NE(t.find("  621: 12\n"), std::string::npos) << t;
  EXPECT_NE(t.find("DIALOG DISKFAT \"Topographie du disque\""), std::string::npos) << t;
  EXPECT_NE(t.find("  620: cells "), std::string::npos) << t;
  EXPECT_NE(t.find("MODELESS DISKCLEAN \"Purge du disque\""), std::string::npos) << t;
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  std::string out;
  // With -n fsck.fat only reports and repairs nothing.
  EXPECT_EQ(kvtest::run("fsck.fat -n " + (dir / "m/a.img") + " 2>&1", &out), 0) << out;
  EXPECT_EQ(kvtest::run("MTOOLS_SKIP_CHECK=1 mlabel -s -i " + (dir / "m/a.img") + " :: 2>&1", &out), 0);
  EXPECT_NE(out.find("ESSAI"), std::string::npos) << out;
}

}  // namespace
