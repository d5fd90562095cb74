// Floppy track services, injected faults, the disk changer, and coherence between the
// driver and the sector and track services.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "fat/fat_support.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"
#include "platform/dos/faults.h"
#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"

using namespace kv::dos;

namespace {

std::unique_ptr<FatDrive> floppy_with(const std::string& img, int kind = 4, bool settle = true) {
  auto d = std::make_unique<FatDrive>(DriveKind::Floppy, kind);
  std::string why;
  EXPECT_EQ(0, d->floppy()->insert(img, false, why)) << why;
  if (settle) d->floppy()->reset(), d->floppy()->verify(0, 0, 1, 1);  // takes the change line
  return d;
}

std::vector<uint8_t> ids_for(int track, int head, int n) {
  std::vector<uint8_t> v;
  for (int i = 1; i <= n; ++i) {
    v.push_back(static_cast<uint8_t>(track));
    v.push_back(static_cast<uint8_t>(head));
    v.push_back(static_cast<uint8_t>(i));
    v.push_back(2);
  }
  return v;
}

}  // namespace

TEST(Faults, LineSyntaxAndTransientRules) {
  FaultSet f;
  std::string why;
  ASSERT_EQ(0, f.parse("# comment\n\nsectors 33-35 read,verify status=10 heal=2\n"
                       "sector 7 write status=04\nsectors 100-101 all\nwp\n",
                       why)) << why;
  EXPECT_TRUE(f.write_protected());
  ASSERT_EQ(3u, f.rules().size());
  EXPECT_EQ(0, f.hit(FaultOp::Write, 33, 3));
  uint32_t bad = 0;
  EXPECT_EQ(0x10, f.hit(FaultOp::Read, 30, 5, &bad));
  EXPECT_EQ(33u, bad);
  EXPECT_EQ(0x10, f.hit(FaultOp::Verify, 35, 1));
  EXPECT_EQ(0, f.hit(FaultOp::Read, 33, 3));  // healed after two attempts
  EXPECT_EQ(0x04, f.hit(FaultOp::Write, 0, 18));
  EXPECT_EQ(0x10, f.hit(FaultOp::Format, 101, 1));
  for (const char* bad_text : {"sectors 5-2 read", "sector x read", "sector 3 dance",
                               "sector 3 read status=0", "sector 3 read heal=-1", "wp now",
                               "track 3 read", "sector 3"}) {
    EXPECT_EQ(-1, f.parse(bad_text, why)) << bad_text;
    EXPECT_NE(std::string::npos, why.find("line 1")) << why;
  }
}

TEST(Faults, ReachSectorServicesAndFileReads) {
  kvtest::TempDir t;
  std::string img = t / "f.img";
  fattest::mformat(img, 1440);
  {
    FatDrive d(DriveKind::Image);
    std::string why;
    ASSERT_EQ(0, d.open_image(img, false, why)) << why;
    ASSERT_EQ(0, fattest::put_file(d, "\\DATA.BIN", fattest::pattern(4096, 5)));  // 33..40
  }
  // The file's third sector is bad for two attempts; sector 60 is bad for good.
  kvtest::write_file(img + ".faults", "sector 35 read status=10 heal=2\nsector 60 read,write\n");
  FatDrive d(DriveKind::Image);
  std::string why;
  ASSERT_EQ(0, d.open_image(img, false, why)) << why;
  int fh = -1;
  ASSERT_EQ(0, d.open("\\DATA.BIN", OpenMode::Read, fh));
  std::vector<char> buf(4096);
  size_t got = 0;
  // The bad sector fails the read, also after the good sectors before it came.
  EXPECT_EQ(kErrCrc, d.read(fh, buf.data(), buf.size(), got));
  EXPECT_EQ(1024u, got);
  EXPECT_EQ(kErrCrc, d.read(fh, buf.data(), buf.size(), got));
  EXPECT_EQ(0u, got);
  EXPECT_EQ(0, d.read(fh, buf.data(), buf.size(), got));  // healed
  EXPECT_EQ(3072u, got);
  EXPECT_TRUE(std::string(buf.data(), got) == fattest::pattern(4096, 5).substr(1024));
  d.close(fh);
  char sec[512];
  EXPECT_EQ(kErrCrc, d.read_sectors(59, 2, sec));
  EXPECT_EQ(kErrWriteFault, d.write_sectors(60, 1, sec));
  EXPECT_EQ(0, d.read_sectors(61, 1, sec));
  d.close_image();
  // "wp": every write is refused, reads work.
  kvtest::write_file(img + ".faults", "wp\n");
  ASSERT_EQ(0, d.open_image(img, false, why)) << why;
  EXPECT_EQ(kErrWriteProtect, d.create("\\NEW", 0, false, fh));
  EXPECT_EQ(kErrWriteProtect, d.remove("\\DATA.BIN"));
  EXPECT_EQ(kErrWriteProtect, d.write_sectors(100, 1, sec));
  EXPECT_EQ(0, d.read_sectors(0, 1, sec));
  d.close_image();
  kvtest::write_file(img + ".faults", "sectors 9-3 read\n");
  EXPECT_EQ(-1, d.open_image(img, false, why));
  EXPECT_NE(std::string::npos, why.find(".faults: line 1")) << why;
}

