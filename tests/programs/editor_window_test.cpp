// The real program edits a file of mixed line ends and box-drawing bytes as a user would,
// once in the Qt window (offscreen) and once headless: the same script leaves the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "support/oracle.h"

namespace {

std::string program() { return std::string(KV_BINARY_DIR) + "/kestrelvane"; }

// The program run on `dir`/work with `script`, its machine folder in `dir`/m; `*transcript`
// is what it wrote.
::testing::AssertionResult run_script(const kvtest::TempDir& dir, const char* how, const std::string& script,
                                      std::string* transcript) {
  kvtest::write_file(dir / "run.txt", script);
  const std::string env = "cd " + dir.path() + " && " + how + " KV_MACHINE=" + dir.path() + "/m ";
  if (kvtest::run(env + "KV_SCRIPT=run.txt KV_TRANSCRIPT=out.txt timeout 60 " + program() + " " + dir.path() +
                  "/work 2>err.txt") != 0)
    return ::testing::AssertionFailure() << kvtest::read_file(dir / "err.txt");
  *transcript = kvtest::read_file(dir / "out.txt");
  return ::testing::AssertionSuccess();
}

// The file at `path` against `expected`, compared by cmp.
::testing::AssertionResult same_bytes(const std::string& path, const std::string& expected) {
  std::string out;
  if (kvtest::run("cmp '" + path + "' '" + expected + "' 2>&1", &out) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << out;
}

TEST(EditorWindow, AnEditUnderTheOemFontKeepsEveryOtherByteInBothBackends) {
  std::string high;
  for (int b = 0x80; b < 0xA0; ++b) high += static_cast<char>(b);
  const std::string box = "Menu\r\n\xC9\xCD\xCD\xBB\r\n\xBA Caf\x82 \xBA\n\xC8\xCD\xCD\xBC\r" + high + "\r\nfin\n";
  const std::string edited = "Menu\r\n\xC9\xCD\xCD\xBB\r\n\xBA X \xBA\n\xC8\xCD\xCD\xBC\r" + high + "\r\nfin\n";
  const std::string plain = "un\n" + high + "\r\n\xA0\t\xFF\rfin";
  for (const char* how : {"QT_QPA_PLATFORM=offscreen", "KV_HEADLESS=1"}) {
    SCOPED_TRACE(how);
    kvtest::TempDir dir;
    ASSERT_EQ(kvtest::run("mkdir " + (dir / "work") + " " + (dir / "m")), 0);
    kvtest::write_file(dir / "work/BOX.TXT", box);
    kvtest::write_file(dir / "work/PLAIN.TXT", plain);
    kvtest::write_file(dir / "box.expected", edited);
    kvtest::write_file(dir / "plain.expected", plain);
    // BOX.TXT: the OEM font, "café" found without case, typed over, saved. PLAIN.TXT: both
    // fonts in turn, saved unchanged.
    std::string t;
    ASSERT_TRUE(run_script(dir, how,
                           "wait\nkey Home\nwait\nmenu 9096\nwait\nkey Ctrl+O\n"
                           "menu 9036\ndialog EDSEARCH\n  set 171 café\n  check 173 1\n  press 1\n"
                           "type X\nkey F2\ndialog EXISTS\n  press 1\nwait\nshow message\nmenu 9035\nwait\n"
                           "key End\nwait\nmenu 9096\nwait\nkey Ctrl+O\nkey Ctrl+A\nkey Ctrl+O\n"
                           "key F2\ndialog EXISTS\n  press 1\nwait\nmenu 9035\nwait\nquit\n",
                           &t));
    EXPECT_NE(t.find("BOX.TXT existe déjà"), std::string::npos) << t;
    EXPECT_NE(t.find("PLAIN.TXT existe déjà"), std::string::npos) << t;
    EXPECT_TRUE(same_bytes(dir / "work/BOX.TXT", dir / "box.expected")) << t;
    EXPECT_TRUE(same_bytes(dir / "work/PLAIN.TXT", dir / "plain.expected")) << t;
  }
}

// Typed, the font switched, undone: the edit is gone in both backends and the file saved is
// the file as it was, also after switching back.
TEST(EditorWindow, AnEditUndoneAfterAFontSwitchLeavesTheFileAsItWas) {
  const std::string text = "Caf\x82 \xE9t\xE9\r\n\xC9\xCD\xBB\nfin\r";
  for (const char* how : {"QT_QPA_PLATFORM=offscreen", "KV_HEADLESS=1"}) {
    SCOPED_TRACE(how);
    kvtest::TempDir dir;
    ASSERT_EQ(kvtest::run("mkdir " + (dir / "work") + " " + (dir / "m")), 0);
    kvtest::write_file(dir / "work/NOTE.TXT", text);
    kvtest::write_file(dir / "expected", text);
    std::string t;
    ASSERT_TRUE(run_script(dir, how,
                           "wait\nkey Home\nwait\nmenu 9096\nwait\ntype X\nkey Ctrl+O\nmenu 9045\nkey Ctrl+A\n"
                           "key F2\ndialog EXISTS\n  press 1\nwait\nmenu 9035\nwait\nquit\n",
                           &t));
    EXPECT_NE(t.find("NOTE.TXT existe déjà"), std::string::npos) << t;
    EXPECT_TRUE(same_bytes(dir / "work/NOTE.TXT", dir / "expected")) << t;
  }
}

}  // namespace
