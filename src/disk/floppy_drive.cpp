/*
 * Carries out whole-track reads, writes, verifies and formats on a floppy unit, and works out
 * which format a disk has or should get. The four track operations share one path: announce the
 * medium, swap in a diskette parameter table, try several times, restore the table and report a
 * failure. Data passes through the single g_track_buffer, so a caller must fill it before a write
 * and use it before the next read. Failures meet in floppy_fail, which resets the unit and, unless
 * the drive is quiet, records and shows the error.
 */
#include "disk/floppy_drive.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

// 9216 bytes hold the longest known track, 18 sectors of 512 bytes.
uint8_t g_track_buffer[kTrackBufferSize];

// Media byte 0xF9 occurs twice, for 1200 and 720 KB, so it cannot identify a format alone; the
// cluster figures decide. The table also serves the lookup by capacity, where each value is
// unique.
const KnownFloppyFormat kKnownFloppyFormats[7] = {
    {0xF0, 2847, 1, 1440, 80, 2, 18}, {0xF9, 2371, 1, 1200, 80, 2, 15},
    {0xF9, 713, 2, 720, 80, 2, 9},    {0xFC, 351, 1, 180, 40, 1, 9},
    {0xFD, 354, 2, 360, 40, 2, 9},    {0xFE, 313, 1, 160, 40, 1, 8},
    {0xFF, 315, 2, 320, 40, 2, 8},
};

const uint8_t kDisketteParamTable[3][11] = {
    {0xDF, 0x02, 0x25, 0x02, 0x09, 0x2A, 0xFF, 0x50, 0xF6, 0x0F, 0x08},
    {0xDF, 0x02, 0x25, 0x02, 0x0F, 0x1B, 0xFF, 0x54, 0xF6, 0x0F, 0x08},
    {0xAF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08},
};

// 512 bytes/sector, sectors/cluster, 1 reserved, 2 FATs, root entries, total sectors,
// media, sectors/FAT, sectors/track, heads.
const uint8_t kFormatBpbTable[7][17] = {
    {0x00, 0x02, 1, 1, 0, 2, 224, 0, 0x40, 0x0B, 0xF0, 9, 0, 18, 0, 2, 0},
    {0x00, 0x02, 1, 1, 0, 2, 224, 0, 0x60, 0x09, 0xF9, 7, 0, 15, 0, 2, 0},
    {0x00, 0x02, 2, 1, 0, 2, 112, 0, 0xA0, 0x05, 0xF9, 3, 0, 9, 0, 2, 0},
    {0x00, 0x02, 1, 1, 0, 2, 64, 0, 0x68, 0x01, 0xFC, 2, 0, 9, 0, 1, 0},
    {0x00, 0x02, 2, 1, 0, 2, 112, 0, 0xD0, 0x02, 0xFD, 2, 0, 9, 0, 2, 0},
    {0x00, 0x02, 1, 1, 0, 2, 64, 0, 0x40, 0x01, 0xFE, 1, 0, 8, 0, 1, 0},
    {0x00, 0x02, 2, 1, 0, 2, 112, 0, 0x80, 0x02, 0xFF, 1, 0, 8, 0, 2, 0},
};

