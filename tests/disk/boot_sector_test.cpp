// The boot sector decoded once: every field against what mtools and fsck.fat read from the
// same sector, and the two readers built on it (the FAT driver, the disk tools' volume).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>

#include "disk/disk_volume.h"
#include "platform/dos/fat/boot_sector.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/machine.h"
#include "services/messages.h"
#include "support/fake_backend.h"
#include "support/oracle.h"

using namespace kv;

namespace {

// "key: value" lines of minfo, the later of two equal keys winning (its boot sector part
// comes after the device part).
std::map<std::string, std::string> minfo(const std::string& img) {
  std::string out;
  EXPECT_EQ(0, kvtest::run("MTOOLS_SKIP_CHECK=1 minfo -i '" + img + "' ::", &out));
  std::map<std::string, std::string> m;
  // Keys are lower-case words, so a line holding capitals in its key is skipped. The quotes are
  // dropped but padding inside them stays: disk label="X          " keeps all 11 characters.
  std::regex line(R"re(^([a-z ()]+)[:=] ?"?([^"\n]*)"?$)re");
  std::smatch x;
  size_t at = 0;
  while (at < out.size()) {
    size_t nl = out.find('\n', at);
    std::string l = out.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (std::regex_match(l, x, line)) m[x[1]] = x[2];
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return m;
}

// Base 0 takes both decimal and 0x values, and stoul stops at the first character that is no
// digit, so a trailing unit does no harm. A missing key fails the test and gives 0 instead of
// dereferencing end().
unsigned long num(const std::map<std::string, std::string>& m, const std::string& k) {
  auto it = m.find(k);
  EXPECT_NE(it, m.end()) << k;
  return it == m.end() ? 0 : std::stoul(it->second, nullptr, 0);
}

// fsck.fat's own figures: data clusters, first root and data sectors.
struct FsckFigures { unsigned long clusters = 0, root = 0, data = 0; };
// The exit status is not looked at. A figure whose line is not found stays 0, which then fails the
// comparison with the decoded sector.
FsckFigures fsck_figures(const std::string& img) {
  std::string out;
  kvtest::run("fsck.fat -n -v '" + img + "' 2>&1", &out);
  FsckFigures f;
  std::smatch x;
  if (std::regex_search(out, x, std::regex(R"((\d+) data clusters)"))) f.clusters = std::stoul(x[1]);
  if (std::regex_search(out, x, std::regex(R"(Root directory starts at byte \d+ \(sector (\d+)\))")))
    f.root = std::stoul(x[1]);
  if (std::regex_search(out, x, std::regex(R"(Data area starts at byte \d+ \(sector (\d+)\))")))
    f.data = std::stoul(x[1]);
  return f;
}

}  // namespace

TEST(BootSector, EveryFieldAsTheOutsideToolsReadItAndBothReadersAgree) {
  ASSERT_TRUE(kvtest::require_tool("minfo"));
  ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
  // big says that the sector count does not fit the 16-bit field. mkfs.fat counts in 1 KB blocks:
  // 40000 blocks are 80000 sectors, past 65535, while 32000 are 64000 and still fit.
  struct Case { const char* what; const char* mkfs; bool big; };
  const Case cases[] = {
      {"1.44 MB floppy", "-F 12 -f 2 -r 224 -s 1 -g 2/18 -M 0xF0 -D 0 -i 0BADF00D -n FLOPPY 1440", false},
      {"FAT16 past 65535 sectors", "-F 16 -s 2 -R 3 -f 2 -r 240 -g 4/17 -h 7 -D 0x80 -i 1234ABCD -n 'BOOT TEST' 40000", true},
      {"FAT16, one FAT, big clusters", "-F 16 -s 8 -f 1 -r 512 -g 16/63 -i 00000001 -n X 32000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case, because -C refuses to create an image that already exists.
    kvtest::TempDir t;
    std::string img = t / "v.img";
    // -a turns off the alignment to clusters, which could otherwise change the reserved sectors
    // and root entries asked for.
    ASSERT_EQ(0, kvtest::run(std::string("mkfs.fat -a -C '") + img + "' " + c.mkfs + " >/dev/null"));
    std::string bytes = kvtest::read_file(img);
    dos::BootSector b;
    dos::decode_boot_sector(reinterpret_cast<const uint8_t*>(bytes.data()), b);
    auto m = minfo(img);
    EXPECT_EQ(num(m, "sector size"), b.bytes_per_sector);
    EXPECT_EQ(num(m, "cluster size"), b.sectors_per_cluster);
    EXPECT_EQ(num(m, "reserved (boot) sectors"), b.reserved_sectors);
    EXPECT_EQ(num(m, "fats"), b.fat_count);
    EXPECT_EQ(num(m, "max available root directory slots"), b.root_entries);
    EXPECT_EQ(num(m, c.big ? "big size" : "small size"), b.total_sectors);
    // Makes sure the case really uses the size field it is meant to cover.
    EXPECT_EQ(c.big, num(m, "small size") == 0);
    EXPECT_EQ(num(m, "media descriptor byte"), b.media);
    EXPECT_EQ(num(m, "sectors per fat"), b.sectors_per_fat);
    EXPECT_EQ(num(m, "sectors per track"), b.sectors_per_track);
    EXPECT_EQ(num(m, "heads"), b.heads);
    EXPECT_EQ(num(m, "hidden sectors"), b.hidden_sectors);
    EXPECT_EQ(num(m, "physical drive id"), b.physical_drive);
    EXPECT_TRUE(b.extended_boot);
    // The serial is printed in hex without 0x, so num() would not do: in base 0, 0BADF00D reads as
    // octal and stops at the B.
    EXPECT_EQ(std::stoul(m["serial number"], nullptr, 16), b.serial);
    EXPECT_EQ(m["disk label"], std::string(b.label));
    // For the floppy: 1 reserved sector and 2 FATs of 9 put the root at sector 19; its 224 entries
    // of 32 bytes fill 14 sectors, so data starts at 33 and 2880 - 33 leaves 2847 clusters.
    FsckFigures f = fsck_figures(img);
    EXPECT_EQ(f.clusters, b.cluster_count);
    EXPECT_EQ(f.root, b.root_sector);
    EXPECT_EQ(f.data, b.first_data_sector);
    // Whole divisions, so an incomplete last track is dropped: 2880 / 18 / 2 is 80, but 80000 / 17
    // / 4 gives 1176.
    EXPECT_EQ(b.total_sectors / b.sectors_per_track / b.heads, b.track_count);
    EXPECT_EQ(dos::BootFault::None,
              dos::check_boot_sector(b, dos::kBootChecksOfFiles | dos::kBootChecksOfDiskTools,
                                     static_cast<uint32_t>(bytes.size() / 512)));

    // The FAT driver and the disk tools' volume record give the same figures.
    kvtest::ScopedFakeBackend screen;
    dos::Machine machine;
    dos::Machine* prev = dos::Machine::current();
    // volume_open takes no machine and works on the current one, so this one must be set first.
    dos::Machine::set_current(&machine);
    std::string why;
    ASSERT_EQ(0, machine.mount({'D', "image", img, "", false}, why)) << why;
    dos::DiskFree df;
    // Drives are numbered from A = 0, so D: is 3.
    ASSERT_EQ(0, machine.drive(3)->disk_free(df));
    EXPECT_EQ(b.cluster_count, df.total_clusters);
    EXPECT_EQ(b.sectors_per_cluster, df.sectors_per_cluster);
    EXPECT_EQ(b.media, df.media_id);
    DiskVolume v;
    ASSERT_EQ(0, volume_open(v, 50, 'D', 0));
    EXPECT_EQ(b.reserved_sectors, v.reserved_sectors);
    EXPECT_EQ(b.root_entries, v.root_entries);
    EXPECT_EQ(b.total_sectors, v.total_sectors);
    EXPECT_EQ(b.cluster_count, v.cluster_count);
    EXPECT_EQ(b.fat16, v.fat16 != 0);
    EXPECT_EQ(b.first_data_sector, v.first_data_sector);
    EXPECT_EQ(b.root_sector, root_dir_sector(v));
    EXPECT_EQ(b.bytes_per_cluster, v.bytes_per_cluster);
    EXPECT_EQ(b.track_count, v.track_count);
    EXPECT_EQ(b.physical_drive, v.physical_drive);
    volume_close(v);
    // machine ends with this pass of the loop, so the previous one is put back before it is
    // destroyed.
    dos::Machine::set_current(prev);
  }
}

TEST(BootSector, LabelWrittenByTheDriverIsTheOneDecodedAndMtoolsSees) {
  kvtest::TempDir t;
  std::string img = t / "l.img";
  ASSERT_EQ(0, kvtest::run("mkfs.fat -C -F 12 -n OLD '" + img + "' 1440 >/dev/null"));
  {
    // The drive is gone before the file is read back, so the label checked below is the one left
    // in the image.
    dos::FatDrive d(dos::DriveKind::Image);
    std::string why;
    ASSERT_EQ(0, d.open_image(img, false, why)) << why;
    ASSERT_EQ(0, d.set_label("Nouveau"));
  }
  std::string bytes = kvtest::read_file(img);
  dos::BootSector b;
  dos::decode_boot_sector(reinterpret_cast<const uint8_t*>(bytes.data()), b);
  // The driver stores the name in capitals, padded with spaces to 11 characters.
  EXPECT_STREQ("NOUVEAU    ", b.label);
  EXPECT_EQ("NOUVEAU    ", minfo(img)["disk label"]);
  // Without the extended boot signature there is no label field: nothing is decoded from
  // those bytes and the driver leaves them alone.
  bytes[38] = 0;
  // The second drive reads the signature from the file, so the change must be there and not just
  // in memory.
  kvtest::write_file(img, bytes);
  // b still holds the serial and label of the first decoding, so this also checks that stale
  // values are cleared.
  dos::decode_boot_sector(reinterpret_cast<const uint8_t*>(bytes.data()), b);
  EXPECT_FALSE(b.extended_boot);
  EXPECT_EQ(0u, b.serial);
  EXPECT_STREQ("", b.label);
  {
    dos::FatDrive d(dos::DriveKind::Image);
    std::string why;
    ASSERT_EQ(0, d.open_image(img, false, why)) << why;
    // The call still succeeds, though the label bytes of the boot sector stay as they were.
    ASSERT_EQ(0, d.set_label("AUTRE"));
  }
  // The label field is bytes 43 to 53 and has no terminator, hence the comparison by length.
  EXPECT_EQ(0, std::memcmp(kvtest::read_file(img).data() + 43, "NOUVEAU    ", 11));
}
