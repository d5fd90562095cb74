// The real program, headless, driven by a script as a user would: the commands of this
// folder are reachable from the menu of the main view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/oracle.h"

namespace {

std::string program() { return std::string(KV_BINARY_DIR) + "/kestrelvane"; }

TEST(FileopsProgram, NewDirectoryAndDirectoryInformationFromTheMenu) {
  kvtest::TempDir dir;
  std::string env = "cd " + dir.path() + " && KV_HEADLESS=1 KV_MACHINE=" + dir.path() + "/m ";
  kvtest::write_file(dir / "q.txt", "quit\n");
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=q.txt timeout 60 " + program()), 0);
  kvtest::write_file(dir / "run.txt",
                     "wait\n"
                     "menu 9117\n"
                     "dialog GETNAME\n  set 421 NEUF\n  press 1\n"
                     "wait\n"
                     "show panes\n"
                     "menu 9021\n"
                     "dialog DIRINFO\n  press 1\n"
                     "wait\n"
                     "quit\n");
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=run.txt KV_TRANSCRIPT=out.txt timeout 60 " + program() + " 2>err.txt"), 0)
      << kvtest::read_file(dir / "err.txt");
  std::string t = kvtest::read_file(dir / "out.txt");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/m/c/NEUF")) << t;
  EXPECT_NE(t.find("NEUF         <DIR>"), std::string::npos) << t;
  EXPECT_NE(t.find("DIALOG DIRINFO \"Informations sur le disque source\""), std::string::npos) << t;
  // Nothing selected: nothing counted.
  EXPECT_NE(t.find("  652: 0\n"), std::string::npos) << t;
  EXPECT_NE(t.find("  653: 0 octets\n"), std::string::npos) << t;
}

}  // namespace
