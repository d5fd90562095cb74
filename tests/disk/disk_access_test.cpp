// Logical sector and track access through the machine's drives.
#include <gtest/gtest.h>

#include <cstring>

#include "disk/disk_volume.h"
#include "disk/floppy_drive.h"
#include "platform/dos/fat_drives.h"
#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"
#include "support/fake_backend.h"
#include "services/fs.h"
#include "services/messages.h"
#include "support/oracle.h"

using namespace kv;

namespace {

// A machine of its own: A: a 1.44 MB floppy, B: a 360 KB floppy drive, D: a volume image.
struct Rig {
  kvtest::TempDir t;
  kvtest::ScopedFakeBackend screen;
  dos::Machine m;
  dos::Machine* prev = dos::Machine::current();
  std::string a = t / "a.img", b = t / "b.img", d = t / "d.img";
  explicit Rig(const std::string& a_faults = "", const std::string& d_image = "") {
    std::string why;
    EXPECT_EQ(0, dos::fat_format_image(a, 0, "FLOPPY", why)) << why;
    EXPECT_EQ(0, dos::fat_format_image(b, 4, "", why)) << why;
    if (!a_faults.empty()) kvtest::write_file(a + ".faults", a_faults);
    if (d_image.empty()) EXPECT_EQ(0, kvtest::run("mkfs.fat -F 16 -s 1 -C '" + d + "' 8192 >/dev/null 2>&1"));
    else kvtest::write_file(d, d_image);
    dos::Machine::set_current(&m);
    EXPECT_EQ(0, m.mount({'A', "floppy", a, "1440", false}, why)) << why;
    EXPECT_EQ(0, m.mount({'B', "floppy", b, "360", false}, why)) << why;
    EXPECT_EQ(0, m.mount({'D', "image", d, "", false}, why)) << why;
    scan_drives();
  }
  ~Rig() { dos::Machine::set_current(prev); }
};

void p16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

class FakeDialog : public ui::DialogHost {
 public:
  std::vector<std::string> items;
  int selected = -1, ended = -99;
  ui::DialogTemplate t;
  const ui::DialogTemplate& tpl() const override { return t; }
  void set_text(int, const std::string&) override {}
  std::string get_text(int) override { return {}; }
  void set_caption(const std::string&) override {}
  std::string caption_text() override { return {}; }
  void set_check(int, bool) override {}
  bool checked(int) override { return false; }
  void enable(int, bool) override {}
  bool enabled(int) override { return true; }
  void show(int, bool) override {}
  bool visible(int) override { return true; }
  void focus(int) override {}
  void set_default(int) override {}
  void set_limit(int, int) override {}
  void list_clear(int) override { items.clear(); }
  void list_add(int, const std::string& s) override { items.push_back(s); }
  int list_count(int) override { return static_cast<int>(items.size()); }
  std::string list_item(int, int i) override { return items.at(static_cast<size_t>(i)); }
  int list_selection(int) override { return selected; }
  void list_select(int, int i) override { selected = i; }
  std::vector<int> list_selections(int) override { return {}; }
  void list_set_selected(int, int, bool) override {}
  void set_progress(int, int) override {}
  int progress(int) override { return 0; }
  void end(int r) override { ended = r; }
  void beep() override {}
};

}  // namespace

TEST(DiskVolume, BootChecksInTheirOrder) {
  uint8_t boot[512] = {};
  auto good = [&] {
    std::memset(boot, 0, sizeof boot);
    p16(boot + 11, 512);
    boot[13] = 1;
    p16(boot + 14, 1);
    boot[16] = 2;
    p16(boot + 17, 224);
    p16(boot + 24, 18);
    p16(boot + 26, 2);
  };
  struct Case { const char* what; void (*spoil)(uint8_t*); int msg; };
  const Case cases[] = {
      {"good", [](uint8_t*) {}, 0},
      {"0 heads before the sector size", [](uint8_t* b) { p16(b + 26, 0); p16(b + 11, 1024); }, 3585},
      {"sector size", [](uint8_t* b) { p16(b + 11, 256); p16(b + 17, 0); }, 3586},
      {"225 root entries", [](uint8_t* b) { p16(b + 17, 225); }, 3587},
      {"0 root entries", [](uint8_t* b) { p16(b + 17, 0); b[13] = 3; }, 3587},
      {"3 sectors per cluster", [](uint8_t* b) { b[13] = 3; b[16] = 0; }, 3588},
      {"0 sectors per cluster", [](uint8_t* b) { b[13] = 0; }, 3588},
      {"no FAT", [](uint8_t* b) { b[16] = 0; p16(b + 24, 0); }, 3589},
      {"0 sectors per track", [](uint8_t* b) { p16(b + 24, 0); }, 3584},
  };
  for (const Case& c : cases) {
    good();
    c.spoil(boot);
    EXPECT_EQ(c.msg, volume_check_boot(boot)) << c.what;
  }
}