TEST(Floppy, TrackServicesAndStatusCodes) {
  kvtest::TempDir t;
  std::string img = t / "a.img", why;
  ASSERT_EQ(0, fat_format_image(img, 0, "", why)) << why;
  FatDrive d(DriveKind::Floppy, 4);
  FloppyDevice& u = *d.floppy();
  std::vector<uint8_t> track(18 * 512);
  EXPECT_EQ(kBiosTimeout, u.read(0, 0, 1, 18, track.data()));  // no disk
  std::vector<DirItem> items;
  EXPECT_EQ(kErrNotReady, d.list("\\", items));
  ASSERT_EQ(0, u.insert(img, false, why)) << why;
  EXPECT_EQ(kBiosDiskChanged, u.set_media_type(80, 18));  // once after the change
  EXPECT_EQ(0, u.set_media_type(80, 18));
  EXPECT_EQ(kBiosMediaType, u.set_media_type(80, 15));  // a 3.5" drive takes no 1.2 MB
  ASSERT_EQ(0, u.read(0, 0, 1, 18, track.data()));
  EXPECT_EQ(0xF0, track[21]);  // the boot sector's media byte
  EXPECT_EQ(kBiosSeek, u.read(80, 0, 1, 18, track.data()));
  EXPECT_EQ(kBiosSectorNotFound, u.read(0, 0, 10, 10, track.data()));
  EXPECT_EQ(kBiosSectorNotFound, u.read(0, 2, 1, 1, track.data()));
  // Track 1, head 1 is logical sectors 54..71.
  std::memset(track.data(), 0xA5, track.size());
  ASSERT_EQ(0, u.write(1, 1, 1, 18, track.data()));
  char sec[512];
  ASSERT_EQ(0, d.read_sectors(54, 1, sec));
  EXPECT_EQ('\xA5', sec[0]);
  ASSERT_EQ(0, d.read_sectors(53, 1, sec));
  EXPECT_EQ(0, sec[0]);
  EXPECT_EQ(0, u.verify(1, 1, 1, 18));
  // Format of one track with its ID list fills the sectors.
  auto ids = ids_for(2, 0, 18);
  ASSERT_EQ(0, u.format(2, 0, 18, ids.data(), 0xF6));
  ASSERT_EQ(0, d.read_sectors(72, 1, sec));
  EXPECT_EQ('\xF6', sec[100]);
  d.close_image();
  // A track fails when any of its sectors does; a transient fault heals; faults survive format.
  kvtest::write_file(img + ".faults", "sector 40 read,verify,format status=10 heal=3\nsector 80 write status=04\n");
  ASSERT_EQ(0, u.insert(img, false, why)) << why;
  u.reset();
  EXPECT_EQ(kBiosDiskChanged, u.read(2, 0, 1, 18, track.data()));
  EXPECT_EQ(kBiosCrc, u.read(1, 0, 1, 18, track.data()));  // sectors 36..53
  EXPECT_EQ(kBiosCrc, u.status());
  EXPECT_EQ(kBiosCrc, u.verify(1, 0, 1, 18));
  auto ids1 = ids_for(1, 0, 18);
  EXPECT_EQ(kBiosCrc, u.format(1, 0, 18, ids1.data(), 0));
  EXPECT_EQ(0, u.read(1, 0, 1, 18, track.data()));
  EXPECT_EQ(kBiosSectorNotFound, u.write(2, 0, 1, 18, track.data()));  // sector 80
  EXPECT_EQ(0, u.write(2, 1, 1, 18, track.data()));
  d.close_image();
  // Write protection.
  kvtest::write_file(img + ".faults", "wp\n");
  ASSERT_EQ(0, u.insert(img, false, why)) << why;
  u.read(0, 0, 1, 1, track.data());
  EXPECT_TRUE(u.write_protected());
  EXPECT_EQ(kBiosWriteProtect, u.write(0, 0, 1, 18, track.data()));
  EXPECT_EQ(kBiosWriteProtect, u.format(0, 0, 18, ids.data(), 0));
  EXPECT_EQ(0, u.read(0, 0, 1, 18, track.data()));
}

