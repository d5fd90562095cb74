/*
 * Runs the format, erase and surface test commands for a floppy disk. Each one flushes the DOS
 * buffers, resets the shared drive record, lets a dialog fill it, settles the geometry, announces
 * the medium and then walks the tracks with the work window open. The geometry must come before
 * the announcement and the window, since both use it. Formatting takes it from the chosen
 * capacity, while the other two identify the disk that is already in the drive. The commands
 * differ mainly in how they treat a failed track: format may mark it and go on, erase stops, and
 * the surface test just shows it.
 */
#include "disk/floppy_commands.h"

#include <cstring>
#include <string>

#include "disk/disk_volume.h"
#include "disk/disk_work.h"
#include "disk/floppy_format.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

FloppyDrive g_floppy;
DiskWorkWindow g_disk_work;

namespace {

constexpr int kDriveList = 445;
constexpr int kCheckA = 200, kCheckB = 201;
constexpr int kFirstRadio = 504, kLastRadio = 510;
// Indexed by radio id minus 504, so id 508 stands for 1200 KB.
constexpr int kRadioKb[] = {160, 180, 320, 360, 1200, 720, 1440};

class DriveProc : public ui::DialogProc {
 public:
  explicit DriveProc(int title) : title_(title) {}
  void init(ui::DialogHost& h) override {
    h.set_caption(text_str(title_));
    floppy_fill_drive_list(h, kDriveList);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == 1) {
      // Only a taken selection ends the dialog with 1. On failure floppy_take_selection has
      // already ended it with 0, so nothing more is done here.
      if (floppy_take_selection(h, kDriveList, g_floppy) == 0) h.end(1);
      return;
    }
    ui::DialogProc::command(h, id, notify);
  }

 private:
  int title_;
};

// Drive kind from the list line's letter.
int kind_of_line(const std::string& line) {
  if (line.empty() || line[0] < 'A' || line[0] > 'Z') return 0;
  return g_drives.floppy_kind[line[0] - 'A'];
}

class FormatProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    // When the list has no drives the fill has already ended the dialog, and there is no line to
    // set the buttons from.
    if (floppy_fill_drive_list(h, kDriveList) == 0) set_for_drive(h);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == kDriveList && notify == ui::kNotifySelChange) {
      set_for_drive(h);
      return;
    }
    if (id >= kFirstRadio && id <= kLastRadio) {
      for (int r = kFirstRadio; r <= kLastRadio; ++r) h.set_check(r, r == id);
      return;
    }
    if (id == kCheckA || id == kCheckB) return;  // the check box toggles itself
    if (id == 1) {
      if (floppy_take_selection(h, kDriveList, g_floppy) != 0) return;
      // The loop leaves out the last radio, id 510, because its 1440 is already the starting
      // value.
      g_floppy.capacity_kb = 1440;
      for (int r = kFirstRadio; r < kLastRadio; ++r)
        if (h.checked(r)) g_floppy.capacity_kb = static_cast<uint16_t>(kRadioKb[r - kFirstRadio]);
      g_floppy.option_a = h.checked(kCheckA);
      g_floppy.option_b = h.checked(kCheckB);
      h.end(1);
      return;
    }
    ui::DialogProc::command(h, id, notify);
  }

 private:
  // Offers only the capacities the drive kind can take. Kind 2 enables 504 to 508, kind 3 only
  // 509, kind 4 both 509 and 510. The preselected one is the highest enabled capacity if high
  // density is preferred, otherwise 507 or 509. Without a usable kind, all choices are disabled.
  static void set_for_drive(ui::DialogHost& h) {
    const int sel = h.list_selection(kDriveList);
    const int k = sel >= 0 ? kind_of_line(h.list_item(kDriveList, sel)) : 0;
    for (int r = kFirstRadio; r <= kLastRadio; ++r) h.set_check(r, false);
    if (k < 1 || k > 4) {
      for (int r = kFirstRadio; r <= kLastRadio; ++r) h.enable(r, false);
      h.enable(kCheckA, false);
      h.enable(kCheckB, false);
      return;
    }
    const bool three = k == 3 || k == 4, high = k == 2 || k == 4;
    h.enable(kCheckA, true);
    h.enable(kCheckB, true);
    h.set_check(kCheckA, g_floppy_options.format_full_init);
    h.set_check(kCheckB, three ? g_floppy_options.verify_35 : g_floppy_options.verify_525);
    for (int r = 504; r <= 507; ++r) h.enable(r, !three);
    h.enable(508, !three && high);
    h.enable(509, three);
    h.enable(510, three && high);
    const bool hd = high && g_floppy_options.prefer_high_density;
    h.set_check(three ? (hd ? 510 : 509) : (hd ? 508 : 507), true);
  }
};

class EraseProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    floppy_fill_drive_list(h, kDriveList);
    h.set_check(kCheckA, g_floppy_options.erase_first_track_only);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == kCheckA) return;
    if (id == 1) {
      if (floppy_take_selection(h, kDriveList, g_floppy) != 0) return;
      g_floppy.option_a = h.checked(kCheckA);
      h.end(1);
      return;
    }
    ui::DialogProc::command(h, id, notify);
  }
};

// Options are reread before the dialog opens because its defaults come from them. The blank record
// also drops quiet, last_error and the parameter choice left by the previous command.
void clear_drive() {
  refresh_floppy_options();
  const FloppyDrive blank;
  g_floppy = blank;
}

// The message line after a format that could not mark all its bad tracks.
void show_unmarked(const std::string& tracks) {
  show_error(3574);
  std::string line = text_str(3574) + tracks;
  if (ui::Backend* b = ui::backend()) b->message_line(line);
}

// Whatever way a command ends, its window is let go.
struct WindowGone {
  ~WindowGone() { g_disk_work.release(); }
};

enum class TrackFault { None, Marked, Fatal };

// A failed track operation of the format: a fault that is not local to the track, or any
// fault on track 0, ends the command.
TrackFault format_fault(DiskWorkWindow& w, int head, int track) {
  // This judges by last_error, which floppy_fail sets only while quiet is 0. The format relies on
  // clear_drive having reset quiet.
  if (!floppy_error_is_track_local(g_floppy)) {
    w.close_as_cancelled();
    return TrackFault::Fatal;
  }
  if (track == 0) {
    w.close_as_cancelled();
    class Plain : public ui::DialogProc {} p;
    run_dialog("DISKFORMATERROR", p);
    return TrackFault::Fatal;
  }
  w.set_track(head, track, kTrackError);
  // The bad track table is ordered by track and then head, unlike the map: head 1, track 5 is
  // entry 11 here but cell 85 there.
  g_bad_tracks[track * 2 + head] = 1;
  return TrackFault::Marked;
}

}  // namespace

int drive_dialog(int title) {
  DriveProc p(title);
  return run_dialog("DISKFIRST", p) == 1 ? 1 : 0;
}

