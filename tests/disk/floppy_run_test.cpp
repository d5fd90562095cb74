// The floppy commands in the real program, driven by a script from the menu as a user would.
#include <gtest/gtest.h>

#include <string>

#include "support/oracle.h"

namespace {

std::string program() { return std::string(KV_BINARY_DIR) + "/kestrelvane"; }

TEST(FloppyRun, FormatFromTheMenuWithABadTrackThenSurfaceTest) {
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  kvtest::TempDir dir;
  const std::string env = "cd " + dir.path() + " && KV_HEADLESS=1 KV_MACHINE=" + dir.path() +
                          "/m KV_TRANSCRIPT=out.txt ";
  kvtest::write_file(dir / "q.txt", "quit\n");
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=q.txt timeout 60 " + program() + " 2>err.txt"), 0)
      << kvtest::read_file(dir / "err.txt");
  // Track 25 head 0 of the 1.44 MB disk in A: fails.
  kvtest::write_file(dir / "m/a.img.faults", "sectors 900-917 all\n");
  kvtest::write_file(dir / "run.txt",
                     "menu floppy_format\n"
                     "dialog DISKFORMAT\n select 445 0\n check 510 1\n press 1\n"
                     "wait\nshow message\n"
                     "menu floppy_verify\n"
                     "dialog DISKFIRST\n select 445 0\n press 1\n"
                     "dialog DISKWORK\n press 2\n"
                     "wait\nclose\n");
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=run.txt timeout 60 " + program() + " 2>err.txt"), 0)
      << kvtest::read_file(dir / "err.txt");
  const std::string t = kvtest::read_file(dir / "out.txt");
  EXPECT_NE(t.find("MODELESS DISKWORK \"Formatage de la disquette\""), std::string::npos) << t;
  EXPECT_NE(t.find("MODELESS DISKWORK \"Recherche d'erreurs physiques\""), std::string::npos) << t;
  EXPECT_EQ(t.find("UNANSWERED DISKFORMAT"), std::string::npos) << t;
  kvtest::write_file(dir / "m/a.img.faults", "");
  std::string out;
  EXPECT_EQ(kvtest::run("mdir -i " + (dir / "m/a.img") + " :: 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("1 448 448 bytes free"), std::string::npos) << out;
}

}  // namespace