namespace {

// The table the BIOS points INT 1Eh at; track operations replace it for their duration.
uint8_t g_params_in_force[11] = {0xDF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08};

dos::FloppyDevice* unit_of(const FloppyDrive& d) {
  dos::Machine* m = dos::Machine::current();
  return m ? m->floppy(d.drive_index) : nullptr;
}

enum class TrackOp { Read, Write, Verify, Format };

// Returns 0, or 1 after floppy_fail has handled the status. From the table swap on there is no
// early return, so the saved parameters are always put back.
int track_op(FloppyDrive& d, TrackOp op, int head, int track, bool zero_fill) {
  if (floppy_set_media(d)) return 1;
  uint8_t saved[11];
  std::memcpy(saved, g_params_in_force, 11);
  // Choice 4 means that floppy_set_media got the medium accepted and set returned_params;
  // otherwise the choice is a row number.
  const uint8_t* chosen = d.param_choice == 4 && d.returned_params
                              ? d.returned_params : kDisketteParamTable[d.param_choice > 2 ? 0 : d.param_choice];
  std::memcpy(g_params_in_force, chosen, 11);
  // Byte 8 is the fill value handed to the format call. Only the working copy changes, so the
  // constant tables keep theirs.
  if (op == TrackOp::Format && zero_fill) g_params_in_force[8] = 0;
  int spt = d.sectors_per_track;
  // Four bytes per sector for at most 18 sectors: track, head, sector number from 1, size code.
  // The third sector of track 5, head 1 gets 5, 1, 3, 2.
  uint8_t ids[72] = {};
  for (int i = 0; i < spt && i < 18; ++i) {
    ids[i * 4] = static_cast<uint8_t>(track);
    ids[i * 4 + 1] = static_cast<uint8_t>(head);
    ids[i * 4 + 2] = static_cast<uint8_t>(i + 1);
    ids[i * 4 + 3] = 2;  // 512-byte sectors
  }
  int attempts = 5;
  // The first track of a format starts from a reset unit and gets one attempt more.
  if (op == TrackOp::Format && track == 0 && head == 0) {
    floppy_reset(d);
    attempts = 6;
  }
  uint8_t status = 0xFF;
  dos::FloppyDevice* u = unit_of(d);
  for (int a = 0; a < attempts; ++a) {
    if (!u) { status = 0x80; break; }
    switch (op) {
      case TrackOp::Read: status = u->read(track, head, 1, spt, g_track_buffer); break;
      case TrackOp::Write: status = u->write(track, head, 1, spt, g_track_buffer); break;
      case TrackOp::Verify: status = u->verify(track, head, 1, spt); break;
      case TrackOp::Format:
        // An 8-sector format is announced as 9 sectors; the ID list holds eight.
        status = u->format(track, head, spt == 8 ? 9 : spt, ids, g_params_in_force[8]);
        break;
    }
    if (status == 0) break;
  }
  // Restored before floppy_fail, so the swapped table is no longer in force while an error message
  // is up.
  std::memcpy(g_params_in_force, saved, 11);
  return status == 0 ? 0 : floppy_fail(d, status);
}

}  // namespace

const uint8_t* floppy_params_in_force() { return g_params_in_force; }

// Counts the floppy drives below the given letter. Kind 5 counts here, although the drive list
// leaves it out.
int floppy_unit_number(int drive_index) {
  int n = 0;
  for (int i = 0; i < drive_index && i < 26; ++i)
    if (g_drives.floppy_kind[i] >= 1 && g_drives.floppy_kind[i] <= 5) ++n;
  return n;
}

int floppy_fill_drive_list(ui::DialogHost& dlg, int list) {
  dlg.list_clear(list);
  int added = 0;
  for (int i = 0; i < 26; ++i) {
    int k = g_drives.floppy_kind[i];
    if (k < 1 || k > 4) continue;
    char line[kTextMax];
    // The text must begin with the drive letter, because the selection is later decoded from the
    // first character of the line.
    std::snprintf(line, sizeof line, text(3536 + k), 'A' + i);
    dlg.list_add(list, line);
    ++added;
  }
  if (!added) {
    show_error(2116);
    dlg.end(0);
    return 1;
  }
  dlg.list_select(list, 0);
  return 0;
}

int floppy_take_selection(ui::DialogHost& dlg, int list, FloppyDrive& d) {
  int sel = dlg.list_selection(list);
  std::string line = sel >= 0 ? dlg.list_item(list, sel) : std::string();
  if (line.empty() || line[0] < 'A' || line[0] > 'Z') {
    dlg.end(0);
    return 1;
  }
  d.drive_letter = line[0];
  d.drive_index = static_cast<uint8_t>(line[0] - 'A');
  return 0;
}

int floppy_identify(FloppyDrive& d) {
  dos::Machine* m = dos::Machine::current();
  dos::DiskFree df;
  // This call numbers drives from 1, so index 0 is passed as 1.
  if (!m || m->disk_free(d.drive_index + 1, df) != 0) {
    show_error(3532);
    return 1;
  }
  for (const KnownFloppyFormat& f : kKnownFloppyFormats) {
    if (f.media == df.media_id && f.total_clusters == df.total_clusters &&
        f.sectors_per_cluster == df.sectors_per_cluster) {
      d.capacity_kb = f.capacity_kb;
      d.tracks = f.tracks;
      d.heads = f.heads;
      d.sectors_per_track = f.sectors_per_track;
      return 0;
    }
  }
  show_error(3533);
  return 1;
}

