// Boot sectors built by hand, damaged and hostile volumes, and the fuzz loop.
#include <gtest/gtest.h>

#include <cstring>

#include "../../tools/fuzz_fat.h"
#include "fat/fat_support.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat/fat_volume.h"

using namespace kv::dos;

namespace {

void p16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void p32(std::string& s, size_t at, uint32_t v) {
  p16(s, at, v);
  p16(s, at + 2, v >> 16);
}

struct Bpb {
  uint16_t bps = 512;
  uint8_t spc = 1;
  uint16_t reserved = 1;
  uint8_t fats = 2;
  uint16_t root = 512;
  uint32_t total = 0;
  bool total32 = false;
  uint16_t spf = 16;
  uint8_t media = 0xF8;
};

// A whole image: boot sector, empty FATs with their media entries, empty root.
std::string make_image(const Bpb& b) {
  std::string s(static_cast<size_t>(b.total) * 512, '\0');
  s[0] = '\xEB';
  s[1] = 0x3C;
  s[2] = '\x90';
  std::memcpy(&s[3], "HANDMADE", 8);
  p16(s, 11, b.bps);
  s[13] = static_cast<char>(b.spc);
  p16(s, 14, b.reserved);
  s[16] = static_cast<char>(b.fats);
  p16(s, 17, b.root);
  if (b.total32) p32(s, 32, b.total);
  else p16(s, 19, b.total);
  s[21] = static_cast<char>(b.media);
  p16(s, 22, b.spf);
  p16(s, 24, 32);
  p16(s, 26, 2);
  s[510] = 0x55;
  s[511] = '\xAA';
  return s;
}

// Boot fields for a volume of exactly `clusters` clusters of one sector.
Bpb with_clusters(uint32_t clusters) {
  Bpb b;
  b.total = 1 + 2 * 16 + 32 + clusters;
  return b;
}

}  // namespace

TEST(FatBoot, ClusterCountDecidesTheFatWidth) {
  struct Case { uint32_t clusters; bool total32; bool fat16; };
  for (Case c : {Case{4085, false, false}, Case{4086, false, true}, Case{4086, true, true},
                 Case{4000, true, false}}) {
    SCOPED_TRACE(c.clusters);
    Bpb b = with_clusters(c.clusters);
    b.total32 = c.total32;
    std::string img = make_image(b);
    // The media byte and the end marker in the first two entries, in both FATs.
    for (int k = 0; k < 2; ++k) {
      size_t f = 512 * (1 + 16 * k);
      img[f] = '\xF8';
      img[f + 1] = img[f + 2] = '\xFF';
      if (c.fat16) img[f + 3] = '\xFF';
    }
    BootSector g;
    decode_boot_sector(reinterpret_cast<const uint8_t*>(img.data()), g);
    ASSERT_EQ(BootFault::None, check_boot_sector(g, kBootChecksOfFiles,
                                                 static_cast<uint32_t>(img.size() / 512)));
    std::string why;
    EXPECT_EQ(c.clusters, g.cluster_count);
    EXPECT_EQ(c.fat16, g.fat16);
    kvtest::TempDir t;
    kvtest::write_file(t / "h.img", img);
    {
      FatDrive d(DriveKind::Image);
      ASSERT_EQ(0, d.open_image(t / "h.img", false, why)) << why;
      ASSERT_EQ(0, fattest::put_file(d, "\\F", std::string(3 * 512, 'q')));  // clusters 2, 3, 4
    }
    std::string out = kvtest::read_file(t / "h.img");
    auto u = [&](size_t at) { return static_cast<uint8_t>(out[at]); };
    for (int k = 0; k < 2; ++k) {
      size_t f = 512 * (1 + 16 * k);
      if (c.fat16) {
        EXPECT_EQ(3, u(f + 4) | (u(f + 5) << 8));
        EXPECT_EQ(4, u(f + 6) | (u(f + 7) << 8));
        EXPECT_EQ(0xFFFF, u(f + 8) | (u(f + 9) << 8));
      } else {
        // 12-bit: entries 2 and 3 share bytes 3..5, entry 4 is bytes 6 and the low half of 7.
        EXPECT_EQ(0x03, u(f + 3));
        EXPECT_EQ(0x40, u(f + 4));
        EXPECT_EQ(0x00, u(f + 5));
        EXPECT_EQ(0xFF, u(f + 6));
        EXPECT_EQ(0x0F, u(f + 7));
      }
    }
  }
}

