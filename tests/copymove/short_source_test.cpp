// A source that gives less (or more) than its entry promised is never copied as done: a bad
// sector inside the file, a cluster chain that ends before the size, a host file cut or
// grown by another program in the middle of the copy. Copy and move both report the read
// error, leave no target behind, and the move keeps its source.
#include <unistd.h>

#include <cstring>

#include "copymove/command_fixture.h"
#include "platform/dos/machine.h"

using namespace kv;
using namespace kv::dos;

namespace {

constexpr size_t kBig = 100000;
const char kReadError[] = "...ERREUR : Impossible de lire le contenu du fichier";

// The 12-bit FAT entry of cluster n in every FAT copy of a 1.44 MB floppy image.
void set_fat12(std::string& img, uint32_t n, uint16_t value) {
  for (size_t fat : {512u, 10u * 512u}) {
    size_t at = fat + n * 3 / 2;
    uint16_t old = static_cast<uint8_t>(img[at]) | static_cast<uint8_t>(img[at + 1]) << 8;
    uint16_t v = n & 1 ? static_cast<uint16_t>((old & 0x000F) | value << 4)
                       : static_cast<uint16_t>((old & 0xF000) | value);
    img[at] = static_cast<char>(v & 0xFF);
    img[at + 1] = static_cast<char>(v >> 8);
  }
}

class ShortSource : public cmtest::Commands {
 protected:
  void extra_drives() override {
    // BIG.BIN fills clusters 2-197 (sectors 33-228) of each image.
    image_with_big("bad.img", "sector 114 read\n");
    image_with_big("short.img", "");
    // The chain ends after cluster 100: half the file is missing.
    std::string img = kvtest::read_file(dir / "short.img");
    set_fat12(img, 100, 0xFFF);
    for (uint32_t c = 101; c < 198; ++c) set_fat12(img, c, 0);
    kvtest::write_file(dir / "short.img", img);
    add_drive_line("B=floppy:bad.img\nB.type=1440\nE=image:short.img");
    image_drive('F', "f.img", 1440);
    // Another host directory: a move there copies (a move on one drive only renames).
    std::filesystem::create_directories(dir / "other");
    add_drive_line("I=dir:other");
  }
  void image_with_big(const std::string& name, const std::string& faults) {
    cmtest::make_image(dir / name, 1440);
    kvtest::write_file(dir / "big.bin", cmtest::pattern(kBig, 3));
    std::string out;
    ASSERT_EQ(kvtest::run("MTOOLS_SKIP_CHECK=1 mcopy -i " + cmtest::quoted(dir / name) + " " +
                              cmtest::quoted(dir / "big.bin") + " ::/BIG.BIN 2>&1", &out), 0) << out;
    if (!faults.empty()) kvtest::write_file(dir / (name + ".faults"), faults);
  }
  void unmount_all() {
    for (char l : {'B', 'E', 'F'}) Machine::current()->unmount(l);
  }
  // Copies (or moves) BIG.BIN from `from` into `to` and expects the read error for it.
  void expect_read_error(bool move, char sdrive, const char* sdir, char tdrive, const char* tdir) {
    panes(sdrive, sdir, tdrive, tdir);
    select("BIG", "BIN");
    script(move ? "dialog MOVEMODE\n press 1\n" : "dialog COPYMODE\n press 1\ndialog REQ01\n press 2\n");
    if (move) move_command(9085);
    else copy_command(9082);
    run_steps();
    std::string d = dump();
    EXPECT_TRUE(has_line("0 BIG.BIN.....", kReadError)) << d;
    EXPECT_TRUE(has_line("", "(le fichier cible est effacé)")) << d;
    EXPECT_FALSE(has_line("BIG.BIN", "...Ok")) << d;
    close_report();
    std::string target = std::string(1, tdrive) + ":" + tdir + (tdir[1] ? "\\" : "") + "BIG.BIN";
    std::string source = std::string(1, sdrive) + ":" + sdir + (sdir[1] ? "\\" : "") + "BIG.BIN";
    EXPECT_NE(fs_exists(target.c_str()), 0) << target;
    EXPECT_EQ(fs_exists(source.c_str()), 0) << source;
  }
};

TEST_F(ShortSource, ABadSectorOrAShortChainFailsCopyAndMoveAndKeepsTheSource) {
  struct Case {
    char drive;
    bool move;
  } cases[] = {{'B', false}, {'B', true}, {'E', false}, {'E', true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(1, k.drive) + (k.move ? " move" : " copy"));
    expect_read_error(k.move, k.drive, "\\", 'C', "\\OUT");
    EXPECT_FALSE(std::filesystem::exists(c("OUT/BIG.BIN")));
    EXPECT_EQ(cmtest::leftovers("C:\\OUT\\"), 0);
  }
  // The sources are whole on their images, and the images are as they were.
  unmount_all();
  EXPECT_EQ(cmtest::mtype(dir / "bad.img", "/BIG.BIN"), cmtest::pattern(kBig, 3));
  EXPECT_NE(cmtest::mdir(dir / "short.img", "/").find("BIG.BIN"), std::string::npos);
}

TEST_F(ShortSource, AHostFileCutOrGrownMidCopyFailsCopyAndMove) {
  // 9 MB goes to C: or I: in two kernel pieces and 300,000 bytes to F: through the buffer: the
  // other program changes the file at the first look for input after the copy began.
  struct Case {
    size_t size;
    char tdrive;
    const char* tdir;
    off_t becomes;
    bool move;
  } cases[] = {
      {9u << 20, 'C', "\\OUT", 1 << 20, false}, {9u << 20, 'I', "\\", 1 << 20, true},
      {300000, 'F', "\\", 100000, false},       {300000, 'F', "\\", 100000, true},
      {300000, 'F', "\\", 400000, false},       {9u << 20, 'I', "\\", 10 << 20, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.size) + " to " + k.tdrive + " becomes " + std::to_string(k.becomes) +
                 (k.move ? " move" : " copy"));
    const std::string host = c("WORK/BIG.BIN");
    file("WORK/BIG.BIN", cmtest::pattern(k.size, 9));
    bool done = false;
    screen.meanwhile = [&] {
      if (done) return;
      // Only once the target is being written.
      std::string t = std::string(1, k.tdrive) + ":" + k.tdir + (k.tdir[1] ? "\\" : "") + "BIG.BIN";
      if (fs_exists(t.c_str()) != 0) return;
      done = true;
      ASSERT_EQ(truncate(host.c_str(), k.becomes), 0);
    };
    expect_read_error(k.move, 'C', "\\WORK", k.tdrive, k.tdir);
    screen.meanwhile = nullptr;
    EXPECT_TRUE(done);
    EXPECT_EQ(static_cast<off_t>(kvtest::read_file(host).size()), k.becomes);
  }
  unmount_all();
  std::string list = cmtest::mdir(dir / "f.img", "/");
  EXPECT_EQ(list.find("BIG"), std::string::npos) << list;
  cmtest::fsck_clean(dir / "f.img");
}

}  // namespace
