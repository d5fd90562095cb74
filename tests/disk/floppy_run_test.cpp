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

// What a user saw from the work window on: the lines between "MODELESS DISKWORK" and the
// end, without the controls' texts and the note of a picture the headless run cannot take.
std::string from_work_window(const std::string& t) {
  std::string out;
  size_t at = t.find("MODELESS DISKWORK");
  while (at != std::string::npos && at < t.size()) {
    size_t nl = t.find('\n', at);
    std::string line = t.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (line.rfind("  ", 0) != 0) {
      if (line.rfind("SCREENSHOT ", 0) == 0) line = "SCREENSHOT";
      out += line + "\n";
    }
    at = nl == std::string::npos ? nl : nl + 1;
  }
  return out;
}

// The format of a disk with a bad track in both backends: a `sleep` inside the work lets it
// end, a picture of the final map is taken, and the block presses the final "Ok"; a run
// whose script holds no block for the window ends with the window closed unanswered.
// Both backends write the same lines.
TEST(FloppyRun, TheFinalOkIsPressedAfterASleepAndAUsedUpScriptEndsTheRun) {
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  struct Case {
    const char* name;
    std::string tail;       // after the format's own dialog
    const char* expected;   // how the window ends
  };
  const std::string shot = "map.png";
  const Case cases[] = {
      {"pressed", "sleep 800\nscreenshot " + shot + "\ndialog DISKWORK\n press 2\nwait\nquit\n",
       "END DISKWORK press 2 \"Ok\" -> 0\n"},
      {"used up", "", "UNANSWERED DISKWORK -> cancel\nCLOSE DISKWORK\n"},
  };
  for (const Case& c : cases) {
    std::string seen[2];
    for (int qt = 0; qt < 2; ++qt) {
      SCOPED_TRACE(std::string(c.name) + (qt ? " (Qt)" : " (headless)"));
      kvtest::TempDir dir;
      const std::string start = "cd " + dir.path() + " && KV_MACHINE=" + dir.path() + "/m ";
      const std::string env = start + (qt ? "QT_QPA_PLATFORM=offscreen" : "KV_HEADLESS=1") +
                              " KV_TRANSCRIPT=out.txt ";
      kvtest::write_file(dir / "q.txt", "quit\n");
      ASSERT_EQ(kvtest::run(start + "KV_HEADLESS=1 KV_SCRIPT=q.txt timeout 60 " + program() +
                            " 2>err.txt"), 0);
      kvtest::write_file(dir / "m/a.img.faults", "sectors 900-917 all\n");
      kvtest::write_file(dir / "run.txt",
                         "menu floppy_format\ndialog DISKFORMAT\n select 445 0\n check 510 1\n"
                         " press 1\n" + c.tail);
      ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=run.txt timeout 30 " + program() + " 2>err.txt"), 0)
          << kvtest::read_file(dir / "out.txt");
      const std::string t = kvtest::read_file(dir / "out.txt");
      seen[qt] = from_work_window(t);
      EXPECT_NE(seen[qt].find(c.expected), std::string::npos) << t;
      if (qt && !c.tail.empty()) {
        EXPECT_EQ(t.find("SCREENSHOT " + shot + " failed"), std::string::npos) << t;
        EXPECT_GT(kvtest::read_file(dir / shot).size(), 1000u);
      }
      // The work ended before the window did: the bad track is marked in the FAT.
      kvtest::write_file(dir / "m/a.img.faults", "");
      std::string out;
      EXPECT_EQ(kvtest::run("mdir -i " + (dir / "m/a.img") + " :: 2>&1", &out), 0) << out;
      EXPECT_NE(out.find("1 448 448 bytes free"), std::string::npos) << out;
    }
    EXPECT_EQ(seen[0], seen[1]) << c.name;
  }
}

}  // namespace