TEST(DiskVolume, OpenFieldsAndTheMessagesOfAFailedOpen) {
  Rig r;
  DiskVolume v;
  ASSERT_EQ(0, volume_open(v, 50, 'A', 2));
  EXPECT_EQ(2847, v.cluster_count);
  EXPECT_EQ(0, v.fat16);
  EXPECT_EQ(33u, v.first_data_sector);
  EXPECT_EQ(80u, v.track_count);
  EXPECT_EQ(50u * 512, v.fat_image_offset);
  EXPECT_EQ(0, v.write_guard);
  volume_close(v);
  ASSERT_EQ(0, volume_open(v, 50, 'D', 0));
  EXPECT_EQ(16384u, v.total_sectors);  // the 16-bit field of mkfs.fat
  EXPECT_EQ(1, v.fat16);
  volume_close(v);
  EXPECT_EQ(1, volume_open(v, 50, 'Q', 0));  // no such drive
  EXPECT_EQ(2079, pending_message());
  EXPECT_EQ(nullptr, v.memory);
  // A floppy whose boot sector gives 0 sectors per track: DOS still reads it, we do not.
  char sec[512];
  ASSERT_EQ(0, raw_read_sector(0, 0, sec));
  sec[24] = sec[25] = 0;
  ASSERT_EQ(0, raw_write_sector(0, 0, sec));
  EXPECT_EQ(1, volume_open(v, 50, 'A', 0));
  EXPECT_EQ(3584, pending_message());
}

TEST(DiskVolume, LoadOrderReplacementAndHitsWithoutDiskAccess) {
  Rig r;
  DiskVolume v;
  ASSERT_EQ(0, volume_open(v, 50, 'D', 0));
  for (uint32_t s = 100; s < 150; ++s) ASSERT_EQ(0, volume_load_sector(v, s));
  // A hit reads nothing: the sector changed on disk behind the cache is not seen.
  uint8_t sec[512];
  std::memset(sec, 0x77, sizeof sec);
  ASSERT_EQ(0, raw_write_sector(3, 100, sec));
  ASSERT_EQ(0, volume_load_sector(v, 100));
  EXPECT_EQ(0u, v.current_slot);
  EXPECT_NE(0x77, volume_slot(v, 0)[0]);
  EXPECT_EQ(0u, v.slot_stamp[0]);
  // The 51st sector replaces the slot loaded first, though it was used last.
  ASSERT_EQ(0, volume_load_sector(v, 150));
  EXPECT_EQ(0u, v.current_slot);
  EXPECT_EQ(150u, v.slot_sector[0]);
  EXPECT_EQ(50u, v.slot_stamp[0]);
  ASSERT_EQ(0, volume_load_sector(v, 100));  // reloaded into the next oldest slot
  EXPECT_EQ(1u, v.current_slot);
  EXPECT_EQ(0x77, volume_slot(v, 1)[0]);
  ASSERT_EQ(0, volume_flush(v));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(0xFFFFFFFFu, v.slot_sector[i]);
  volume_close(v);
}

