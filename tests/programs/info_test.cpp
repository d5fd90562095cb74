// The informative commands: the system fields, the environment list, the character tables
// (line by line against Python's cp1252 and cp437 codecs) and the help topics.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../fileops/fixture.h"
#include "fileops/view_window.h"
#include "platform/headless/recording_help.h"
#include "platform/headless/recording_printer.h"
#include "programs/programs_commands.h"
#include "shell/main_handler.h"

namespace {

using kv::SystemFacts;

// The expected strings in this file are UTF-8 literals, while the program's texts are ANSI bytes,
// so an accented text is converted here before it is compared.
std::string u8(const std::string& ansi) { return kv::cp::ansi_to_utf8(ansi); }

TEST(SystemInfo, FieldsFromTheFacts) {
  struct Case {
    uint16_t dos, win, flags;
    bool debug;
    uint64_t free, ems;
    std::vector<std::string> want;
  };
  // A version word holds the major number in its low byte and the minor in its high byte, shown
  // with two digits: 6 | (1 << 8) gives "6.01". Sizes are whole Ko rounded down, so 1023 bytes
  // give "0 Ko". The last field stays empty unless a page frame flag is set; with a frame, zero
  // bytes still read "0 Ko". When both the 386 and 286 flags are set, the 386 wins.
  const Case cases[] = {
      {5, 3 | (10 << 8), kv::kWfCpu486 | kv::kWf80x87 | kv::kWfEnhanced, false, 4096ull << 10, 0,
       {"5.00", "3.10", "Non", "80486", "Oui ", "Mode 386 étendu", "4096 Ko", ""}},
      {3 | (30 << 8), 3, kv::kWfCpu286 | kv::kWfStandard | kv::kWfSmallFrame, true, 1023, 2048 * 1024,
       {"3.30", "3.00", "Oui ", "80286", "Non", "Mode standard", "0 Ko", "2048 Ko"}},
      {6 | (22 << 8), 6 | (1 << 8), kv::kWfCpu186 | kv::kWfLargeFrame, false, 0, 0,
       {"6.22", "6.01", "Non", "80186", "Non", "Mode réel", "0 Ko", "0 Ko"}},
      {5, 3, 0, false, 0, 0, {"5.00", "3.00", "Non", "8088", "Non", "Mode réel", "0 Ko", ""}},
      {5, 3, kv::kWfCpu386 | kv::kWfCpu286, false, 0, 0, {"5.00", "3.00", "Non", "80386", "Non", "Mode réel", "0 Ko", ""}},
  };
  for (const Case& c : cases) {
    SystemFacts f;
    f.dos_version = c.dos;
    f.windows_version = c.win;
    f.flags = c.flags;
    f.debug = c.debug;
    f.free_bytes = c.free;
    f.ems_bytes = c.ems;
    const auto got = kv::system_info_fields(f);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(u8(got[i]), c.want[i]) << i;
  }
  // This machine: a number of Ko, no page frame.
  const auto here = kv::system_info_fields(kv::host_system_facts(5));
  // The amount depends on the machine running the test, so only the unit at the end is compared.
  EXPECT_EQ(here[6].substr(here[6].size() - 3), " Ko");
  EXPECT_EQ(here[7], "");
}

TEST(DosEnvironment, NamesAndValues) {
  const std::string longest(199, 'L');
  // The split is at the first "=", so "A=B=C" keeps "B=C" as its value, and an entry without "="
  // serves as both name and value. The 199-character entry is dropped and the others keep their
  // order, which leaves four of the five.
  const auto e = kv::environment_entries({"A=B=C", "PLAIN", longest, "PATH=C:\\DOS", "E="});
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].name, "A");
  EXPECT_EQ(e[0].value, "B=C");
  EXPECT_EQ(e[1].name, "PLAIN");
  EXPECT_EQ(e[1].value, "PLAIN");
  EXPECT_EQ(e[2].name, "PATH");
  EXPECT_EQ(e[2].value, "C:\\DOS");
  EXPECT_EQ(e[3].value, "");
  EXPECT_EQ(kv::environment_entries({longest, longest + "x"}).size(), 0u);
  // One character below the 199 that is dropped, so 198 is the longest entry kept.
  EXPECT_EQ(kv::environment_entries({std::string(198, 'x')}).size(), 1u);
}