TEST(Floppy, FormatWithAnotherGeometryLaysTheImageOut) {
  kvtest::TempDir t;
  std::string img = t / "a.img", why;
  ASSERT_EQ(0, fat_format_image(img, 0, "", why)) << why;
  auto d = floppy_with(img);
  FloppyDevice& u = *d->floppy();
  // 720 KB in a 1.44 MB drive: 80 tracks, 2 heads, 9 sectors.
  ASSERT_EQ(0, u.set_media_type(80, 9, 2));
  for (int tr = 0; tr < 80; ++tr)
    for (int h = 0; h < 2; ++h) {
      auto ids = ids_for(tr, h, 9);
      ASSERT_EQ(0, u.format(tr, h, 9, ids.data(), 0xF6)) << tr << "/" << h;
    }
  EXPECT_EQ(720u * 1024, kvtest::read_file(img).size());
  EXPECT_EQ(9, u.sectors_per_track());
  // A 720 KB disk does not go into a 5.25" drive; a 360 KB one does.
  d.reset();
  FatDrive small(DriveKind::Floppy, 1);
  EXPECT_EQ(-1, small.floppy()->insert(img, false, why));
  EXPECT_NE(std::string::npos, why.find("cannot read a 720 KB")) << why;
  std::string img2 = t / "b.img";
  ASSERT_EQ(0, small.floppy()->insert_new(img2, 4, "FIVE", why)) << why;
  EXPECT_EQ(360u * 1024, kvtest::read_file(img2).size());
  FloppyDevice& s5 = *small.floppy();
  s5.reset();
  // 160 KB: announced with 9 sectors, the ID list holds 8 entries and a zero ninth one.
  EXPECT_EQ(kBiosDiskChanged, s5.set_media_type(40, 9, 1));
  ASSERT_EQ(0, s5.set_media_type(40, 9, 1));
  for (int tr = 0; tr < 40; ++tr) {
    auto ids = ids_for(tr, 0, 8);
    ids.resize(36, 0);
    ASSERT_EQ(0, s5.format(tr, 0, 9, ids.data(), 0xF6)) << tr;
  }
  EXPECT_EQ(160u * 1024, kvtest::read_file(img2).size());
  EXPECT_EQ(8, s5.sectors_per_track());
  EXPECT_EQ(1, s5.heads());
  std::vector<uint8_t> track(9 * 512);
  EXPECT_EQ(0, s5.read(39, 0, 1, 8, track.data()));
  EXPECT_EQ(kBiosSectorNotFound, s5.read(39, 0, 1, 9, track.data()));
  EXPECT_EQ(kBiosSectorNotFound, s5.read(0, 1, 1, 8, track.data()));
}