TEST(DiskVolume, WriteGuardFatCopiesAndSpanningTwelveBitEntries) {
  Rig r;
  DiskVolume v;
  ASSERT_EQ(0, volume_open(v, 50, 'A', 0));
  uint8_t sec[512];
  std::memset(sec, 0x5A, sizeof sec);
  // Not armed: nothing is written, 2080 is shown.
  EXPECT_EQ(1, write_sector(v, 2000, sec));
  EXPECT_EQ(2080, pending_message());
  uint8_t back[512];
  ASSERT_EQ(0, raw_read_sector(0, 2000, back));
  EXPECT_EQ(0, back[0]);
  v.write_guard = kWriteGuardArmed;
  EXPECT_EQ(0, write_sector(v, 2000, sec));
  ASSERT_EQ(0, raw_read_sector(0, 2000, back));
  EXPECT_EQ(0x5A, back[0]);
  // Cluster 341 has its 12-bit entry at FAT bytes 511 and 512: two sectors. With the cache
  // full and the first of them loaded first, loading the second pushes the first out.
  ASSERT_EQ(0, volume_load_sector(v, 1));
  for (uint32_t s = 100; s < 149; ++s) ASSERT_EQ(0, volume_load_sector(v, s));
  ASSERT_EQ(0, fat_set(v, 341, 0xABC));
  ASSERT_EQ(0, fat_set(v, 342, 0xFF7));
  uint16_t val = 0;
  ASSERT_EQ(0, fat_get(v, 342, val));
  EXPECT_EQ(0xFFF7, val);
  ASSERT_EQ(0, volume_flush(v));
  ASSERT_EQ(0, fat_get(v, 341, val));
  EXPECT_EQ(0xABC, val);
  volume_close(v);
  std::string img = kvtest::read_file(r.a);
  for (size_t fat : {512u, 10u * 512}) {
    EXPECT_EQ('\xC0', img[fat + 511]) << fat;  // odd cluster: high nibble of byte 511
    EXPECT_EQ('\xAB', img[fat + 512]) << fat;
  }
  // Without a full cache both slots of a spanning entry are marked dirty.
  ASSERT_EQ(0, volume_open(v, 50, 'A', 0));
  v.write_guard = kWriteGuardArmed;
  ASSERT_EQ(0, fat_set(v, 341, 0xFFF));
  EXPECT_EQ(1u, v.slot_sector[0]);
  EXPECT_EQ(2u, v.slot_sector[1]);
  EXPECT_EQ(1, v.slot_dirty[0]);
  EXPECT_EQ(1, v.slot_dirty[1]);
  ASSERT_EQ(0, fat_get(v, 341, val));
  EXPECT_EQ(0xFFFF, val);
  // A dirty sector of the second FAT goes there only.
  ASSERT_EQ(0, volume_flush(v));
  ASSERT_EQ(0, volume_load_sector(v, 12));
  volume_slot(v, v.current_slot)[100] = 0x42;
  volume_mark_dirty(v);
  ASSERT_EQ(0, volume_flush(v));
  volume_close(v);
  img = kvtest::read_file(r.a);
  EXPECT_EQ(0x42, img[12 * 512 + 100]);
  EXPECT_EQ(0, img[3 * 512 + 100]);
  EXPECT_EQ(img.substr(512, 2 * 512), img.substr(10 * 512, 2 * 512));
}

TEST(DiskVolume, ReadOnlyImageAndPacketForm) {
  Rig r("wp\n");
  DiskVolume v;
  ASSERT_EQ(0, volume_open(v, 50, 'A', 0));
  v.write_guard = kWriteGuardArmed;
  uint8_t sec[512] = {};
  EXPECT_EQ(1, write_sector(v, 40, sec));
  EXPECT_EQ(2080, pending_message());
  EXPECT_EQ(2080, raw_write_sector(0, 40, sec));
  volume_close(v);
  EXPECT_TRUE(uses_packet_form(65536, 0x1E03));  // DOS 3.30
  EXPECT_FALSE(uses_packet_form(65535, 0x1E03));
  EXPECT_TRUE(uses_packet_form(0, 0x0004));      // DOS 4.0
  EXPECT_TRUE(uses_packet_form(0, 0x2803));      // DOS 3.40
  // Both call forms reach the same sector.
  uint8_t a[512], b[512];
  ASSERT_EQ(0, absolute_read(0, a, 1, 0));
  DiskPacket p{0, 1, b};
  ASSERT_EQ(0, absolute_read(0, &p, 0xFFFF, 0));
  EXPECT_EQ(0, std::memcmp(a, b, 512));
  EXPECT_EQ(2079, raw_read_sector(2, 0, a));  // C: does not exist here
}

