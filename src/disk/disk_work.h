// The work frame of the floppy commands: the modeless DISKWORK window with the drive's lines
// and the map of its 160 tracks (cell 80 * head + track), the one cancel flag of the disk
// work windows, the pump between two tracks and the wait at the end.
//
//   DiskWorkWindow w;
//   if (w.open(3551, drive)) return;           // 2012 shown
//   for each track: if (w.cancelled()) { show_note(2089); ... }  w.set_track(h, t, kTrackDone) ... w.pump();
//   w.finish();
#pragma once
#include <memory>

#include "disk/floppy_drive.h"
#include "platform/cell_grid.h"
#include "services/modeless_wait.h"

namespace kv {

// Set when the button of a disk work window is pressed, cleared when one opens.
extern int disk_work_cancelled;

enum TrackState : uint8_t {
  kTrackAbsent = 0,
  kTrackToDo = 1,
  kTrackDone = 2,
  kTrackError = 3,
  kTrackFormatting = 4,
  kTrackReading = 5,
  kTrackWriting = 6,
  kTrackDifferent = 7,
};
constexpr int kTrackCells = 160;

// The look of a track state: colour design (distinct system colours) or monochrome.
ui::Cell track_cell(int state, bool colour);
// Lays the 160 cells out in an area of w x h pixels: head 0 the left block of 10 x 8,
// head 1 the right block.
void track_map_layout(ui::CellGrid& g, int w, int h);

class DiskWorkWindow {
 public:
  DiskWorkWindow();
  ~DiskWorkWindow();
  // Opens DISKWORK with the title text `title` and the map of `d`'s tracks: 0, or 1 after
  // 2012. Clears disk_work_cancelled. The map takes the colour design when the screen's
  // button face and shadow differ, the monochrome one otherwise.
  int open(int title, const FloppyDrive& d);
  int open(int title, const FloppyDrive& d, bool colour);
  bool colour_design() const { return colour_; }
  // Lines 607 and 608 from the drive letter and geometry.
  void show_disk(const FloppyDrive& d);
  // Stores the state of one cell and repaints that cell at once.
  void set_track(int head, int track, int state);
  int track(int head, int track) const;
  // Lets the window's own pending input run (after each track).
  void pump();
  bool cancelled() const { return disk_work_cancelled != 0; }
  // Beep, "Ok" on the button, then waits until it is pressed.
  void finish();
  // The same without the beep (a command stopped on an error).
  void stop();
  // Closes the window as its button would (a fatal track error).
  void close_as_cancelled();
  // Lets the window go (the states of its cells stay readable).
  void release() { wait_.close(); }
  bool is_open() const { return wait_.is_open(); }
  ui::CellGrid* map() const;

 private:
  void wait_for_button();
  class Proc;
  std::shared_ptr<Proc> proc_;
  ModelessWait wait_;
  uint8_t states_[kTrackCells] = {};
  bool colour_ = true;
};

enum class TrackWalk { Done, Cancelled, Stopped };

// Walks the tracks of `d`'s disk in disk order (track outer, head inner): a cancel of the
// window is looked for before each track, the window takes its input after each. `track`
// does one track (head, track) and returns false to stop the walk there.
template <class TrackFn>
TrackWalk walk_tracks(DiskWorkWindow& w, const FloppyDrive& d, TrackFn&& track) {
  for (int t = 0; t < d.tracks; ++t) {
    for (int h = 0; h < d.heads; ++h) {
      if (w.cancelled()) return TrackWalk::Cancelled;
      if (!track(h, t)) return TrackWalk::Stopped;
      w.pump();
    }
  }
  return TrackWalk::Done;
}

}  // namespace kv
