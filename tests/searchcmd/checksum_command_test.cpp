// The checksum command on a real tree: tables made, compared and updated per directory, the
// file format read back byte by byte, and the SHA-256 list checked by sha256sum.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../fileops/fixture.h"
#include "search/checksum.h"
#include "search/checksum_command.h"
#include "search/groups.h"
#include "support/sparse_files.h"
#include "shell/main_handler.h"

namespace {

// Drives command 9025 by scripted dialog answers on a real directory tree, then checks the lines
// of the view, the bytes of CHECKSUM.KV2 and the SHA-256 list. SetUp() builds WORK with a
// subdirectory and puts the panes on it. checksum() answers the dialog, runs the steps, reads the
// view and cancels, so that the next run starts without an open window. Tests that save the
// SHA-256 list go without that helper: the list of checked files is gone after the cancel, so they
// cancel last.
class ChecksumCmd : public fotest::Machine {
 protected:
  void SetUp() override {
    fotest::Machine::SetUp();
    put("WORK/ABC.TXT", "abc");
    put("WORK/EMPTY.DAT", "");
    put("WORK/README", "read me");
    // The table test expects four zero bytes as the value of these 20480 equal bytes, so a stored
    // 0 does not mean that the file is empty.
    put("WORK/SUB/DEEP.TXT", std::string(20480, 'z'));
    panes("\\WORK");
  }
  // Creates the parent directories first, and replaces a file that is already there: the tests
  // call it again to change a file after its table was made.
  void put(const std::string& rel, const std::string& data) {
    fotest::fs::create_directories(fotest::fs::path(c(rel)).parent_path());
    kvtest::write_file(c(rel), data);
  }
  // The view holds its lines in the ANSI code page. As UTF-8 they compare with the accented
  // literals below.
  std::vector<std::string> view() {
    std::vector<std::string> v;
    kv::view_read_lines(0, kv::view_line_count(), v);
    for (auto& s : v) s = kv::cp::ansi_to_utf8(s);
    return v;
  }
  // Runs a checksum in mode 213, 214 or 215 with the given group, and what follows.
  std::vector<std::string> checksum(int mode, int group = 0, const std::string& more = "") {
    // The check item in the dialog has the same number as the mode, and item 212 takes the group.
    // Answers to dialogs that appear during the run go in "more", since the whole script must be
    // ready before the command is dispatched.
    script("dialog CHECKSUM\n  select 212 " + std::to_string(group) + "\n  check " + std::to_string(mode) +
           " 1\n  press 1\n" + more);
    kv::dispatch_command(9025);
    run_steps();
    // Read before the cancel, because the window is closed after it.
    std::vector<std::string> v = view();
    // Setting the cancel is not enough: the steps have to run once more for the command to act on
    // it and close the window.
    kv::set_cancel();
    run_steps();
    EXPECT_FALSE(kv::work_window_open());
    return v;
  }
};

// Mode 213 makes the tables and mode 215 compares with them. ABC.TXT keeps its length of 3 bytes
// when it changes, so the size cannot give the change away; NEW.TXT has no entry and is reported
// like a changed file.
TEST_F(ChecksumCmd, RecreateThenCompareAfterAChange) {
  EXPECT_EQ(checksum(213), (std::vector<std::string>{"C:\\WORK", "Groupe : *.*", "", "C:\\WORK\\SUB\\DEEP.TXT",
                                                     "C:\\WORK\\ABC.TXT", "C:\\WORK\\EMPTY.DAT", "C:\\WORK\\README"}));
  // One table per directory, in the order the files were handled, 16 bytes a file.
  const std::string top = kvtest::read_file(c("WORK/CHECKSUM.KV2"));
  // Three files of 16 bytes each: the name in 11 bytes, padded with blanks and without the dot,
  // then the checksum in 4 bytes at offset 11, then one more byte.
  ASSERT_EQ(top.size(), 48u);
  // The last byte is copied from the table itself, so this line checks the first 15 bytes and
  // leaves the 16th open.
  EXPECT_EQ(top.substr(0, 16), std::string("ABC     TXT\xD6\x9D\x46\x02", 15) + top[15]);
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(top.substr(16, 15), std::string("EMPTY   DAT\0\0\0\0", 15));
  EXPECT_EQ(top.substr(32, 11), "README     ");
  EXPECT_EQ(kvtest::read_file(c("WORK/SUB/CHECKSUM.KV2")), std::string("DEEP    TXT\0\0\0\0\0", 16));

  // By now both directories also hold a CHECKSUM.KV2 that has no entry of its own. The run still
  // finds no change, so the tables are left out of the comparison.
  EXPECT_EQ(checksum(215), (std::vector<std::string>{"C:\\WORK", "Groupe : *.*", "", "Aucune modification trouvée"}));
  put("WORK/ABC.TXT", "abd");
  put("WORK/NEW.TXT", "new");
  EXPECT_EQ(checksum(215), (std::vector<std::string>{"C:\\WORK", "Groupe : *.*", "",
                                                     "Modification dans :C:\\WORK\\ABC.TXT",
                                                     "Modification dans :C:\\WORK\\NEW.TXT"}));
  EXPECT_EQ(kvtest::read_file(c("WORK/CHECKSUM.KV2")), top);   // comparing writes nothing
}

TEST_F(ChecksumCmd, AFileOfFiveGigabytesIsSummedWhole) {
  const auto pieces = kvtest::big_file_pieces(kvtest::kFiveGiB);
  KV_MAKE_SPARSE_OR_SKIP(c("WORK/HUGE.BIN"), kvtest::kFiveGiB, pieces);
  // The panes were set up before the big file existed, so they are opened again to include it.
  panes("\\WORK");
  checksum(213);
  // A piece of zeros has the value 0: the file's value is that of the pieces with data.
  std::map<uint64_t, std::string> with_data;
  // The piece is worked out for every single byte, so data that crosses a piece boundary is split:
  // its last byte before the boundary goes to the end of one buffer, the next byte to offset 0 of
  // the following one.
  for (const auto& [at, bytes] : pieces) {
    for (size_t k = 0; k < bytes.size(); ++k) {
      const uint64_t piece = (at + k) / kv::kChecksumPiece;
      std::string& b = with_data[piece];
      // Fills with zeros when the piece is first met; later calls find the full size and leave the
      // bytes already placed.
      b.resize(kv::kChecksumPiece, '\0');
      b[size_t((at + k) % kv::kChecksumPiece)] = bytes[k];
    }
  }
  ASSERT_EQ(with_data.size(), 3u);
  uint32_t want = 0;
  // The pieces are joined by XOR, so their order has no effect and a value of 0 changes nothing.
  for (const auto& [n, b] : with_data) want ^= kv::file_checksum(reinterpret_cast<const uint8_t*>(b.data()), b.size());
  const std::string table = kvtest::read_file(c("WORK/CHECKSUM.KV2"));
  const size_t at = table.find("HUGE    BIN");
  ASSERT_NE(at, std::string::npos);
  uint32_t stored = 0;
  // The value follows the 11 bytes of the name. It is copied out because that address need not be
  // aligned for a uint32_t.
  std::memcpy(&stored, table.data() + at + 11, 4);
  EXPECT_EQ(stored, want);
  // With an expected value of 0, a run that missed the data would pass as well.
  EXPECT_NE(want, 0u);
  EXPECT_EQ(checksum(215), (std::vector<std::string>{"C:\\WORK", "Groupe : *.*", "", "Aucune modification trouvée"}));
}

// Mode 214 opens CHECKSUM2 for each of the two changed files. Button 206 stores the new value,
// button 205 keeps the old one, which is why the comparison at the end still reports README but no
// longer ABC.TXT.
TEST_F(ChecksumCmd, UpdateAsksForEachDifference) {
  checksum(213);
  put("WORK/ABC.TXT", "abd");
  put("WORK/README", "changed");
  EXPECT_EQ(checksum(214, 0, "dialog CHECKSUM2\n  press 206\ndialog CHECKSUM2\n  press 205\n"),
            (std::vector<std::string>{"C:\\WORK", "Groupe : *.*", "", "       Mis à jour :C:\\WORK\\ABC.TXT",
                                      "Non mis à jour : C:\\WORK\\README"}));
  const std::string top = kvtest::read_file(c("WORK/CHECKSUM.KV2"));
  const uint32_t abd = kv::file_checksum(reinterpret_cast<const uint8_t*>("abd"), 3);
  EXPECT_EQ(top.substr(11, 4), std::string(reinterpret_cast<const char*>(&abd), 4));
  EXPECT_EQ(checksum(215), (std::vector<std::string>{"C:\\WORK", "Groupe : *.*", "",
                                                     "Modification dans :C:\\WORK\\README"}));
}

TEST_F(ChecksumCmd, AnnulerEndsTheRunAndKeepsWhatWasStored) {
  checksum(213);
  put("WORK/ABC.TXT", "abd");
  put("WORK/README", "changed");
  script("dialog CHECKSUM\n  select 212 0\n  check 214 1\n  press 1\n"
         "dialog CHECKSUM2\n  press 206\ndialog CHECKSUM2\n  press 2\n");
  // Dispatched without checksum(), as the window is already closed when the steps end and there is
  // no view to read.
  kv::dispatch_command(9025);
  run_steps();
  EXPECT_FALSE(kv::work_window_open());   // a cancelled run closes its window
  // The change stored before Annuler is in the table all the same.
  const uint32_t abd = kv::file_checksum(reinterpret_cast<const uint8_t*>("abd"), 3);
  EXPECT_EQ(kvtest::read_file(c("WORK/CHECKSUM.KV2")).substr(11, 4), std::string(reinterpret_cast<const char*>(&abd), 4));
}

TEST_F(ChecksumCmd, GroupsChooseTheFilesAndABrokenTableStopsTheRun) {
  kv::GroupRecord& g = kv::g_groups.group[1];
  // Clearing the record leaves the other extensions empty, so TXT is the one that selects files
  // until "[X]" is added.
  std::memset(&g, 0, sizeof g);
  g.mode = kv::kGroupPositive;
  std::strcpy(g.title, "Textes");
  std::strcpy(g.ext[0], "TXT");
  EXPECT_EQ(checksum(213, 1), (std::vector<std::string>{"C:\\WORK", "Groupe : *.TXT", "", "C:\\WORK\\SUB\\DEEP.TXT",
                                                        "C:\\WORK\\ABC.TXT"}));
  // "[X]" selects files without an extension: README now joins the list, as its last line.
  std::strcpy(g.ext[1], "[X]");
  EXPECT_EQ(checksum(213, 1).back(), "C:\\WORK\\README");

  // 17 bytes cannot be a whole number of 16-byte entries. The run reports the table and leaves it
  // as it was.
  put("WORK/CHECKSUM.KV2", std::string(17, 'x'));
  checksum(215);
  EXPECT_EQ(message(), "ERREUR  : Fichier CHECKSUM.KV2 erroné");
  EXPECT_EQ(kvtest::read_file(c("WORK/CHECKSUM.KV2")), std::string(17, 'x'));
}

TEST_F(ChecksumCmd, TheSha256ListIsAcceptedBySha256sum) {
  if (!kvtest::require_tool("sha256sum")) return;
  put("WORK/SUB/lower name.txt", "a host name that is no 8.3 name");
  // No tables were made before this comparison. The test needs just the finished walk, with its
  // window still open.
  script("dialog CHECKSUM\n  select 212 0\n  check 215 1\n  press 1\n");
  kv::dispatch_command(9025);
  run_steps();
  ASSERT_TRUE(kv::checked_files_ready());
  ASSERT_EQ(kv::save_sha256_list("C:\\OUT\\SUMS.TXT"), 0);
  EXPECT_EQ(kv::save_sha256_list("C:\\OUT\\SUMS.TXT"), 2029);   // never over an existing file
  std::string out;
  // The names in the list are relative to WORK and use "/", so sha256sum has to be started in that
  // directory.
  EXPECT_EQ(kvtest::run("cd '" + c("WORK") + "' && sha256sum -c '" + c("OUT/SUMS.TXT") + "' 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("SUB/lower name.txt: OK"), std::string::npos) << out;
  EXPECT_NE(out.find("ABC.TXT: OK"), std::string::npos) << out;
  put("WORK/ABC.TXT", "abd");
  // A changed file must now fail, which shows that the OK above came from real digests.
  EXPECT_NE(kvtest::run("cd '" + c("WORK") + "' && sha256sum -c '" + c("OUT/SUMS.TXT") + "' 2>&1", &out), 0);
  kv::set_cancel();
  run_steps();
  EXPECT_FALSE(kv::checked_files_ready());
}

// The SHA-256 of a sparse host file hashes its holes as the zeros they read as, without
// reading them: the digest is Python's over the same bytes, and the reads stay small.
TEST_F(ChecksumCmd, TheSha256OfASparseFileIsTakenWithoutReadingItsHoles) {
  if (!kvtest::require_tool("python3")) return;
  // 512 MiB: hashing the zeros costs time (twice: here and in Python), reading them would
  // cost it again.
  const uint64_t size = 1ull << 29;
  // The second text starts 3 bytes before the 1 MiB boundary and runs across it; the last one is 9
  // bytes long and ends exactly at the end of the file.
  const std::vector<kvtest::SparsePiece> pieces = {
      {0, "the first bytes"}, {(1u << 20) - 3, "across the first MiB"}, {(size >> 1) + 12345, "past the middle"},
      {size - 9, "last byte"}};
  KV_MAKE_SPARSE_OR_SKIP(c("WORK/SPARSE.BIN"), size, pieces);
  script("dialog CHECKSUM\n  select 212 0\n  check 215 1\n  press 1\n");
  kv::dispatch_command(9025);
  run_steps();
  ASSERT_TRUE(kv::checked_files_ready());
  const long long before = kvtest::bytes_read_so_far();
  ASSERT_EQ(kv::save_sha256_list("C:\\OUT\\SUMS.TXT"), 0);
  const long long read = kvtest::bytes_read_so_far() - before;
  // The limit is tested when the counter gave a usable start value. 16 MiB is 1/32 of the file's
  // 512 MiB.
  if (before >= 0) {
    EXPECT_LT(read, 16ll << 20);
  }
  std::string layout;
  // Gives one argument per piece, offset and hex bytes: the first begins " 0:746865" for "the".
  // The unsigned char matters, as a negative value would print as more than two digits.
  for (const auto& [at, bytes] : pieces) {
    layout += " " + std::to_string(at) + ":";
    for (unsigned char ch : bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", ch);
      layout += hex;
    }
  }
  // The script feeds the gaps to the hash as zeros, at most 1 MiB at a time. It moves forward
  // only, so the pieces must be given in rising order of offset.
  kvtest::write_file(dir / "sha.py",
                     "import hashlib, sys\n"
                     "size = int(sys.argv[1]); h = hashlib.sha256(); at = 0; zeros = bytes(1 << 20)\n"
                     "def skip(n):\n"
                     "    while n > 0:\n"
                     "        k = min(n, len(zeros)); h.update(zeros[:k]); n -= k\n"
                     "for p in sys.argv[2:]:\n"
                     "    off, data = p.split(':'); off = int(off); data = bytes.fromhex(data)\n"
                     "    skip(off - at); h.update(data); at = off + len(data)\n"
                     "skip(size - at)\n"
                     "print(h.hexdigest() + '  SPARSE.BIN')\n");
  std::string want;
  ASSERT_EQ(kvtest::run("python3 '" + (dir / "sha.py") + "' " + std::to_string(size) + layout, &want), 0) << want;
  const std::string list = kvtest::read_file(c("OUT/SUMS.TXT"));
  // Searched for within the list, because the other files of WORK are in it too.
  EXPECT_NE(list.find(want), std::string::npos) << want << list;
  kv::set_cancel();
  run_steps();
}

}  // namespace
