// What format and erase write: the floppy options, the first-track image (boot sector start,
// FAT heads, the volume serial, the BPB of the format), the bad-track table of a format and
// the marking of its tracks in the FAT.
#pragma once
#include <cstdint>
#include <string>

#include "disk/floppy_drive.h"
#include "services/fs.h"

namespace kv {

// Saved with the configuration; the format and erase dialogs take them as the first states
// of their check boxes and never write them back.
struct FloppyOptions {
  bool format_full_init = false;
  bool verify_525 = true;
  bool verify_35 = false;
  bool prefer_high_density = false;
  bool erase_first_track_only = true;
};
extern FloppyOptions g_floppy_options;
// Where the options live (the configuration): the floppy commands take them from there as
// they start. Without a source g_floppy_options stands as it is.
using FloppyOptionsSource = FloppyOptions (*)();
void set_floppy_options_source(FloppyOptionsSource source);
void refresh_floppy_options();

// Entry track * 2 + head: 1 when formatting, writing or verifying the track failed.
constexpr int kBadTrackEntries = 160;
extern uint8_t g_bad_tracks[kBadTrackEntries];

// Media byte and sectors per FAT of a capacity in KB (0 for an unknown capacity).
uint8_t format_media_byte(int capacity_kb);
int format_sectors_per_fat(int capacity_kb);

// The serial of a volume stamped at `now`: low word hour * 256 + minute + year, high word
// (month + seconds / 2) * 256 + day, with the full year.
uint32_t volume_serial_at(const NowFields& now);

// Prepares g_track_buffer for formatting or writing (head, track): zeros, and on track 0
// head 0 the boot sector from `boot_start` (208 bytes), the FAT heads, the serial stamped
// from `now` when byte 38 is 0x29, the BPB row of the format and the 55 AA signature.
void format_build_track_image_from(const FloppyDrive& d, int head, int track,
                                   const uint8_t* boot_start, const NowFields& now);
// The same with the boot start of kstdata2.bin and the clock read now (every disk formatted
// gets its own serial).
void format_build_track_image(const FloppyDrive& d, int head, int track);

// Marks every cluster of the tracks set in g_bad_tracks (track 1 on) as bad in the FAT of
// the disk in `d`'s drive. 0 when all were marked; otherwise 1 with `unmarked` naming the
// tracks left unmarked ("25/1 30/0" as track/head).
int format_mark_bad_tracks(const FloppyDrive& d, std::string& unmarked);

}  // namespace kv