// An unknown capacity leaves the geometry as it was.
void floppy_geometry_of(FloppyDrive& d) {
  for (const KnownFloppyFormat& f : kKnownFloppyFormats)
    if (f.capacity_kb == d.capacity_kb) {
      d.tracks = f.tracks;
      d.heads = f.heads;
      d.sectors_per_track = f.sectors_per_track;
      return;
    }
}

// Tells the BIOS which medium to expect and picks the parameter table for it. Without sectors per
// track, heads and tracks already in the record, the announcement would be wrong.
int floppy_set_media(FloppyDrive& d) {
  int type = 1, row = 0;
  if (d.capacity_kb == 720) { type = 4; row = 0; }
  else if (d.capacity_kb == 1200) { type = 3; row = 1; }
  else if (d.capacity_kb == 1440) { type = 3; row = 2; }
  else type = g_drives.floppy_kind[d.drive_index % 26] == 2 ? 2 : 1;
  d.param_choice = static_cast<uint8_t>(row);
  dos::FloppyDevice* u = unit_of(d);
  if (!u) return floppy_fail(d, 0x80);
  int spt = d.sectors_per_track == 8 ? 9 : d.sectors_per_track;
  uint8_t st = 0;
  for (int a = 0; a < 2; ++a) {
    st = u->set_media_type(d.tracks, spt, d.heads);
    // Status 6 reports a changed disk, so the call is repeated once before it counts as a failure.
    if (st != 0x06) break;
  }
  if (st == 0) {
    // The BIOS's own table for this geometry.
    d.returned_params = kDisketteParamTable[row];
    d.param_choice = 4;
    return 0;
  }
  // Status 1 means the BIOS does not know this call, so the older disk type call is tried. If that
  // is unknown as well, the medium still counts as accepted and the table row chosen above stays
  // in use.
  if (st == 0x01) {
    for (int a = 0; a < 2; ++a) {
      st = u->set_disk_type(type);
      if (st != 0x06) break;
    }
    if (st == 0 || st == 0x01) return 0;
  }
  return floppy_fail(d, st);
}

int floppy_read_track(FloppyDrive& d, int head, int track) {
  return track_op(d, TrackOp::Read, head, track, false);
}
int floppy_write_track(FloppyDrive& d, int head, int track) {
  return track_op(d, TrackOp::Write, head, track, false);
}
int floppy_verify_track(FloppyDrive& d, int head, int track) {
  return track_op(d, TrackOp::Verify, head, track, false);
}
int floppy_format_track(FloppyDrive& d, int head, int track, bool zero_fill) {
  return track_op(d, TrackOp::Format, head, track, zero_fill);
}

void floppy_reset(FloppyDrive& d) {
  if (dos::FloppyDevice* u = unit_of(d)) u->reset();
}

int floppy_status_text(uint8_t status) {
  switch (status) {
    case 0x02: return 3521;
    case 0x03: return 3522;
    case 0x04: return 3523;
    case 0x06: return 3524;
    case 0x08: return 3525;
    case 0x09: return 3526;
    case 0x0C: return 3527;
    case 0x10: return 3528;
    case 0x20: return 3529;
    case 0x40: return 3530;
    case 0x80: return 3531;
    default: return 3520;
  }
}

// The unit is reset even when quiet, so the next operation does not start from the failed state.
// The result is always 1, which lets callers return it directly.
int floppy_fail(FloppyDrive& d, uint8_t status) {
  floppy_reset(d);
  if (d.quiet) return 1;
  d.last_error = static_cast<uint16_t>(floppy_status_text(status));
  show_error(d.last_error);
  return 1;
}

// Works on the recorded text number, not the BIOS status: status 3 became 3522 and gives 0, status
// 4 became 3523 and gives 1. A format goes on past track 0 only when this gives 1.
int floppy_error_is_track_local(const FloppyDrive& d) {
  switch (d.last_error) {
    case 3522: case 3524: case 3525: case 3526: case 3527: case 3529: case 3531: return 0;
    default: return 1;
  }
}

}  // namespace kv
