// The real program, headless, driven by a script as a user would: a file of C: edited in
// the binary editor and saved (checked with cmp), a root sector of the floppy edited in the
// disk editor and saved (checked with cmp -l and mdir).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/oracle.h"

namespace {

std::string program() { return std::string(KV_BINARY_DIR) + "/kestrelvane"; }

TEST(EditorsProgram, ABinaryEditAndASectorEditFromTheKeyboard) {
  kvtest::TempDir dir;
  std::string env = "cd " + dir.path() + " && KV_HEADLESS=1 KV_MACHINE=" + dir.path() + "/m ";
  kvtest::write_file(dir / "q.txt", "quit\n");
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=q.txt timeout 60 " + program()), 0);
  // ZZ.BIN sorts after the two directories of C:, so End puts the cursor on it.
  std::string bytes(100, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 3);
  kvtest::write_file(dir / "m/c/ZZ.BIN", bytes);
  std::string hello = dir / "hello.txt";
  kvtest::write_file(hello, "hi");
  ASSERT_EQ(0, kvtest::run("MTOOLS_SKIP_CHECK=1 mcopy -i " + (dir / "m/a.img") + " " + hello + " ::A.TXT"));
  kvtest::write_file(dir / "a.orig", kvtest::read_file(dir / "m/a.img"));
  kvtest::write_file(dir / "run.txt",
                     "wait\n"
                     "key End\n"
                     "key Ctrl+B\n"
                     "wait\n"
                     "type 4b56\n"
                     "key Down\n"
                     "key Tab\n"
                     "type Kv\n"
                     "key Ctrl+E\n"
                     "show work\n"
                     "key Esc\n"
                     "wait\n"
                     "menu sector_editor\n"
                     "dialog SETLFW\n  press 555\n"
                     "wait\n"
                     "key Ctrl+C\n"
                     "dialog DISKEDITLOAD\n  check 506 1\n  press 1\n"
                     "type 42\n"
                     "key Ctrl+E\n"
                     "show work\n"
                     "key Esc\n"
                     "wait\n"
                     "quit\n");
  ASSERT_EQ(kvtest::run(env + "KV_SCRIPT=run.txt KV_TRANSCRIPT=out.txt timeout 60 " + program() + " 2>err.txt"), 0)
      << kvtest::read_file(dir / "err.txt");
  const std::string t = kvtest::read_file(dir / "out.txt");
  EXPECT_NE(t.find("WORK OPEN Editeur binaire"), std::string::npos) << t;
  EXPECT_NE(t.find("  ROW 0 0 Lecteur A:   Secteur 19   Zone : Répertoire principal (0)"), std::string::npos) << t;
  EXPECT_EQ(std::string::npos, t.find("UNANSWERED")) << t;
  // Bytes 0-1 typed as hex; bytes 18-19 (the line below the cursor) as characters.
  bytes[0] = 0x4B;
  bytes[1] = 0x56;
  bytes[18] = 'K';
  bytes[19] = 'v';
  kvtest::write_file(dir / "expect.bin", bytes);
  EXPECT_EQ(0, kvtest::run("cmp " + (dir / "m/c/ZZ.BIN") + " " + (dir / "expect.bin")));
  std::string out;
  kvtest::run("cmp -l " + (dir / "a.orig") + " " + (dir / "m/a.img"), &out);
  char line[64];
  std::snprintf(line, sizeof line, "%7d %3o %3o\n", 19 * 512 + 1, unsigned('A'), unsigned('B'));
  EXPECT_EQ(line, out);
  EXPECT_EQ(0, kvtest::run("MTOOLS_SKIP_CHECK=1 mdir -b -i " + (dir / "m/a.img") + " ::", &out));
  EXPECT_EQ("::/B.TXT\n", out);
}

}  // namespace