void format_command(int) {
  flush_dos_buffers();
  clear_drive();
  std::memset(g_bad_tracks, 0, sizeof g_bad_tracks);
  FormatProc dlg;
  if (run_dialog("DISKFORMAT", dlg) != 1) return;
  floppy_geometry_of(g_floppy);
  if (floppy_set_media(g_floppy) != 0) return;
  DiskWorkWindow& w = g_disk_work;
  WindowGone gone;
  if (w.open(3551, g_floppy)) return;
  w.show_disk(g_floppy);
  // Only track 0 is written after formatting: in each known format the sectors before the data
  // area fit on it. For 1440 KB that is 2880 - 2847 = 33 sectors, and the two heads of track 0
  // hold 36. Track 0 is also verified whatever option_b says. A marked track lets the walk
  // continue; only a fatal fault returns false.
  const TrackWalk walk = walk_tracks(w, g_floppy, [&w](int h, int t) {
    format_build_track_image(g_floppy, h, t);
    w.set_track(h, t, kTrackFormatting);
    TrackFault f = TrackFault::None;
    if (floppy_format_track(g_floppy, h, t, g_floppy.option_a != 0) != 0) f = format_fault(w, h, t);
    if (f == TrackFault::None && t == 0) {
      w.set_track(h, t, kTrackWriting);
      if (floppy_write_track(g_floppy, h, t) != 0) f = format_fault(w, h, t);
    }
    if (f == TrackFault::None && (t == 0 || g_floppy.option_b)) {
      w.set_track(h, t, kTrackReading);
      if (floppy_verify_track(g_floppy, h, t) != 0) f = format_fault(w, h, t);
    }
    if (f == TrackFault::None) w.set_track(h, t, kTrackDone);
    return f != TrackFault::Fatal;
  });
  if (walk == TrackWalk::Cancelled) show_note(2089);
  // A stopped walk has already shown its error, and bad tracks are marked only once every track
  // has been visited.
  if (walk != TrackWalk::Done) return;
  show_note(0);
  std::string unmarked;
  if (format_mark_bad_tracks(g_floppy, unmarked) != 0) show_unmarked(unmarked);
  w.finish();
}

void erase_command(int) {
  flush_dos_buffers();
  clear_drive();
  EraseProc dlg;
  if (run_dialog("DISKDELETE", dlg) != 1) return;
  if (floppy_identify(g_floppy) != 0 || floppy_set_media(g_floppy) != 0) return;
  DiskWorkWindow& w = g_disk_work;
  WindowGone gone;
  if (w.open(3554, g_floppy)) return;
  w.show_disk(g_floppy);
  const TrackWalk walk = walk_tracks(w, g_floppy, [&w](int h, int t) {
    if (t == 0) {
      w.set_track(h, t, kTrackFormatting);
      if (floppy_format_track(g_floppy, h, 0, false) != 0) {
        w.set_track(h, t, kTrackError);
        // stop waits for the button and sets the cancel flag, but returning false makes the walk
        // Stopped, so note 2089 does not follow.
        w.stop();
        return false;
      }
    }
    if (t != 0 && g_floppy.option_a) {
      // Tracks beyond 0 are not touched when only the first is to be erased; their cells turn to
      // the absent look as the walk passes.
      w.set_track(h, t, kTrackAbsent);
      return true;
    }
    format_build_track_image(g_floppy, h, t);
    w.set_track(h, t, kTrackWriting);
    if (floppy_write_track(g_floppy, h, t) != 0) {
      w.set_track(h, t, kTrackError);
      w.stop();
      return false;
    }
    w.set_track(h, t, kTrackDone);
    return true;
  });
  if (walk == TrackWalk::Cancelled) show_note(2089);
  if (walk != TrackWalk::Done) return;
  w.finish();
}

void surface_test_command(int) {
  flush_dos_buffers();
  clear_drive();
  // Must follow clear_drive, which resets it. With quiet set, a bad track shows only as an error
  // cell, without a message box for each one.
  g_floppy.quiet = 1;
  if (!drive_dialog(3552)) return;
  if (floppy_identify(g_floppy) != 0 || floppy_set_media(g_floppy) != 0) return;
  DiskWorkWindow& w = g_disk_work;
  WindowGone gone;
  if (w.open(3553, g_floppy)) return;
  w.show_disk(g_floppy);
  const TrackWalk walk = walk_tracks(w, g_floppy, [&w](int h, int t) {
    w.set_track(h, t, kTrackReading);
    w.set_track(h, t, floppy_verify_track(g_floppy, h, t) != 0 ? kTrackError : kTrackDone);
    return true;
  });
  if (walk == TrackWalk::Cancelled) {
    show_note(2089);
    return;
  }
  w.finish();
}

}  // namespace kv
