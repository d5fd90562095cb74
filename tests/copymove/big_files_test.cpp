// Host files of 5 GiB (sparse: a few stretches of data, holes between) through copy, move,
// compare and the panes, and refused where a 32-bit size must hold them (a FAT image).
// `cmp` reads every byte of both files (8 s for two such files); the files are compared by
// their data stretches instead, holes reading as zeros.
#include <sys/stat.h>

#include "copymove/command_fixture.h"
#include "fileops/byte_compare.h"
#include "panes/listing_text.h"
#include "platform/dos/machine.h"
#include "support/sparse_files.h"

using namespace kv;

namespace {

namespace fs = std::filesystem;
using kvtest::kFiveGiB;

class BigFiles : public cmtest::Commands {
 protected:
  void extra_drives() override {
    image_drive('D', "d.img", 1440);
    fs::create_directories(dir / "e");
    add_drive_line("E=dir:e");
  }
  std::string e(const std::string& rel) const { return dir / ("e/" + rel); }
  // WORK\HUGE.BIN of 5 GiB and a small file beside it; false when the test is skipped.
  void huge(const std::string& path) {
    KV_MAKE_SPARSE_OR_SKIP(path, kFiveGiB, kvtest::big_file_pieces(kFiveGiB));
  }
  void run_copy(const std::string& answers) {
    script(answers);
    copy_command(9082);
    run_steps();
  }
  void run_move(const std::string& answers) {
    script(answers);
    move_command(9085);
    run_steps();
  }
  const DirEntry* listed(const Pane& p, const char* name, const char* ext) {
    int i = pane_find_entry(p, name, ext);
    return i < 0 ? nullptr : &p.entries[size_t(i)];
  }
};

TEST_F(BigFiles, CopiedAndMovedWholeBetweenHostDrivesAndListedByTheirSize) {
  huge(c("WORK/HUGE.BIN"));
  if (IsSkipped()) return;
  file("WORK/A.TXT", "small");
  const std::string ref = dir / "ref.bin";
  huge(ref);
  panes('C', "\\WORK", 'C', "\\OUT");
  // The pane lists it with its whole size; the size column has no room for it.
  const DirEntry* s = listed(source_pane(), "HUGE", "BIN");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(entry_size(*s), kFiveGiB);
  EXPECT_FALSE(entry_is_placeholder(*s));
  char line[80];
  EXPECT_EQ(std::string(entry_line_text(0, *s, line)), "HUGE     BIN -------- ");
  select("HUGE", "BIN");
  select("A", "TXT");
  run_copy("dialog COPYMODE\n press 1\n");
  std::string d = dump();
  EXPECT_TRUE(has_line("0 HUGE.BIN", "...Ok")) << d;
  close_report();
  EXPECT_EQ(kvtest::sparse_difference(ref, c("OUT/HUGE.BIN")), "");
  EXPECT_LT(kvtest::disk_bytes(c("OUT/HUGE.BIN")), 64u << 20);  // the holes stayed holes
  // The Target pane's placeholder became the real entry on the refresh.
  const DirEntry* t = listed(target_pane(), "HUGE", "BIN");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(entry_size(*t), kFiveGiB);

  // Moved onto another host drive: copied, then the source deleted.
  panes('C', "\\OUT", 'E', "\\");
  select("HUGE", "BIN");
  run_move("dialog MOVEMODE\n press 1\n");
  d = dump();
  close_report();
  EXPECT_FALSE(fs::exists(c("OUT/HUGE.BIN"))) << d;
  EXPECT_EQ(kvtest::sparse_difference(ref, e("HUGE.BIN")), "") << d;
  // And back by a rename on the same drive.
  panes('E', "\\", 'E', "\\");
  ASSERT_EQ(fs_make_dir("E:\\BACK"), 0);
  panes('E', "\\", 'E', "\\BACK");
  select("HUGE", "BIN");
  run_move("dialog MOVEMODE\n press 1\n");
  close_report();
  EXPECT_EQ(kvtest::sparse_difference(ref, e("BACK/HUGE.BIN")), "");
}

TEST_F(BigFiles, RefusedOntoAFatImageBeforeAnythingIsWritten) {
  huge(c("WORK/HUGE.BIN"));
  if (IsSkipped()) return;
  file("WORK/A.TXT", "small");
  dos::Machine::current()->flush_all();
  const std::string before = kvtest::read_file(dir / "d.img");
  panes('C', "\\WORK", 'D', "\\");
  select("HUGE", "BIN");
  run_copy("dialog COPYMODE\n press 1\n");
  std::string d = dump();
  EXPECT_NE(d.find("Le fichier atteint 4 Go ou plus : ce disque ne peut pas le contenir"), std::string::npos) << d;
  EXPECT_FALSE(has_line("0 HUGE.BIN", "...Ok")) << d;
  close_report();
  dos::Machine::current()->flush_all();
  EXPECT_EQ(kvtest::read_file(dir / "d.img") == before, true) << "the image was written";
  EXPECT_EQ(kv::dos::find_size(cmtest::look("C:\\WORK\\HUGE.BIN")), kFiveGiB);  // the source stays
  // The copy of the view's file lines says the same.
  show_note(0);
  EXPECT_EQ(fs_copy_file(false, "C:\\WORK\\HUGE.BIN", "D:\\HUGE.BIN", nullptr), 1);
  EXPECT_EQ(pending_message(), kMsgFileTooLarge);
  // Moving it there leaves the source too.
  panes('C', "\\WORK", 'D', "\\");
  select("HUGE", "BIN");
  run_move("dialog MOVEMODE\n press 1\n");
  close_report();
  EXPECT_TRUE(fs::exists(c("WORK/HUGE.BIN")));
  dos::Machine::current()->unmount('D');
  EXPECT_EQ(cmtest::mdir(dir / "d.img", "/").find("HUGE"), std::string::npos);
  cmtest::fsck_clean(dir / "d.img");
}

TEST_F(BigFiles, ComparedWholeWithADifferencePastFourGigabytes) {
  huge(c("WORK/HUGE.BIN"));
  if (IsSkipped()) return;
  huge(c("OUT/HUGE.BIN"));
  EXPECT_EQ(byte_compare("C:\\WORK\\HUGE.BIN", "C:\\OUT\\HUGE.BIN", true), 0);
  // One byte changed in a hole of one of them, past 4 GiB.
  const uint64_t at = 0x100000000ull + 12345;
  {
    std::FILE* f = std::fopen(c("OUT/HUGE.BIN").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseeko(f, off_t(at), SEEK_SET), 0);
    std::fputc('!', f);
    std::fclose(f);
  }
  struct Seen {
    std::vector<uint64_t> offsets;
  } seen;
  CompareHooks hooks;
  hooks.difference = [](uint64_t off, uint8_t, uint8_t, void* ctx) {
    static_cast<Seen*>(ctx)->offsets.push_back(off);
    return 1;  // go on
  };
  hooks.ctx = &seen;
  EXPECT_EQ(byte_compare("C:\\WORK\\HUGE.BIN", "C:\\OUT\\HUGE.BIN", false, nullptr, &hooks), 2196);
  EXPECT_EQ(seen.offsets, std::vector<uint64_t>{at});
  EXPECT_EQ(byte_compare("C:\\OUT\\HUGE.BIN", "C:\\WORK\\HUGE.BIN", true), 2196);
  // One byte longer: the sizes differ.
  ASSERT_EQ(truncate(c("OUT/HUGE.BIN").c_str(), off_t(kFiveGiB + 1)), 0);
  huge(c("OUT/HUGE.BIN"));
  ASSERT_EQ(truncate(c("OUT/HUGE.BIN").c_str(), off_t(kFiveGiB + 1)), 0);
  EXPECT_EQ(byte_compare("C:\\WORK\\HUGE.BIN", "C:\\OUT\\HUGE.BIN", true), 2195);
  EXPECT_EQ(byte_compare("C:\\OUT\\HUGE.BIN", "C:\\WORK\\HUGE.BIN", true), 2195);
}

}  // namespace