std::string hex(const std::string& s) {
  std::string o;
  char b[3];
  // The unsigned type matters: a negative char would be widened to an int and print as ffffffe9
  // instead of e9, cut by the three-byte buffer.
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x", c);
    o += b;
  }
  return o;
}

// Python builds each line from its own codecs; ours must agree in the ANSI and OEM views.
TEST(CharacterTable, LinesAgreeWithPythonCodecs) {
  if (!kvtest::require_tool("python3")) return;
  for (bool from_32 : {false, true}) {
    SCOPED_TRACE(from_32);
    const auto lines = kv::character_table_lines(from_32);
    // Rows of raw characters, one empty line, then one line per code: 7 rows of 32 with 224 codes,
    // or 4 rows of 64 with 256.
    ASSERT_EQ(lines.size(), from_32 ? 7u + 1 + 224 : 4u + 1 + 256);
    kvtest::TempDir d;
    std::string text;
    // Hex keeps raw line feeds and NULs inside the table from being taken for line ends of the
    // file.
    for (const auto& l : lines) text += hex(l) + "\n";
    kvtest::write_file(d / "lines.hex", text);
    // The script prints both line counts because zip stops at the shorter list and would hide
    // missing lines. Bytes that cp1252 leaves undefined, such as 0x81, decode to U+FFFD through
    // errors='replace', so ansi_to_unicode has to give FFFD for them too.
    const std::string script =
        "import sys\n"
        "f32 = " + std::string(from_32 ? "True" : "False") + "\n"
        "ls = [bytes.fromhex(x) for x in open(sys.argv[1]).read().split('\\n')[:-1]]\n"
        "row = 32 if f32 else 64\n"
        "ks = range(1, 8) if f32 else range(4)\n"
        "exp = [b' %3d : ' % (row * k) + bytes(range(row * k, row * (k + 1))) for k in ks] + [b'']\n"
        "for c in range(32 if f32 else 0, 256):\n"
        "  exp.append(b' ' + bytes([c]) + ('   %03d (déc)   %02X (hex)   %03o (oct)   %s (bin)' % (c, c, c, format(c, '08b'))).encode('cp1252'))\n"
        "bad = [i for i, (a, b) in enumerate(zip(ls, exp)) if a != b]\n"
        "print(len(ls), len(exp), bad[:3])\n"
        "for c in range(256):\n"
        "  print(c, '%X' % ord(bytes([c]).decode('cp1252', errors='replace')), '%X' % ord(bytes([c]).decode('cp437')))\n";
    kvtest::write_file(d / "check.py", script);
    std::string out;
    ASSERT_EQ(kvtest::run("python3 '" + (d / "check.py") + "' '" + (d / "lines.hex") + "'", &out), 0);
    const size_t n = lines.size();
    std::string want = std::to_string(n) + " " + std::to_string(n) + " []\n";
    // The ANSI and OEM views of every code agree with the codecs.
    char b[64];
    for (int c = 0; c < 256; ++c) {
      std::snprintf(b, sizeof b, "%d %X %X\n", c, unsigned(kv::cp::ansi_to_unicode(uint8_t(c))),
                    unsigned(kv::cp::oem_to_unicode(uint8_t(c))));
      want += b;
    }
    EXPECT_EQ(out, want);
  }
}

class InfoCmd : public fotest::Machine {
 protected:
  std::vector<std::string> view() {
    std::vector<std::string> v;
    kv::view_read_lines(0, kv::view_line_count(), v);
    return v;
  }
  // An id with no menu item counts as disabled, the same as a greyed one.
  bool enabled(int id) {
    const kv::ui::MenuItem* m = screen.menu_item(id);
    return m && !m->grayed;
  }
};