TEST(Floppy, DiskChangerAndCoherence) {
  kvtest::TempDir t;
  std::string a = t / "a.img", b = t / "b.img", why;
  ASSERT_EQ(0, fat_format_image(a, 0, "FIRST", why)) << why;
  auto d = floppy_with(a);
  FloppyDevice& u = *d->floppy();
  ASSERT_EQ(0, fattest::put_file(*d, "\\ONE.TXT", "1"));
  // A second mount of a mounted image is refused (the image is locked).
  FatDrive other(DriveKind::Image);
  EXPECT_EQ(-1, other.open_image(a, false, why));
  // Coherent without unmounting: mtools sees what the driver wrote.
  EXPECT_EQ("1", fattest::mread(a, "/ONE.TXT"));
  // No change while a file is open.
  int fh = -1;
  ASSERT_EQ(0, d->open("\\ONE.TXT", OpenMode::Read, fh));
  EXPECT_TRUE(d->busy());
  EXPECT_EQ(-1, u.eject(why));
  EXPECT_EQ(-1, u.insert_new(b, 0, "SECOND", why));
  ASSERT_EQ(0, d->close(fh));
  ASSERT_EQ(0, u.insert_new(b, 0, "SECOND", why)) << why;
  std::string lab;
  ASSERT_EQ(0, d->label(lab));
  EXPECT_EQ("SECOND", lab);
  EXPECT_EQ(kErrFileNotFound, d->open("\\ONE.TXT", OpenMode::Read, fh));
  ASSERT_EQ(0, u.eject(why));
  EXPECT_EQ(kErrNotReady, d->label(lab));
  EXPECT_EQ(kErrNotReady, d->read_sectors(0, 1, nullptr));
  ASSERT_EQ(0, u.insert(a, false, why)) << why;
  ASSERT_EQ(0, d->label(lab));
  EXPECT_EQ("FIRST", lab);
  // A sector write drops the driver's cache: a name patched in the root shows at once.
  std::vector<DirItem> items;
  ASSERT_EQ(0, d->list("\\", items));
  char sec[512];
  ASSERT_EQ(0, d->read_sectors(19, 1, sec));
  ASSERT_EQ(0, std::memcmp(sec + 32, "ONE     TXT", 11));
  std::memcpy(sec + 32, "TWO", 3);
  ASSERT_EQ(0, d->write_sectors(19, 1, sec));
  auto l = fattest::listing(*d, "\\");
  ASSERT_EQ(1u, l.size());
  EXPECT_EQ("TWO.TXT", l[0].name);
  // A track write counts as a media change: the root track rewritten holds no file.
  std::vector<uint8_t> track(18 * 512);
  EXPECT_EQ(kBiosDiskChanged, u.read(0, 0, 1, 18, track.data()));
  ASSERT_EQ(0, u.read(0, 0, 1, 18, track.data()));  // boot sector and the FATs
  for (int fat : {1, 10}) track[fat * 512 + 3] = track[fat * 512 + 4] = 0;  // cluster 2 free
  ASSERT_EQ(0, u.write(0, 0, 1, 18, track.data()));
  ASSERT_EQ(0, u.read(0, 1, 1, 18, track.data()));  // sectors 18..35: root starts at 19
  std::memset(track.data() + 512 + 32, 0, 32);  // the file's entry; the label stays
  ASSERT_EQ(0, u.write(0, 1, 1, 18, track.data()));
  EXPECT_TRUE(fattest::listing(*d, "\\").empty());
  ASSERT_EQ(0, fattest::put_file(*d, "\\NEXT", "n"));
  DirItem it;
  ASSERT_EQ(0, d->stat("\\NEXT", it));
  EXPECT_EQ(2u, it.first_cluster);  // next fit started again at 2
  d->close_image();
  std::string report;
  EXPECT_TRUE(fattest::fsck_clean(a, &report)) << report;
}

// Where a file is expected, a FIFO is refused at once with a reason: opening it for reading
// would wait for a writer that never comes.
TEST(Fifo, InPlaceOfAnImageAFaultFileOrTheMachineFileIsRefusedWithoutWaiting) {
  alarm(10);  // a blocked open ends the test instead of hanging the run
  kvtest::TempDir t;
  fattest::mformat(t / "ok.img", 1440);
  ASSERT_EQ(0, mkfifo((t / "fifo.img").c_str(), 0600));
  ASSERT_EQ(0, mkfifo((t / "ok.img.faults").c_str(), 0600));
  std::string why;
  // The disk changer's path and a floppy line of the machine file.
  FatDrive f(DriveKind::Floppy, 4);
  EXPECT_NE(0, f.floppy()->insert(t / "fifo.img", false, why));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  EXPECT_NE(0, f.floppy()->insert(t / "ok.img", false, why));
  EXPECT_NE(why.find("ok.img.faults: not a regular file"), std::string::npos) << why;
  FatDrive d(DriveKind::Image);
  EXPECT_NE(0, d.open_image(t / "fifo.img", true, why));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  // The machine file itself, and a floppy line of a machine file naming a FIFO.
  ASSERT_EQ(0, mkdir((t / "m").c_str(), 0700));
  ASSERT_EQ(0, mkfifo((t / "m/machine.ini").c_str(), 0600));
  Machine m;
  EXPECT_NE(0, m.load(t / "m", why));
  EXPECT_NE(why.find("machine.ini: not a regular file"), std::string::npos) << why;
  ASSERT_EQ(0, mkdir((t / "m2").c_str(), 0700));
  kvtest::write_file(t / "m2/machine.ini", "[drives]\nA=floppy:" + (t / "fifo.img") + "\n");
  Machine m2;
  EXPECT_NE(0, m2.load(t / "m2", why));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  alarm(0);
}