TEST(FatBoot, DamagedBootSectorsAreRefusedWithAReason) {
  struct Case { const char* what; void (*spoil)(Bpb&); };
  const Case cases[] = {
      {"bytes per sector 1024", [](Bpb& b) { b.bps = 1024; }},
      {"3 sectors per cluster", [](Bpb& b) { b.spc = 3; }},
      {"0 sectors per cluster", [](Bpb& b) { b.spc = 0; }},
      {"no FAT", [](Bpb& b) { b.fats = 0; }},
      {"root 0", [](Bpb& b) { b.root = 0; }},
      {"root 225", [](Bpb& b) { b.root = 225; }},
      {"FAT32 style", [](Bpb& b) { b.spf = 0; }},
      {"no reserved sector", [](Bpb& b) { b.reserved = 0; }},
      {"FAT too small", [](Bpb& b) { b.spf = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bpb b = with_clusters(3000);
    c.spoil(b);
    kvtest::TempDir t;
    kvtest::write_file(t / "bad.img", make_image(b));
    FatDrive d(DriveKind::Image);
    std::string why;
    EXPECT_EQ(-1, d.open_image(t / "bad.img", false, why));
    EXPECT_FALSE(why.empty());
  }
  // 224 root entries pass; a truncated image file does not.
  Bpb ok = with_clusters(3000);
  ok.root = 224;
  kvtest::TempDir t;
  std::string img = make_image(ok);
  kvtest::write_file(t / "ok.img", img);
  FatDrive d(DriveKind::Image);
  std::string why;
  EXPECT_EQ(0, d.open_image(t / "ok.img", false, why)) << why;
  d.close_image();
  kvtest::write_file(t / "short.img", img.substr(0, img.size() - 512));
  EXPECT_EQ(-1, d.open_image(t / "short.img", false, why));
  EXPECT_NE(std::string::npos, why.find("shorter")) << why;
  // A floppy drive takes a disk with a damaged boot sector: file services fail, sectors work.
  std::string fl(1474560, '\0');
  kvtest::write_file(t / "blank.img", fl);
  FatDrive f(DriveKind::Floppy, 4);
  ASSERT_EQ(0, f.open_image(t / "blank.img", false, why)) << why;
  std::vector<DirItem> items;
  EXPECT_EQ(kErrUnknownMedia, f.list("\\", items));
  EXPECT_FALSE(f.volume_error().empty());
  char sec[512];
  EXPECT_EQ(0, f.read_sectors(2879, 1, sec));
  EXPECT_EQ(kErrSectorNotFound, f.read_sectors(2880, 1, sec));
}

TEST(FatBoot, HostileChainsAndNamesFailCleanly) {
  kvtest::TempDir t;
  std::string img = t / "h.img";
  fattest::mformat(img, 1440);
  {
    FatDrive d(DriveKind::Image);
    std::string why;
    ASSERT_EQ(0, d.open_image(img, false, why)) << why;
    ASSERT_EQ(0, fattest::put_file(d, "\\LOOP", std::string(2048, 'l')));    // 2-5
    ASSERT_EQ(0, fattest::put_file(d, "\\OUTSIDE", std::string(1024, 'o')));  // 6-7
    ASSERT_EQ(0, fattest::put_file(d, "\\BAD", std::string(1024, 'b')));      // 8-9
    ASSERT_EQ(0, fattest::put_file(d, "\\SHORT", std::string(600, 's')));     // 10-11
    ASSERT_EQ(0, d.make_dir("\\DIR"));                                        // 12
  }
  std::string s = kvtest::read_file(img);
  auto set12 = [&](uint32_t c, uint32_t v) {
    for (size_t fat : {512u, 5120u}) {
      size_t b = fat + c * 3 / 2;
      if (c & 1) {
        s[b] = static_cast<char>((s[b] & 0x0F) | ((v << 4) & 0xF0));
        s[b + 1] = static_cast<char>(v >> 4);
      } else {
        s[b] = static_cast<char>(v);
        s[b + 1] = static_cast<char>((s[b + 1] & 0xF0) | ((v >> 8) & 0x0F));
      }
    }
  };
  set12(5, 3);       // 2 -> 3 -> 4 -> 5 -> 3 ...
  set12(6, 0xF00);   // a link far past the last cluster
  set12(8, 0xFF7);   // a bad cluster inside a chain
  set12(10, 0xFFF);  // the chain ends after 512 bytes of a 600-byte file
  // Names no DOS allows, and a subdirectory that points back to the root's first cluster.
  size_t root = 19 * 512;
  std::memcpy(&s[root + 32 * 5], "A:B\\C   TXT", 11);
  s[root + 32 * 5 + 11] = 0x20;
  std::memcpy(&s[root + 32 * 6], "SELF       ", 11);
  s[root + 32 * 6 + 11] = 0x10;
  p16(s, root + 32 * 6 + 26, 12);
  // Directory cluster 12: its ".." and a child that is the directory itself.
  size_t dir = 33 * 512 + 10 * 512;
  std::memcpy(&s[dir + 64], "AGAIN      ", 11);
  s[dir + 64 + 11] = 0x10;
  p16(s, dir + 64 + 26, 12);
  kvtest::write_file(img, s);

  FatDrive d(DriveKind::Image);
  std::string why;
  ASSERT_EQ(0, d.open_image(img, false, why)) << why;
  std::string data;
  EXPECT_NE(0, fattest::get_file(d, "\\OUTSIDE", data));
  EXPECT_NE(0, fattest::get_file(d, "\\BAD", data));
  // The loop lies past the file's size: its 2048 bytes read as DOS reads them.
  ASSERT_EQ(0, fattest::get_file(d, "\\LOOP", data));
  EXPECT_EQ(std::string(2048, 'l'), data);
  int fh = -1;
  ASSERT_EQ(0, d.open("\\SHORT", OpenMode::Read, fh));
  char buf[1024];
  size_t got = 0;
  // A chain shorter than the size is damage, never the end of the file: the read fails
  // even though it got what the chain holds.
  EXPECT_NE(0, d.read(fh, buf, sizeof buf, got));
  EXPECT_EQ(512u, got);
  EXPECT_NE(0, d.read(fh, buf, sizeof buf, got));
  d.close(fh);
  std::vector<DirItem> items;
  ASSERT_EQ(0, d.list("\\", items));
  bool odd = false;
  for (auto& it : items) odd |= it.name == "A:B\\C.TXT";
  EXPECT_TRUE(odd);  // listed as it stands: the machine reports such names
  // A directory that holds itself: listed once, never entered again.
  ASSERT_EQ(0, d.list("\\DIR", items));
  EXPECT_EQ("AGAIN", items.back().name);
  EXPECT_EQ(kErrPathNotFound, d.list("\\DIR\\AGAIN", items));
  EXPECT_EQ(kErrPathNotFound, d.list("\\SELF\\AGAIN", items));
  EXPECT_EQ(0, d.list("\\SELF", items));
  // Writing into the loop file fails instead of running forever; delete stays bounded.
  ASSERT_EQ(0, d.open("\\LOOP", OpenMode::ReadWrite, fh));
  uint64_t pos = 0;
  ASSERT_EQ(0, d.seek(fh, 100000, Whence::Set, pos));
  size_t put = 0;
  EXPECT_EQ(kErrGeneralFailure, d.write(fh, "x", 1, put));
  EXPECT_EQ(0u, put);
  d.close(fh);
  EXPECT_EQ(0, d.remove("\\LOOP"));
  DiskFree df;
  EXPECT_EQ(0, d.disk_free(df));
  // FAT reads of 12-bit special values come back in their 16-bit form.
  FatVolume v;
  ImageFile f;
  kvtest::write_file(t / "copy.img", s);
  ASSERT_EQ(0, f.open(t / "copy.img", true, why)) << why;
  ASSERT_EQ(0, v.mount(&f, why)) << why;
  uint32_t val = 0;
  ASSERT_EQ(0, v.fat_get(8, val));
  EXPECT_EQ(0xFFF7u, val);
  ASSERT_EQ(0, v.fat_get(10, val));
  EXPECT_EQ(0xFFFFu, val);
}

TEST(FatBoot, FuzzedImagesNeverCrashHangOrGrow) {
  kvtest::TempDir t;
  std::string base12 = t / "base12.img", base16 = t / "base16.img";
  fattest::mformat(base12, 1440, "FUZZ");
  ASSERT_EQ(0, kvtest::run("mkfs.fat -F 16 -s 1 -C '" + base16 + "' 4200 >/dev/null 2>&1"));
  for (const std::string& b : {base12, base16}) {
    FatDrive d(DriveKind::Image);
    std::string why;
    ASSERT_EQ(0, d.open_image(b, false, why)) << why;
    ASSERT_EQ(0, d.make_dir("\\SUB"));
    for (int i = 0; i < 12; ++i)
      ASSERT_EQ(0, fattest::put_file(d, (i % 2 ? "\\SUB\\F" : "\\F") + std::to_string(i),
                                     fattest::pattern(300 * i, i)));
  }
  for (const std::string& b : {base12, base16}) {
    fatfuzz::Stats st;
    std::string e = fatfuzz::run(kvtest::read_file(b), t / "m.img", 42, 250, st);
    EXPECT_EQ("", e);
    EXPECT_GT(st.mounted, 50);
    EXPECT_GT(st.refused, 5);
    EXPECT_GT(st.entries, 1000);
  }
}
