// The raw-track search (9074), replace (9073) and text zones (9065) of a floppy: every track
// of every head is read into the work window's map in turn and examined alone; a find opens
// its found dialog, and a confirmed replacement writes the whole track back.
#include <cstring>
#include <memory>

#include "disk/disk_search.h"
#include "disk/disk_search_dialogs.h"
#include "disk/disk_volume.h"
#include "disk/disk_work.h"
#include "disk/floppy_commands.h"
#include "disk/medium_hold.h"
#include "search/pattern_finder.h"
#include "services/messages.h"

namespace kv {
namespace {

enum class RunKind { Search, Replace, Zones };

// What the examination of one track leaves to the frame.
enum class Examined {
  Done,     // on with the next track
  Stopped,  // "Annuler" in a found dialog: the window closes, the command ends
  Failed,   // the track could not be written back: the window waits, the command ends
};

// The run state of one search, replace or text-zone command.
struct DiskSearchRun {
  RunKind kind = RunKind::Search;
  SearchPattern pattern;
  ReplacePattern pair;
  PatternFinder finder;
  int threshold = kZoneThresholdDefault;
  MediumHold hold;           // a replace keeps the track it read until it is written back
  uint8_t track[kTrackBufferSize] = {};
  size_t track_length = 0;
  ~DiskSearchRun() { medium_release(hold); }
};

struct WindowGone {
  ~WindowGone() { g_disk_work.release(); }
};

// The replacement confirmed at `pos`, written back with the whole track onto the disk it
// was read from.
Examined write_back(DiskSearchRun& run, DiskWorkWindow& w, int head, int t, size_t pos) {
  apply_replacement_bytes(run.pair, run.track + pos);
  w.set_track(head, t, kTrackWriting);
  if (int m = medium_check(run.hold)) {
    show_error(m);
    w.set_track(head, t, kTrackError);
    w.stop();
    return Examined::Failed;
  }
  std::memcpy(g_track_buffer, run.track, run.track_length);
  if (floppy_write_track(g_floppy, head, t) != 0) {
    w.set_track(head, t, kTrackError);
    w.stop();
    return Examined::Failed;
  }
  w.set_track(head, t, kTrackReading);
  return Examined::Done;
}

Examined examine_strings(DiskSearchRun& run, DiskWorkWindow& w, int head, int t) {
  const bool replace = run.kind == RunKind::Replace;
  const size_t n = size_t(run.finder.length());
  size_t x = 0;
  while (x < run.track_length) {
    x = run.finder.find(run.track, x, run.track_length);
    if (x >= run.track_length) break;
    const MatchContext c = track_match_context(run.track, run.track_length, x, int(n));
    const int b = disk_found_dialog(replace, t, head, unsigned(x), c);
    if (b == 0) {
      w.close_as_cancelled();
      return Examined::Stopped;
    }
    if (b == kFoundNextTrack) break;
    if (b == kFoundReplace && replace) {
      const Examined e = write_back(run, w, head, t, x);
      if (e != Examined::Done) return e;
    }
    x += n;
  }
  return Examined::Done;
}

Examined examine_zones(DiskSearchRun& run, DiskWorkWindow& w, int head, int t) {
  for (int s = 0; s < g_floppy.sectors_per_track; ++s) {
    const uint8_t* sector = run.track + size_t(s) * 512;
    if (!sector_has_text_zone(sector, run.threshold)) continue;
    const int b = disk_zone_dialog(g_floppy.drive_letter, t, head, s, sector);
    if (b == 0) {
      w.close_as_cancelled();
      return Examined::Stopped;
    }
    if (b == kFoundNextTrack) break;
  }
  return Examined::Done;
}

// The dialog of the command: 0 to go on, else the command ends.
int ask(DiskSearchRun& run) {
  switch (run.kind) {
    case RunKind::Search:
      if (!disk_search_dialog(run.pattern)) return 1;
      if (run.pattern.empty()) break;
      run.finder = PatternFinder(run.pattern);
      return 0;
    case RunKind::Replace:
      if (!disk_replace_dialog(run.pair)) return 1;
      if (run.pair.empty()) break;
      run.finder = PatternFinder(run.pair.search);
      return 0;
    case RunKind::Zones:
      return disk_text_dialog(run.threshold) ? 0 : 1;
  }
  show_error(2063);
  return 1;
}

void run_disk_search(RunKind kind, int drive_title, int work_title) {
  flush_dos_buffers();
  g_floppy = FloppyDrive{};
  if (!drive_dialog(drive_title)) return;
  auto run = std::make_unique<DiskSearchRun>();
  run->kind = kind;
  if (ask(*run) != 0) return;
  if (floppy_identify(g_floppy) != 0 || floppy_set_media(g_floppy) != 0) return;
  if (kind == RunKind::Replace) {
    if (int m = medium_hold(g_floppy.drive_index, run->hold)) {
      show_error(m);
      return;
    }
  }
  run->track_length = size_t(g_floppy.sectors_per_track) * 512;
  DiskWorkWindow& w = g_disk_work;
  WindowGone gone;
  if (w.open(work_title, g_floppy)) return;
  w.show_disk(g_floppy);
  const TrackWalk walk = walk_tracks(w, g_floppy, [&](int h, int t) {
    w.set_track(h, t, kTrackReading);
    if (floppy_read_track(g_floppy, h, t) != 0) {
      w.set_track(h, t, kTrackError);
      w.stop();
      return false;
    }
    std::memcpy(run->track, g_track_buffer, run->track_length);
    const Examined e = kind == RunKind::Zones ? examine_zones(*run, w, h, t) : examine_strings(*run, w, h, t);
    if (e != Examined::Done) return false;
    w.set_track(h, t, kTrackDone);
    return true;
  });
  if (walk == TrackWalk::Cancelled) show_note(2089);
  if (walk != TrackWalk::Done) return;
  // Nothing more is written: the disk may change while the window waits for its button.
  medium_release(run->hold);
  w.finish();
}

}  // namespace

void disk_search_command(int) { run_disk_search(RunKind::Search, 3568, 3569); }
void disk_replace_command(int) { run_disk_search(RunKind::Replace, 3570, 3571); }
void disk_text_zone_command(int) { run_disk_search(RunKind::Zones, 3572, 3573); }

}  // namespace kv
