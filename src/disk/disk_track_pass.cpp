#include "disk/disk_track_pass.h"

#include <cstring>

#include "disk/floppy_commands.h"
#include "disk/floppy_format.h"
#include "disk/medium_hold.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

DiskDataFile::~DiskDataFile() {
  if (keep) {
    close_out();
    close_in();
  } else {
    discard();
  }
}

int DiskDataFile::close_out() {
  if (out < 0) return 0;
  const int r = fs_close(out);
  out = -1;
  return r == 0 ? 0 : -1;
}

void DiskDataFile::close_in() { fs_close_whole(&in); }

void DiskDataFile::discard() {
  close_out();
  close_in();
  if (!path.empty()) fs_delete(path.c_str());
  path.clear();
}

int track_bytes(const FloppyDrive& d) { return d.sectors_per_track * 512; }

void stamp_volume_serial(uint8_t* boot) {
  if (boot[38] != 0x29) return;
  NowFields now{};
  fs_now_fields(&now);
  const uint32_t serial = volume_serial_at(now);
  for (int i = 0; i < 4; ++i) boot[39 + i] = static_cast<uint8_t>(serial >> (8 * i));
}

namespace {

// What one track gave: go on (the cell becomes 2, or 7 for a track that differs), or stop
// the pass (the track's operation failed, or the file did).
enum class Step { Next, Differs, TrackFailed, Fatal };

// One pass: the hold on the disk, the window with the disk's lines, the tracks in disk order.
// `step(window, head, track, last)` handles one track and paints its working cell.
template <class StepFn>
PassEnd run_pass(int title, FloppyDrive& d, StepFn&& step) {
  MediumHold hold;
  if (int m = medium_hold(d.drive_index, hold)) {
    show_error(m);
    return PassEnd::Fatal;
  }
  struct Release {
    MediumHold& h;
    ~Release() { medium_release(h); }
  } release{hold};
  DiskWorkWindow& w = g_disk_work;
  if (w.open(title, d)) return PassEnd::Fatal;
  w.show_disk(d);
  PassEnd failed = PassEnd::Done;
  const TrackWalk walk = walk_tracks(w, d, [&](int h, int t) {
    const bool last = t == d.tracks - 1 && h == d.heads - 1;
    const Step s = step(w, h, t, last);
    if (s == Step::TrackFailed || s == Step::Fatal) {
      w.stop();
      failed = s == Step::Fatal ? PassEnd::Fatal : PassEnd::TrackFailed;
      return false;
    }
    w.set_track(h, t, s == Step::Differs ? kTrackDifferent : kTrackDone);
    return true;
  });
  return walk == TrackWalk::Cancelled ? PassEnd::Cancelled : failed;
}

using TrackOp = int (*)(FloppyDrive&, int head, int track);

// One track operation with its working cell; the cell shows 3 when it failed (its text
// shown by the operation).
Step on_disk(DiskWorkWindow& w, FloppyDrive& d, int h, int t, int state, TrackOp op) {
  w.set_track(h, t, state);
  if (op(d, h, t) == 0) return Step::Next;
  w.set_track(h, t, kTrackError);
  return Step::TrackFailed;
}

int format_track(FloppyDrive& d, int h, int t) { return floppy_format_track(d, h, t, false); }

// The next track of the file into `buf`, the file closed after the last one; false (after
// `text`) when the file gives less.
bool read_file_track(DiskDataFile& f, uint8_t* buf, int bytes, int text, bool last) {
  if (fs_read_whole(&f.in, buf, static_cast<uint64_t>(bytes)) != bytes) {
    show_error(text);
    return false;
  }
  if (last) f.close_in();
  return true;
}

}  // namespace

PassEnd pass_disk_to_file(int title, FloppyDrive& d, DiskDataFile& f) {
  const int bytes = track_bytes(d);
  return run_pass(title, d, [&](DiskWorkWindow& w, int h, int t, bool last) {
    if (on_disk(w, d, h, t, kTrackReading, floppy_read_track) != Step::Next)
      return Step::TrackFailed;
    if (fs_write(f.out, g_track_buffer, static_cast<unsigned>(bytes)) != bytes) {
      show_error(2023);
      return Step::Fatal;
    }
    if (last && f.close_out() != 0) {
      show_error(2020);
      return Step::Fatal;
    }
    return Step::Next;
  });
}

PassEnd pass_file_to_disk(int title, FloppyDrive& d, DiskDataFile& f, const FromFile& how) {
  const int bytes = track_bytes(d);
  return run_pass(title, d, [&](DiskWorkWindow& w, int h, int t, bool last) {
    if (!read_file_track(f, g_track_buffer, bytes, how.short_read_text, last)) return Step::Fatal;
    if (t == 0 && h == 0 && how.new_serial) stamp_volume_serial(g_track_buffer);
    if (how.format && on_disk(w, d, h, t, kTrackFormatting, format_track) != Step::Next)
      return Step::TrackFailed;
    return on_disk(w, d, h, t, kTrackWriting, floppy_write_track);
  });
}

PassEnd pass_compare_with_file(int title, FloppyDrive& d, DiskDataFile& f, uint8_t* second,
                               const FromFile& how) {
  const int bytes = track_bytes(d);
  return run_pass(title, d, [&](DiskWorkWindow& w, int h, int t, bool last) {
    if (on_disk(w, d, h, t, kTrackReading, floppy_read_track) != Step::Next)
      return Step::TrackFailed;
    if (!read_file_track(f, second, bytes, how.short_read_text, last)) return Step::Fatal;
    return std::memcmp(g_track_buffer, second, static_cast<size_t>(bytes)) == 0 ? Step::Next
                                                                              : Step::Differs;
  });
}

}  // namespace kv
