// What an unpack gives every file besides its bytes: the DOS attributes and the time of its
// record, on a host directory (permissions and the extended attribute, as the host keeps
// them) and on a FAT image, for a new file and for one that replaces an existing file.
#include <sys/xattr.h>

#include "packcmd_fixture.h"

namespace {

struct AttrCase {
  const char* name;  // in WORK/SET
  uint8_t attr;
};

// Every bit alone, without and with the archive bit, and some together.
constexpr AttrCase kCases[] = {
    {"NONE.TXT", 0x00}, {"RO.TXT", 0x01},   {"HID.TXT", 0x02},    {"SYS.TXT", 0x04},  {"ARC.TXT", 0x20},
    {"ROA.TXT", 0x21},  {"HIDA.TXT", 0x22}, {"HSYS.TXT", 0x06},   {"ALL.TXT", 0x27},  {"EMPTY.TXT", 0x01},
};

class Attributes : public pctest::Packer, public ::testing::WithParamInterface<char> {
 protected:
  void extra_drives() override {
    std::string why;
    ASSERT_EQ(kv::dos::fat_format_image(dir / "d.img", 2, "", why), 0) << why;  // 720 KB
    add_drive_line("D=image:" + (dir / "d.img"));
  }
  void TearDown() override {
    Packer::TearDown();
    ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
    std::string out;
    EXPECT_EQ(kvtest::run("fsck.fat -n " + (dir / "d.img") + " 2>&1", &out), 0) << out;
  }
  // Packs WORK/SET (each file its attributes and its own minute) into OUT\SET_0000.KVC.
  void pack_set() {
    int minute = 1;
    for (const AttrCase& k : kCases) {
      put(std::string("WORK/SET/") + k.name, std::string(k.name) == "EMPTY.TXT" ? "" : text_bytes(3000, minute), minute);
      ++minute;
    }
    for (const AttrCase& k : kCases)
      ASSERT_EQ(kv::fs_set_attributes(("C:\\WORK\\SET\\" + std::string(k.name)).c_str(), k.attr), 0) << k.name;
    panes("\\WORK", "\\OUT");
    select("SET");
    command(9087, pack_answers(476, 512, "set", "") + "dialog PACKFZ\n  press 1\n");
    ASSERT_FALSE(has_line("ERREUR")) << all_lines();
    close_report();
  }
  // Unpacks it below <drive>:\BACK, over what is there ("overwrite all").
  void unpack(char drive) {
    panes("\\OUT");
    kv::pane_reload(kv::target_pane(), drive, "\\BACK", false);
    ASSERT_EQ(kv::target_pane().state, kv::kPaneValid);
    select("SET_0000", "KVC");
    command(9089, "dialog UNPACK2\n  check 647 1\n  press 1\n");
    EXPECT_FALSE(has_line("ERREUR")) << all_lines();
    close_report();
  }
  void same_as_packed(char drive, const char* round) {
    auto src = dos_tree("C:\\WORK\\SET");
    auto back = dos_tree(std::string(1, drive) + ":\\BACK\\SET");
    ASSERT_EQ(src.size(), back.size()) << round;
    for (const AttrCase& k : kCases) {
      const pctest::DosEntry& a = src[k.name];
      const pctest::DosEntry& b = back[k.name];
      EXPECT_EQ(int(a.attr), int(k.attr)) << k.name;
      EXPECT_EQ(int(b.attr), int(k.attr)) << round << " " << k.name;
      EXPECT_TRUE(a.time == b.time && a.date == b.date) << round << " " << k.name;
      EXPECT_EQ(a.size, b.size) << round << " " << k.name;
    }
    if (drive == 'C') host_view(round);
  }
  // The host's own view of the files: write permission for read-only, the attribute value
  // for the rest (none where the file has the archive bit alone), the time to the second.
  void host_view(const char* round) {
    const bool xattrs = kvtest::xattrs_supported(c("BACK"));
    for (const AttrCase& k : kCases) {
      const std::string back = c(std::string("BACK/SET/") + k.name), work = c(std::string("WORK/SET/") + k.name);
      struct stat b {}, w {};
      ASSERT_EQ(stat(back.c_str(), &b), 0) << back;
      ASSERT_EQ(stat(work.c_str(), &w), 0) << work;
      EXPECT_EQ((b.st_mode & 0200) == 0, (k.attr & 0x01) != 0) << round << " " << k.name;
      EXPECT_EQ(b.st_mtime, w.st_mtime) << round << " " << k.name;
      if (!xattrs) continue;
      char v[32] = {};
      ssize_t n = getxattr(back.c_str(), "user.DOSATTRIB", v, sizeof v - 1);
      const uint8_t kept = k.attr & 0x26;
      if (kept == 0x20) {
        EXPECT_LT(n, 0) << round << " " << k.name << " carries " << v;
      } else {
        char want[8];
        std::snprintf(want, sizeof want, "0x%x", kept);
        EXPECT_GT(n, 0) << round << " " << k.name;
        EXPECT_STREQ(v, want) << round << " " << k.name;
      }
    }
  }
};

TEST_P(Attributes, NewAndReplacedFilesGetTheirRecordsAttributesAndTime) {
  const char drive = GetParam();
  pack_set();
  ASSERT_EQ(kv::fs_make_dir((std::string(1, drive) + ":\\BACK").c_str()), 0);
  unpack(drive);
  same_as_packed(drive, "new");
  // Once more over the same files: each goes to a file beside the old one that then takes
  // its place. The old ones are changed first, so that nothing is left as it was.
  for (const AttrCase& k : kCases) {
    const std::string p = std::string(1, drive) + ":\\BACK\\SET\\" + k.name;
    ASSERT_EQ(kv::fs_set_attributes(p.c_str(), uint8_t(~k.attr & 0x27 & ~0x01)), 0) << k.name;
  }
  unpack(drive);
  same_as_packed(drive, "replaced");
  kv::FindRecord f{};
  EXPECT_NE(kv::fs_find_first((std::string(1, drive) + ":\\BACK\\SET\\KV_*.TMP").c_str(), 0x37, &f), 0);
}

INSTANTIATE_TEST_SUITE_P(Packer, Attributes, ::testing::Values('C', 'D'),
                         [](const auto& info) { return info.param == 'C' ? std::string("Host") : std::string("FatImage"); });

}  // namespace