TEST(FloppyTracks, IdentifyAndMediaAnnouncement) {
  Rig r;
  FloppyDrive f;
  f.drive_index = 0;
  f.drive_letter = 'A';
  ASSERT_EQ(0, floppy_identify(f));
  EXPECT_EQ(1440, f.capacity_kb);
  EXPECT_EQ(80, f.tracks);
  EXPECT_EQ(18, f.sectors_per_track);
  // 720 KB: media F9, 713 clusters of 2 sectors.
  std::string why;
  ASSERT_EQ(0, dos::fat_format_image(r.t / "720.img", 2, "", why));
  ASSERT_EQ(0, r.m.floppy(0)->insert(r.t / "720.img", false, why)) << why;
  ASSERT_EQ(0, floppy_identify(f));
  EXPECT_EQ(720, f.capacity_kb);
  EXPECT_EQ(80, f.tracks);
  EXPECT_EQ(2, f.heads);
  EXPECT_EQ(9, f.sectors_per_track);
  // The same media byte and count with 1 sector per cluster is no known format.
  std::string img(727 * 512, '\0');
  auto* b = reinterpret_cast<uint8_t*>(img.data());
  p16(b + 11, 512); b[13] = 1; p16(b + 14, 1); b[16] = 2; p16(b + 17, 112);
  p16(b + 19, 727); b[21] = 0xF9; p16(b + 22, 3); p16(b + 24, 9); p16(b + 26, 2);
  kvtest::write_file(r.t / "odd.img", img);
  ASSERT_EQ(0, r.m.mount({'E', "image", r.t / "odd.img", "", false}, why)) << why;
  FloppyDrive e;
  e.drive_index = 4;
  e.drive_letter = 'E';
  EXPECT_EQ(1, floppy_identify(e));
  EXPECT_EQ(3533, pending_message());
  FloppyDrive none;
  none.drive_index = 7;
  EXPECT_EQ(1, floppy_identify(none));
  EXPECT_EQ(3532, pending_message());
  // The set-media call: the BIOS table is used; an unsupported one is an error.
  ASSERT_EQ(0, floppy_set_media(f));
  EXPECT_EQ(4, f.param_choice);
  FloppyDrive big = f;
  big.capacity_kb = 1200;
  floppy_geometry_of(big);
  EXPECT_EQ(15, big.sectors_per_track);
  EXPECT_EQ(1, floppy_set_media(big));
  EXPECT_EQ(3527, big.last_error);
  EXPECT_EQ(0, floppy_error_is_track_local(big));
  EXPECT_EQ(1, floppy_unit_number(1));
  EXPECT_EQ(2, floppy_unit_number(3));
}

TEST(FloppyTracks, AttemptCountsWithTransientFaults) {
  struct Case { const char* faults; int op; int head, track; int want; uint16_t err; };
  // op 0 read, 1 write, 2 verify, 3 format.
  const Case cases[] = {
      {"sector 20 read heal=4\n", 0, 1, 0, 0, 0},        // the fifth attempt works
      {"sector 20 read heal=5\n", 0, 1, 0, 1, 3528},     // five attempts fail
      {"sector 40 verify heal=5 status=02\n", 2, 0, 1, 1, 3521},
      {"sector 40 write heal=4 status=04\n", 1, 0, 1, 0, 0},
      {"sector 5 format heal=5\n", 3, 0, 0, 0, 0},       // track 0 side 0: six attempts
      {"sector 40 format heal=5\n", 3, 0, 1, 1, 3528},   // other tracks: five
      {"sector 1 read status=40\n", 0, 0, 0, 1, 3530},
      {"sector 1 read status=77\n", 0, 0, 0, 1, 3520},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    Rig r(c.faults);
    FloppyDrive f;
    f.capacity_kb = 1440;
    floppy_geometry_of(f);
    int got = c.op == 0 ? floppy_read_track(f, c.head, c.track)
            : c.op == 1 ? floppy_write_track(f, c.head, c.track)
            : c.op == 2 ? floppy_verify_track(f, c.head, c.track)
                        : floppy_format_track(f, c.head, c.track, true);
    EXPECT_EQ(c.want, got);
    EXPECT_EQ(c.err, f.last_error);
    if (c.err) {
      EXPECT_EQ(c.err, pending_message());
      EXPECT_EQ(1, floppy_error_is_track_local(f));
    }
  }
  // Quiet drives only reset.
  Rig r("sector 1 read\n");
  FloppyDrive f;
  f.capacity_kb = 1440;
  floppy_geometry_of(f);
  f.quiet = 1;
  f.last_error = 3530;
  show_note(0);
  EXPECT_EQ(1, floppy_read_track(f, 0, 0));
  EXPECT_EQ(3530, f.last_error);
  EXPECT_EQ(0, pending_message());
  // Write protection stops every track at once.
  Rig w("wp\n");
  FloppyDrive g;
  g.capacity_kb = 1440;
  floppy_geometry_of(g);
  EXPECT_EQ(1, floppy_write_track(g, 0, 0));
  EXPECT_EQ(3522, g.last_error);
  EXPECT_EQ(0, floppy_error_is_track_local(g));
}

