// Track access to the floppy drives A: and B: through the BIOS diskette services: the drive
// record, the known formats, media announcement, the four track operations with their
// attempt counts, the error texts, and the drive list of the floppy dialogs.
#pragma once
#include <cstdint>

#include "platform/dialog.h"

namespace kv {

struct FloppyDrive {
  uint8_t drive_index = 0;
  char drive_letter = 'A';
  uint8_t param_choice = 0;       // 0..2 row of the parameter tables, 4 = the BIOS's table
  uint16_t capacity_kb = 0;
  uint8_t heads = 0;
  uint8_t tracks = 0;
  uint8_t sectors_per_track = 0;
  uint16_t quiet = 0;             // track errors: no message, last_error unchanged
  const uint8_t* returned_params = nullptr;
  uint16_t last_error = 0;        // 3520..3531
  uint16_t option_a = 0, option_b = 0;
};

constexpr int kTrackBufferSize = 9216;
// Every track read lands here; every track write takes its data from here.
extern uint8_t g_track_buffer[kTrackBufferSize];

struct KnownFloppyFormat {
  uint8_t media;
  uint16_t total_clusters;
  uint8_t sectors_per_cluster;
  uint16_t capacity_kb;
  uint8_t tracks, heads, sectors_per_track;
};
extern const KnownFloppyFormat kKnownFloppyFormats[7];
// The 11-byte diskette parameter tables: 9 (and 8), 15 and 18 sectors per track.
extern const uint8_t kDisketteParamTable[3][11];
// Boot sector bytes 11..27 of each format, in the order of the known formats.
extern const uint8_t kFormatBpbTable[7][17];

// The diskette parameter table in force (the INT 1Eh table).
const uint8_t* floppy_params_in_force();

int floppy_unit_number(int drive_index);
int floppy_fill_drive_list(ui::DialogHost& dlg, int list);
int floppy_take_selection(ui::DialogHost& dlg, int list, FloppyDrive& drive);
int floppy_identify(FloppyDrive& drive);
void floppy_geometry_of(FloppyDrive& drive);
int floppy_set_media(FloppyDrive& drive);
int floppy_read_track(FloppyDrive& drive, int head, int track);
int floppy_write_track(FloppyDrive& drive, int head, int track);
int floppy_verify_track(FloppyDrive& drive, int head, int track);
int floppy_format_track(FloppyDrive& drive, int head, int track, bool zero_fill);
void floppy_reset(FloppyDrive& drive);
int floppy_fail(FloppyDrive& drive, uint8_t status);
// Text number of a BIOS status.
int floppy_status_text(uint8_t status);
int floppy_error_is_track_local(const FloppyDrive& drive);

}  // namespace kv
