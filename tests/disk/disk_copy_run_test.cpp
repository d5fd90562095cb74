// Disk copy and the disk image file in the real program's Qt window (offscreen), driven by a
// script as a user would: A: copied onto a second disk put in through the prompt, pictures
// of the track map taken while the work window waits, the copy saved as an image file and
// restored onto the disk in B:.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/oracle.h"

namespace {

std::string program() { return std::string(KV_BINARY_DIR) + "/kestrelvane"; }
std::string q(const std::string& s) { return "'" + s + "'"; }

TEST(DiskCopyRun, CopyThenImageAndRestoreInTheWindow) {
  ASSERT_TRUE(kvtest::require_tool("mdir"));
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  kvtest::TempDir dir;
  const std::string m = dir / "m";
  const std::string env = "cd " + dir.path() + " && QT_QPA_PLATFORM=offscreen KV_MACHINE=" + m +
                          " KV_TRANSCRIPT=out.txt ";
  kvtest::write_file(dir / "q.txt", "quit\n");
  ASSERT_EQ(kvtest::run("cd " + dir.path() + " && KV_HEADLESS=1 KV_MACHINE=" + m +
                        " KV_SCRIPT=q.txt timeout 60 " + program() + " 2>err.txt"), 0)
      << kvtest::read_file(dir / "err.txt");
  kvtest::write_file(dir / "note.txt", "kept on every copy\r\n");
  ASSERT_EQ(kvtest::run("MTOOLS_SKIP_CHECK=1 mcopy -i " + q(m + "/a.img") + " " +
                        q(dir / "note.txt") + " ::NOTE.TXT"), 0);
  ASSERT_EQ(kvtest::run("MTOOLS_SKIP_CHECK=1 mformat -C -i " + q(dir / "t.img") + " -f 1440 :: && "
                        "MTOOLS_SKIP_CHECK=1 mformat -C -i " + q(m + "/r.img") + " -f 1440 ::"), 0);
  std::ofstream(m + "/machine.ini", std::ios::app) << "B=floppy:r.img\nB.type=1440\n";

  const std::string shot1 = dir / "copy.png", shot2 = dir / "image.png";
  kvtest::write_file(dir / "run.txt",
                     "menu floppy_copy\n"
                     "dialog DISKFIRST\n select 445 0\n press 1\n"
                     "dialog DISKCOPY\n press 433\n"
                     "dialog DISKCHG\n set 704 " + (dir / "t.img") + "\n press 1\n"
                     "dialog DISKCOPY\n check 201 0\n press 1\n"
                     "sleep 300\nscreenshot " + shot1 + "\n"
                     "dialog DISKWORK\n press 2\n"
                     "dialog DISKCOPY\n press 2\n"
                     "wait\n"
                     "menu floppy_to_image\n"
                     "dialog DISKFIRST\n select 445 0\n press 1\n"
                     "dialog GETNAME\n set 421 copya\n set 420 img\n press 1\n"
                     "sleep 300\nscreenshot " + shot2 + "\n"
                     "dialog DISKWORK\n press 2\n"
                     "wait\n"
                     "menu image_to_floppy\n"
                     "dialog DISKFIRST\n select 445 1\n press 1\n"
                     "dialog FILEDISK\n press 1\n"
                     "sleep 300\n"  // a press before the end would cancel the restore
                     "dialog DISKWORK\n press 2\n"
                     "wait\nquit\n");
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=run.txt timeout 60 " + program() + " 2>err.txt"), 0)
      << kvtest::read_file(dir / "err.txt") << kvtest::read_file(dir / "out.txt");
  const std::string t = kvtest::read_file(dir / "out.txt");
  // The pictures were taken while the work window stood, before its button was pressed.
  const size_t shot = t.find("SCREENSHOT " + shot1);
  ASSERT_NE(shot, std::string::npos) << t;
  EXPECT_GT(t.find("CLOSE DISKWORK", shot), t.find("MODELESS DISKWORK \"Ecriture sur la disquette cible...\""));
  EXPECT_EQ(t.find("SCREENSHOT " + shot1 + " failed"), std::string::npos) << t;
  EXPECT_NE(t.find("SCREENSHOT " + shot2 + "\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("UNANSWERED"), std::string::npos) << t;
  EXPECT_GT(std::filesystem::file_size(shot1), 1000u);

  std::string out;
  EXPECT_EQ(kvtest::run("cmp " + q(m + "/a.img") + " " + q(dir / "t.img"), &out), 0) << out;
  EXPECT_EQ(kvtest::run("dd if=" + q(m + "/c/COPYA.IMG") + " bs=42 skip=1 2>/dev/null | cmp - " +
                        q(m + "/a.img"), &out), 0) << out;
  EXPECT_EQ(kvtest::run("cmp " + q(m + "/a.img") + " " + q(m + "/r.img"), &out), 0) << out;
  for (const std::string& img : {dir / "t.img", m + "/r.img"}) {
    EXPECT_EQ(kvtest::run("fsck.fat -n " + q(img) + " >/dev/null 2>&1"), 0) << img;
    EXPECT_EQ(kvtest::run("MTOOLS_SKIP_CHECK=1 mtype -i " + q(img) + " ::NOTE.TXT", &out), 0);
    EXPECT_EQ(out, "kept on every copy\r\n") << img;
  }
}

}  // namespace