TEST(FloppyTracks, FormatReadWriteAndTheEightSectorFormats) {
  Rig r;
  // Format B: (360 KB drive) as 160 KB: 9 sectors announced, 8 in the ID list.
  FloppyDrive f;
  f.drive_index = 1;
  f.drive_letter = 'B';
  f.capacity_kb = 160;
  floppy_geometry_of(f);
  ASSERT_EQ(8, f.sectors_per_track);
  ASSERT_EQ(1, f.heads);
  for (int t = 0; t < 40; ++t) ASSERT_EQ(0, floppy_format_track(f, 0, t, false)) << t;
  std::string img = kvtest::read_file(r.b);
  EXPECT_EQ(160u * 1024, img.size());
  EXPECT_EQ('\xF6', img[4096]);  // the fill byte of the program's own table
  EXPECT_EQ(0xF6, floppy_params_in_force()[8]) ;
  // The parameter table in force is restored after a zero-filled format.
  ASSERT_EQ(0, floppy_format_track(f, 0, 3, true));
  img = kvtest::read_file(r.b);
  EXPECT_EQ(0, img[3 * 8 * 512 + 7]);
  EXPECT_EQ(0xF6, floppy_params_in_force()[8]);
  // Write a track from the buffer and read it back.
  for (int i = 0; i < 8 * 512; ++i) g_track_buffer[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(0, floppy_write_track(f, 0, 5));
  std::memset(g_track_buffer, 0, kTrackBufferSize);
  ASSERT_EQ(0, floppy_read_track(f, 0, 5));
  EXPECT_EQ(static_cast<uint8_t>(100 * 7), g_track_buffer[100]);
  img = kvtest::read_file(r.b);
  EXPECT_EQ(static_cast<char>(100 * 7), img[5 * 8 * 512 + 100]);
  EXPECT_EQ(0, floppy_verify_track(f, 0, 39));
  EXPECT_EQ(1, floppy_read_track(f, 0, 40));
  EXPECT_EQ(3530, f.last_error);
}

TEST(FloppyTracks, DriveListOfTheFloppyDialogs) {
  Rig r;
  FakeDialog dlg;
  ASSERT_EQ(0, floppy_fill_drive_list(dlg, 101));
  ASSERT_EQ(2u, dlg.items.size());
  EXPECT_EQ(text_str(3540).replace(0, 2, "A"), dlg.items[0]);
  EXPECT_EQ("B: 5.25\" Lecteur", dlg.items[1]);
  EXPECT_EQ(0, dlg.selected);
  dlg.selected = 1;
  FloppyDrive f;
  ASSERT_EQ(0, floppy_take_selection(dlg, 101, f));
  EXPECT_EQ('B', f.drive_letter);
  EXPECT_EQ(1, f.drive_index);
  dlg.selected = -1;
  EXPECT_EQ(1, floppy_take_selection(dlg, 101, f));
  EXPECT_EQ(0, dlg.ended);
  // Only an alias letter: no list, 2116, the dialog ends with 0.
  std::memset(g_drives.floppy_kind, 0, sizeof g_drives.floppy_kind);
  g_drives.floppy_kind[1] = 5;
  FakeDialog empty;
  EXPECT_EQ(1, floppy_fill_drive_list(empty, 101));
  EXPECT_EQ(2116, pending_message());
  EXPECT_EQ(0, empty.ended);
}

TEST(DiskVolume, FatWidthAtTheClusterCountLimit) {
  for (uint32_t clusters : {4085u, 4086u}) {
    // 1 reserved, 2 FATs of 16 sectors, 32 root sectors, then the clusters; 32-bit total.
    uint32_t total = 1 + 32 + 32 + clusters;
    std::string img(static_cast<size_t>(total) * 512, '\0');
    auto* b = reinterpret_cast<uint8_t*>(img.data());
    p16(b + 11, 512); b[13] = 1; p16(b + 14, 1); b[16] = 2; p16(b + 17, 512);
    p16(b + 32, total); p16(b + 34, total >> 16); b[21] = 0xF8; p16(b + 22, 16);
    p16(b + 24, 32); p16(b + 26, 2);
    Rig r("", img);
    DiskVolume v;
    ASSERT_EQ(0, volume_open(v, 50, 'D', 1));
    EXPECT_EQ(total, v.total_sectors);
    EXPECT_EQ(clusters, v.cluster_count);
    EXPECT_EQ(clusters > 4085 ? 1 : 0, v.fat16);
    // The cluster map's table sits right after the slots.
    EXPECT_EQ(50u * 512, v.fat_image_offset);
    volume_fat_image(v)[(clusters + 1) * 4 + 3] = 1;  // its last byte is ours to use
    volume_close(v);
  }
}
