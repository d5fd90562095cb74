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

enum class Step { Next, Differs, Stop };

// One pass: the window with the disk's lines, the hold on the disk, the tracks in disk order.
// `step(head, track, last)` handles one track and paints its working cell; Next and Differs
// paint the cell 2 or 7 and let the window's input run, Stop ends the pass with `stop_as`.
template <class StepFn>
PassEnd run_pass(int title, FloppyDrive& d, StepFn&& step, PassEnd& stop_as) {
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
  for (int t = 0; t < d.tracks; ++t) {
    for (int h = 0; h < d.heads; ++h) {
      if (w.cancelled()) return PassEnd::Cancelled;
      const bool last = t == d.tracks - 1 && h == d.heads - 1;
      const Step s = step(w, h, t, last);
      if (s == Step::Stop) {
        w.stop();
        return stop_as;
      }
      w.set_track(h, t, s == Step::Differs ? kTrackDifferent : kTrackDone);
      w.pump();
    }
  }
  return PassEnd::Done;
}

// The next track of the file into `buf`: false (after `text`) when the file gives less.
bool read_file_track(DiskDataFile& f, uint8_t* buf, int bytes, int text) {
  if (fs_read_whole(&f.in, buf, static_cast<uint64_t>(bytes)) == bytes) return true;
  show_error(text);
  return false;
}

}  // namespace

PassEnd pass_disk_to_file(int title, FloppyDrive& d, DiskDataFile& f) {
  const int bytes = track_bytes(d);
  PassEnd stop_as = PassEnd::TrackFailed;
  return run_pass(title, d, [&](DiskWorkWindow& w, int h, int t, bool last) {
    w.set_track(h, t, kTrackReading);
    if (floppy_read_track(d, h, t) != 0) {
      w.set_track(h, t, kTrackError);
      stop_as = PassEnd::TrackFailed;
      return Step::Stop;
    }
    if (fs_write(f.out, g_track_buffer, static_cast<unsigned>(bytes)) != bytes) {
      show_error(2023);
      stop_as = PassEnd::Fatal;
      return Step::Stop;
    }
    if (last && f.close_out() != 0) {
      show_error(2020);
      stop_as = PassEnd::Fatal;
      return Step::Stop;
    }
    return Step::Next;
  }, stop_as);
}

PassEnd pass_file_to_disk(int title, FloppyDrive& d, DiskDataFile& f, const FromFile& how) {
  const int bytes = track_bytes(d);
  PassEnd stop_as = PassEnd::TrackFailed;
  return run_pass(title, d, [&](DiskWorkWindow& w, int h, int t, bool last) {
    if (!read_file_track(f, g_track_buffer, bytes, how.short_read_text)) {
      stop_as = PassEnd::Fatal;
      return Step::Stop;
    }
    if (last) f.close_in();
    if (t == 0 && h == 0 && how.new_serial) stamp_volume_serial(g_track_buffer);
    if (how.format) {
      w.set_track(h, t, kTrackFormatting);
      if (floppy_format_track(d, h, t, false) != 0) {
        w.set_track(h, t, kTrackError);
        stop_as = PassEnd::TrackFailed;
        return Step::Stop;
      }
    }
    w.set_track(h, t, kTrackWriting);
    if (floppy_write_track(d, h, t) != 0) {
      w.set_track(h, t, kTrackError);
      stop_as = PassEnd::TrackFailed;
      return Step::Stop;
    }
    return Step::Next;
  }, stop_as);
}

PassEnd pass_compare_with_file(int title, FloppyDrive& d, DiskDataFile& f, uint8_t* second,
                               const FromFile& how) {
  const int bytes = track_bytes(d);
  PassEnd stop_as = PassEnd::TrackFailed;
  return run_pass(title, d, [&](DiskWorkWindow& w, int h, int t, bool last) {
    w.set_track(h, t, kTrackReading);
    if (floppy_read_track(d, h, t) != 0) {
      w.set_track(h, t, kTrackError);
      stop_as = PassEnd::TrackFailed;
      return Step::Stop;
    }
    if (!read_file_track(f, second, bytes, how.short_read_text)) {
      stop_as = PassEnd::Fatal;
      return Step::Stop;
    }
    if (last) f.close_in();
    return std::memcmp(g_track_buffer, second, static_cast<size_t>(bytes)) == 0 ? Step::Next
                                                                              : Step::Differs;
  }, stop_as);
}

}  // namespace kv
