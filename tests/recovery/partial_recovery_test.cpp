// Partial recovery of a file with unreadable sectors: the same bytes as GNU ddrescue gives
// for the same fault map, and the protocol of the unreadable ranges.
#include "recovery/partial_recovery.h"
#include "recovery/recovery_fixture.h"

using namespace kv;
using rectest::Recovery;
namespace fs = std::filesystem;

namespace {

class PartialRecovery : public Recovery {
 protected:
  // DAMAGED.BIN is the first file of the image: its bytes 512..1023 are sector 34.
  void fill() override {
    stage("DAMAGED.BIN", data(1300, 1));
    stage("WHOLE.BIN", data(3000, 2));
  }
  // The data area of this floppy starts at sector 33, which holds the file's bytes 0 to 511;
  // sector 34 is the block after it.
  std::string faults() override { return "sector 34 read\n"; }
  void recover(const char* name, const char* ext, const std::string& answers) {
    panes('D', "\\", 'C', "\\OUT");
    select(name, ext);
    script(answers);
    partial_recovery_command(9056);
    run_steps();
  }
  // What ddrescue copies of the original when the given byte ranges cannot be read.
  std::string ddrescue(const std::string& original, const std::vector<std::pair<int, int>>& bad) {
    std::string in = dir.path() + "/dd_in.bin", out = dir.path() + "/dd_out.bin";
    // ddrescue restricts its work to the blocks a domain map marks +, so the - rows stand in for
    // unreadable sectors. For 1300 bytes with 512 to 1023 bad the rows are 0 + 0x200 finished,
    // 0x200 + 0x200 bad and 0x400 + 0x114 finished.
    std::string map = "# domain\n0x00000000     +     1\n";
    int at = 0, total = static_cast<int>(original.size());
    char row[80];
    // Both ends of a range are inclusive, and at is the first byte not yet mapped. The ranges must
    // therefore come in ascending order without overlap.
    for (auto [from, to] : bad) {
      if (from > at) std::snprintf(row, sizeof row, "0x%08X  0x%08X  +\n", at, from - at), map += row;
      std::snprintf(row, sizeof row, "0x%08X  0x%08X  -\n", from, to - from + 1), map += row;
      at = to + 1;
    }
    if (at < total) std::snprintf(row, sizeof row, "0x%08X  0x%08X  +\n", at, total - at), map += row;
    kvtest::write_file(in, original);
    kvtest::write_file(dir.path() + "/dom.map", map);
    std::string log;
    EXPECT_EQ(0, kvtest::run("ddrescue -q -m " + rectest::q(dir.path() + "/dom.map") + " " + rectest::q(in) + " " +
                                 rectest::q(out) + " " + rectest::q(dir.path() + "/dd.map") + " 2>&1",
                             &log))
        << log;
    std::string got = kvtest::read_file(out);
    got.resize(original.size(), '\0');  // a hole at the end is never written
    return got;
  }
};

TEST_F(PartialRecovery, AnUnreadableBlockBecomesZerosAsDdrescueGivesItAndIsListed) {
  recover("DAMAGED", "BIN", "dialog FILEPART\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("", "Erreur dans la zone comprise entre 512 octet et 1023 octet")) << d;
  EXPECT_TRUE(has_line("", "Impossible de lire les données 39.38% ")) << d;
  close_report();
  ASSERT_TRUE(kvtest::require_tool("ddrescue"));
  EXPECT_TRUE(same(kvtest::read_file(c("OUT/DAMAGED.BIN")), ddrescue(data(1300, 1), {{512, 1023}})));
  // The protocol is stored as ANSI text, hence the conversion. Its range line ends in CR LF, while
  // the closing share line keeps a trailing space and has no line end.
  EXPECT_EQ(kvtest::read_file(c("OUT/DAMAGED.$P$")),
            cp::utf8_to_ansi("Erreur dans la zone comprise entre 512 octet et 1023 octet\r\n"
                             "Impossible de lire les données 39.38% "));
}

TEST_F(PartialRecovery, AReadableFileIsCopiedWholeAndItsProtocolSaysZero) {
  // The target name is given without an extension and takes over BIN from the source; the protocol
  // keeps the source's name and gets PRT as its extension.
  recover("WHOLE", "BIN", "dialog FILEPART\n set 377 copy\n check 380 1\n set 376 prt\n press 1\n");
  close_report();
  EXPECT_TRUE(same(mread("/COPY.BIN"), data(3000, 2))) << "in the source directory, upper-cased";
  EXPECT_EQ(kvtest::read_file(c("OUT/WHOLE.PRT")), cp::utf8_to_ansi("Impossible de lire les données 0.00% "));
  EXPECT_TRUE(fsck_clean());
}

TEST_F(PartialRecovery, AnExistingTargetOrProtocolStopsBeforeAnythingIsRead) {
  // Both sets of answers lead to WHOLE.BIN in the source directory, which is already there: the
  // first as the target, the second as the protocol.
  for (const char* answers : {"dialog FILEPART\n set 377 WHOLE\n check 380 1\n press 1\n",
                              "dialog FILEPART\n set 378 WHOLE\n set 376 BIN\n check 382 1\n press 1\n"}) {
    SCOPED_TRACE(answers);
    show_note(0);
    recover("DAMAGED", "BIN", answers);
    EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(2029)));
    EXPECT_FALSE(work_window_open());
    EXPECT_FALSE(fs::exists(c("OUT/DAMAGED.BIN"))) << "no file is left behind";
    EXPECT_FALSE(fs::exists(c("OUT/DAMAGED.$P$")));
    pane_clear_selection(source_pane());
  }
}

TEST(PartialRecoveryShare, TwoDecimalsWithTheirRoundings) {
  // Shares are cut, not rounded, so 2 of 3 gives 66.66. A loss too small for two decimals still
  // shows as 0.01: 1 of 1000000 is 0.0001 percent and must not read like the 0.00 of a clean copy.
  // Scaled to hundredths of a percent, 500000 becomes 5000000000, beyond 32 bits.
  struct Case { uint64_t bad, size; const char* text; };
  // Through a 32-bit product, 500000 of 1000000 would have overflowed; a host file may
  // pass 4 GiB.
  const Case cases[] = {{512, 1300, "39.38"}, {1300, 1300, "100.00"}, {1, 1000000, "0.01"},
                        {500000, 1000000, "50.00"}, {0, 10, "0.00"}, {2, 3, "66.66"},
                        {512, 5ull << 30, "0.01"}, {3ull << 30, 6ull << 30, "50.00"}};
  for (const Case& c : cases)
    EXPECT_EQ(cp::ansi_to_utf8(unreadable_share_text(c.bad, c.size)),
              std::string("Impossible de lire les données ") + c.text + "% ")
        << c.bad << " of " << c.size;
}

}  // namespace
