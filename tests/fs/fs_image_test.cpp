// The file-system layer over a FAT image made and checked by mtools and fsck.fat: the
// label, finds, and copies between the image and a host folder in both directions.
#include <gtest/gtest.h>

#include <string>

#include "dos/machine_fixture.h"
#include "services/fs.h"
#include "services/messages.h"

using namespace kv;
using namespace kv::dos;

namespace {

class FsImage : public kvtest::MachineFixture {
 protected:
  std::string drive_lines() override {
    if (!kvtest::require_tool("mformat") || !kvtest::require_tool("mcopy")) return "C=dir:c\n";
    std::string img = tmp / "d.img";
    kvtest::run("mformat -C -i " + img + " -f 1440 -v 'MY DISK LAB' :: 2>&1");
    kvtest::write_file(tmp / "hello.txt", "hello from mtools\r\n");
    kvtest::run("mcopy -i " + img + " " + (tmp / "hello.txt") + " ::HELLO.TXT 2>&1");
    return "C=dir:c\nD=image:d.img\n";
  }
  void fsck_clean() {
    if (!kvtest::require_tool("fsck.fat")) return;
    std::string out;
    int st = kvtest::run("fsck.fat -n " + (tmp / "d.img") + " 2>&1", &out);
    EXPECT_EQ(st, 0) << out;
  }
};

TEST_F(FsImage, LabelFindsAndCopiesBothWays) {
  ASSERT_NE(machine->drive(3), nullptr);
  char label[16] = "";
  ASSERT_EQ(fs_volume_label('D', label), 0);
  EXPECT_STREQ(label, "MY DISK LAB");
  FindRecord rec{};
  ASSERT_EQ(fs_find_first("D:\\*.*", 0x37, &rec), 0);
  EXPECT_STREQ(rec.name, "HELLO.TXT");
  EXPECT_EQ(fs_find_next(&rec), 2);

  // Image to host, host to image (through the buffer: no shortcut between these drives).
  std::string big;
  for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 23);
  put("BIG.TXT", big);
  ASSERT_EQ(fs_copy_file(false, "D:\\HELLO.TXT", "C:\\HELLO.TXT", nullptr), 0);
  EXPECT_EQ(kvtest::read_file(host("HELLO.TXT")), "hello from mtools\r\n");
  ASSERT_EQ(fs_copy_file(false, "C:\\BIG.TXT", "D:\\BIG.TXT", nullptr), 0);
  // Over an existing file of the image, keeping its date.
  put("SMALL.TXT", "small");
  ASSERT_EQ(fs_copy_file(true, "C:\\SMALL.TXT", "D:\\HELLO.TXT", nullptr), 0);
  machine->flush_all();
  machine->unmount('D');  // written back and released before the outside tools look

  std::string out;
  ASSERT_EQ(kvtest::run("mtype -i " + (tmp / "d.img") + " ::BIG.TXT", &out), 0);
  EXPECT_EQ(out, big);
  ASSERT_EQ(kvtest::run("mtype -i " + (tmp / "d.img") + " ::HELLO.TXT", &out), 0);
  EXPECT_EQ(out, "small");
  ASSERT_EQ(kvtest::run("mdir -b -i " + (tmp / "d.img") + " ::", &out), 0);
  EXPECT_EQ(out.find("KV_"), std::string::npos) << out;  // no temporary file left
  fsck_clean();
}

}  // namespace
