// Names on a hostile volume may hold control bytes: the transcript writes them escaped, one
// event a line, and the volume keeps its bytes.
#include "copymove/command_fixture.h"
#include "platform/codepage.h"

using namespace kv;

namespace {

// The root entry of the one file on a fresh 1.44 MB floppy (root at sector 19).
constexpr size_t kEntry = 19 * 512;
const char kRawName[11] = {'A', 0x01, 0x07, 0x1B, 0x7F, 0x08, 'B', ' ', 'T', 0x0A, 0x0D};

class HostileNames : public cmtest::Commands {
 protected:
  void extra_drives() override {
    cmtest::make_image(dir / "h.img", 1440);
    kvtest::write_file(dir / "x", "x");
    std::string out;
    ASSERT_EQ(kvtest::run("MTOOLS_SKIP_CHECK=1 mcopy -i " + cmtest::quoted(dir / "h.img") + " " +
                              cmtest::quoted(dir / "x") + " ::/PLAIN.TXT 2>&1", &out), 0) << out;
    std::string img = kvtest::read_file(dir / "h.img");
    img.replace(kEntry, 11, kRawName, 11);
    kvtest::write_file(dir / "h.img", img);
    add_drive_line("D=image:h.img");
  }
};

TEST_F(HostileNames, ControlBytesAreEscapedInTheTranscriptAndKeptOnTheVolume) {
  panes('D', "\\", 'C', "\\OUT");
  script("show pane 0\n");
  screen.run_loop();
  std::string t = transcript();
  EXPECT_NE(t.find("A\\x01\\x07\\x1B\\x7F\\x08B  T\\x0A\\x0D"), std::string::npos) << t;
  for (unsigned char c : t) EXPECT_TRUE((c >= 0x20 && c != 0x7F) || c == '\n') << int(c);
  kv::dos::Machine::current()->unmount('D');
  EXPECT_EQ(kvtest::read_file(dir / "h.img").substr(kEntry, 11), std::string(kRawName, 11));
}

TEST(ShownText, ControlBytesBecomeOneVisibleSymbolEach) {
  // The bytes of the attack and their PC symbols; other text is converted as always.
  EXPECT_EQ(kv::cp::ansi_to_shown_utf8("\x01\x07\x1B\x7F\x08\x0A\x0D"), "☺•←⌂◘◙♪");
  EXPECT_EQ(kv::cp::ansi_to_shown_utf8("R\xE9sum\xE9 \x80.TXT"), kv::cp::ansi_to_utf8("R\xE9sum\xE9 \x80.TXT"));
}

}  // namespace
