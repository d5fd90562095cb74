/*
 * Builds the bytes that start a diskette and, after a format, enters the failed tracks into its
 * FAT. The two image functions fill the shared g_track_buffer and write nothing to the disk
 * themselves, so an image lasts only until the buffer is filled again. g_bad_tracks has to be
 * filled before format_mark_bad_tracks runs, which turns its entries into sector numbers and those
 * into cluster numbers. The floppy options stand apart from both and are copied in whole from a
 * registered source.
 */
#include "disk/floppy_format.h"

#include <cstdio>
#include <cstring>

#include "disk/disk_volume.h"
#include "packer/data_tables.h"
#include "packer/pack_command.h"

namespace kv {

FloppyOptions g_floppy_options;
uint8_t g_bad_tracks[kBadTrackEntries];

namespace {
FloppyOptionsSource g_options_source = nullptr;
}  // namespace

void set_floppy_options_source(FloppyOptionsSource source) { g_options_source = source; }
void refresh_floppy_options() {
  if (g_options_source) g_floppy_options = g_options_source();
}

namespace {

struct FormatFigures {
  uint16_t kb;
  uint8_t media;
  uint8_t sectors_per_fat;
};
constexpr FormatFigures kFigures[] = {
    {160, 0xFE, 1}, {180, 0xFC, 2}, {320, 0xFF, 1}, {360, 0xFD, 2},
    {720, 0xF9, 3}, {1200, 0xF9, 7}, {1440, 0xF0, 9},
};

const FormatFigures* figures_of(int kb) {
  for (const FormatFigures& f : kFigures)
    if (f.kb == kb) return &f;
  return nullptr;
}

// The boot sector start as loaded at start-up, or as this installation ships it.
const uint8_t* boot_start_table() {
  // Loaded tables win; otherwise the shipped ones are built once into a static buffer, so the
  // returned pointer stays valid after the call.
  if (const uint8_t* t = packer::command_context().tables) return packer::data_table_ptr(t, 6);
  static uint8_t shipped[packer::kDataFileSize];
  static bool built = false;
  if (!built) {
    packer::build_kstdata(shipped);
    built = true;
  }
  return packer::data_table_ptr(shipped, 6);
}

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

uint8_t format_media_byte(int kb) {
  const FormatFigures* f = figures_of(kb);
  return f ? f->media : 0;
}

int format_sectors_per_fat(int kb) {
  const FormatFigures* f = figures_of(kb);
  return f ? f->sectors_per_fat : 0;
}

uint32_t volume_serial_at(const NowFields& now) {
  // The year field counts from 1980. With year 45, month 6, day 15, 13:30 and second2 10, the low
  // word is 13 * 256 + 30 + 2025 = 0x1507 and the high word (6 + 10) * 256 + 15 = 0x100F: serial
  // 0x100F1507.
  const uint32_t year = now.year + 1980u;
  const uint32_t low = (now.hour * 256u + now.minute + year) & 0xFFFFu;
  const uint32_t high = ((now.month + now.second2) * 256u + now.day) & 0xFFFFu;
  return high << 16 | low;
}

void format_build_track_image_from(const FloppyDrive& d, int head, int track,
                                   const uint8_t* boot_start, const NowFields& now) {
  const size_t used = static_cast<size_t>(d.sectors_per_track) * 512;
  std::memset(g_track_buffer, 0, used <= sizeof g_track_buffer ? used : sizeof g_track_buffer);
  if (track != 0 || head != 0) return;
  uint8_t* boot = g_track_buffer;
  std::memcpy(boot, boot_start, 208);
  const uint8_t media = format_media_byte(d.capacity_kb);
  const int spf = format_sectors_per_fat(d.capacity_kb);
  for (int copy = 0; copy < 2; ++copy) {
    // The second FAT follows directly on the first: at 1440 KB, with 9 sectors each, they start at
    // bytes 512 and 5120.
    const size_t at = 512 + static_cast<size_t>(copy) * spf * 512;
    if (at + 3 > used) continue;  // a geometry the figures do not fit
    g_track_buffer[at] = media;
    g_track_buffer[at + 1] = 0xFF;
    g_track_buffer[at + 2] = 0xFF;
  }
  if (boot[38] == 0x29) {
    const uint32_t serial = volume_serial_at(now);
    put16(boot + 39, serial & 0xFFFF);
    put16(boot + 41, serial >> 16);
  }
  for (int i = 0; i < 7; ++i) {
    const uint8_t* row = kFormatBpbTable[i];
    // Row byte 10 lands on boot byte 21, the media descriptor, and row byte 13 on byte 24, the
    // sectors per track. When no row fits, the BPB that came with boot_start stays.
    if (row[10] != media) continue;
    // 720 KB and 1.2 MB share the media byte: the sectors per track tell them apart.
    if (media == 0xF9 && row[13] != d.sectors_per_track) continue;
    std::memcpy(boot + 11, row, 17);
    break;
  }
  boot[510] = 0x55;
  boot[511] = 0xAA;
}

void format_build_track_image(const FloppyDrive& d, int head, int track) {
  NowFields now{};
  fs_now_fields(&now);
  format_build_track_image_from(d, head, track, boot_start_table(), now);
}

int format_mark_bad_tracks(const FloppyDrive& d, std::string& unmarked) {
  unmarked.clear();
  auto name_rest = [&](int from) {
    for (int e = from; e < kBadTrackEntries; ++e) {
      if (!g_bad_tracks[e] || e / 2 == 0) continue;
      char one[16];
      std::snprintf(one, sizeof one, "%s%d/%d", unmarked.empty() ? "" : " ", e / 2, e % 2);
      unmarked += one;
    }
  };
  bool any = false;
  for (int e = 2; e < kBadTrackEntries; ++e) any = any || g_bad_tracks[e];
  if (!any) return 0;
  DiskVolume v;
  if (volume_open(v, kMaxSlots, d.drive_letter, 0) != 0) {
    name_rest(2);
    return 1;
  }
  v.write_guard = kWriteGuardArmed;
  const int heads = d.heads ? d.heads : 1;
  int failed_at = -1;
  for (int e = 2; e < kBadTrackEntries && failed_at < 0; ++e) {
    if (!g_bad_tracks[e]) continue;
    const int t = e / 2, h = e % 2;
    if (h >= heads) continue;
    // Sectors run through all heads of a track before the next track. With 18 sectors and 2 heads,
    // entry 51 (track 25, head 1) covers sectors 918 to 935; with data from sector 33 and one
    // sector per cluster these are clusters 887 to 904.
    const uint32_t s = static_cast<uint32_t>(d.sectors_per_track) * (h + t * heads);
    const uint32_t last = s + d.sectors_per_track - 1;
    if (last < v.first_data_sector) continue;  // system area: nothing to mark
    const uint32_t first = s < v.first_data_sector ? v.first_data_sector : s;
    for (uint32_t c = (first - v.first_data_sector) / v.sectors_per_cluster + 2;
         c <= (last - v.first_data_sector) / v.sectors_per_cluster + 2; ++c) {
      // Sectors at the end of the disk that fill no whole cluster have no FAT entry.
      if (c >= v.cluster_count + 2u) break;
      if (fat_set(v, c, 0xFFF7) != 0) {
        failed_at = e;
        break;
      }
    }
  }
  int flushed = volume_flush(v);
  volume_close(v);
  // A failed fat_set stopped the loop, so its track and the later ones are named. When only the
  // flush failed, no mark is sure to be on the disk and the list starts from track 1.
  if (failed_at >= 0 || flushed != 0) {
    name_rest(failed_at >= 0 ? failed_at : 2);
    return 1;
  }
  return 0;
}

}  // namespace kv