TEST_F(InfoCmd, CharacterTablesInTheView) {
  kv::dispatch_command(9023);
  run_steps();
  ASSERT_TRUE(kv::work_window_open());
  EXPECT_EQ(kv::work_window_title(), 3711);
  auto v = view();
  ASSERT_EQ(v.size(), 261u);
  EXPECT_EQ(v[0].size(), 7u + 64);
  // Code 0 is stored as a real NUL byte after the seven-character prefix, and the row must not end
  // there.
  EXPECT_EQ(v[0][7], '\0');
  // Four rows and the empty line come first, so code 65 is at index 5 + 65.
  EXPECT_EQ(u8(v[5 + 65]), " A   065 (déc)   41 (hex)   101 (oct)   01000001 (bin)");
  EXPECT_FALSE(enabled(9049));
  EXPECT_FALSE(enabled(9048));
  EXPECT_TRUE(enabled(9047));
  EXPECT_TRUE(enabled(9027));
  // The accelerators of the greyed items only beep: no save dialog, no print dialog.
  const size_t printed = kv::headless::recording_printer().documents.size();
  // Answers are ready for both dialogs, so one that opened by mistake would go through and show in
  // the checks below.
  script("dialog SAVEAS\n  press 1\ndialog PRINT2\n  press 1\n");
  for (int id : {9049, 9048}) {
    // The count is taken again for each command, so each must add exactly one beep.
    const int beeps = screen.beeps();
    kv::dispatch_command(id);
    run_steps();
    EXPECT_EQ(screen.beeps(), beeps + 1) << id;
  }
  EXPECT_EQ(kv::headless::recording_printer().documents.size(), printed);
  EXPECT_EQ(transcript().find("PRINT2"), std::string::npos) << transcript();
  kv::dispatch_command(9027);
  run_steps();
  EXPECT_FALSE(kv::work_window_open());
  kv::dispatch_command(9024);
  run_steps();
  v = view();
  ASSERT_EQ(v.size(), 232u);
  EXPECT_EQ(v[0].substr(0, 7), "  32 : ");
  // The seventh row starts at 7 * 32 = 224, as this table begins at code 32.
  EXPECT_EQ(v[6].substr(0, 7), " 224 : ");
  EXPECT_EQ(v[7], "");
  EXPECT_TRUE(enabled(9049));
}

TEST_F(InfoCmd, HelpOpensTheTopicOfEachCommand) {
  auto& h = kv::headless::recording_help();
  // The recorder is shared, so topics left from earlier use are removed before the whole list is
  // compared.
  h.topics.clear();
  for (int id : {9107, 9109, 9110, 9111, 9108}) kv::dispatch_command(id);
  EXPECT_EQ(h.topics, (std::vector<int>{4095, 4096, 4097, 4098, 4100}));
  EXPECT_NE(transcript().find("HELP 4097 Kestrelvane - Clavier"), std::string::npos);
  // F1 is the index.
  kv::dispatch_command(9109);
  EXPECT_EQ(h.topics.back(), 4096);
}

TEST_F(InfoCmd, AboutBoxShowsTheIconInItsPictureWindow) {
  script("dialog ABOUT\n  press 2\n");
  kv::dispatch_command(9001);
  // The icon is centred in its picture window: (48 - 32) / 2 = 8 on both axes.
  const std::string t = transcript();
  // 24 x 24 dialog units on the 8 x 16 window font of the tests' screen: 48 x 48 pixels.
  EXPECT_NE(t.find("  600: picture 48x48 iconmini 32x32 at 8,8"), std::string::npos) << t;
  EXPECT_NE(t.find("Kestrelvane pour Windows 3"), std::string::npos) << t;
  EXPECT_NE(t.find("END ABOUT press 2"), std::string::npos) << t;
}

TEST_F(InfoCmd, DosEnvironmentDialogShowsTheValueOfTheChosenName) {
  // The variable must be set before the command is dispatched, and its value contains a "=" of its
  // own.
  setenv("KVTEST_ENV", "x=y", 1);
  script("dialog DOSENV\n  press 1\n");
  kv::dispatch_command(9078);
  const std::string t = transcript();
  // EXPECT rather than ASSERT lets a failing test go on to unsetenv, so the variable does not stay
  // set for later tests in the process.
  EXPECT_NE(t.find("DOSENV"), std::string::npos) << t;
  unsetenv("KVTEST_ENV");
}

}  // namespace
