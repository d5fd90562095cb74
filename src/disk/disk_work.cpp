/*
 * Shows the progress of a floppy command in a modeless window with one cell per track, and lets
 * the user cancel it. Opening clears the cancel flag and builds the map from the drive's geometry;
 * each later state change goes to both states_ and the grid. The button, a failed poll and
 * close_as_cancelled all set the one flag, which the track walk reads between tracks, so a track
 * that has begun is still completed. The states live in the object, not in the window, and can be
 * read after it closes.
 */
#include "disk/disk_work.h"

#include <cstdio>

#include "disk/disk_volume.h"
#include "platform/ui.h"
#include "services/messages.h"

namespace kv {

int disk_work_cancelled = 0;

namespace {
constexpr int kLine1 = 607, kLine2 = 608, kMap = 290, kButton = 2;
}  // namespace

// The button: cancels while the command runs, closes the window at the end.
class DiskWorkWindow::Proc : public ModelessProc {
 public:
  explicit Proc(int title) : title_(title) {}
  void init(ui::DialogHost& host) override {
    host.set_text(kButton, text_str(3547));
    host.set_caption(text_str(title_));
  }
  void command(ui::DialogHost& host, int id, int notify) override {
    // The flag is set before the base class sees the press, so the walk finds the cancel whatever
    // then happens to the window.
    if (id == kButton) {
      disk_work_cancelled = 1;
      flush_dos_buffers();
    }
    ModelessProc::command(host, id, notify);
  }

 private:
  int title_;
};

// In monochrome, done and error share a black background and differ only by diamond and cross.
// Reading and writing share their background in both designs, so only the direction of the
// triangle tells them apart. An unknown state looks like an absent track.
ui::Cell track_cell(int state, bool colour) {
  using ui::CellMark;
  using ui::Colour;
  ui::Cell c;
  c.state = static_cast<uint8_t>(state);
  switch (state) {
    case kTrackToDo: c.bg = Colour::LightGrey; break;
    case kTrackDone:
      c.mark = CellMark::Diamond;
      c.bg = colour ? Colour::Green : Colour::Black;
      c.fg = colour ? Colour::Black : Colour::White;
      break;
    case kTrackError:
      c.mark = CellMark::Cross;
      c.bg = colour ? Colour::Red : Colour::Black;
      c.fg = Colour::White;
      break;
    case kTrackFormatting:
      c.mark = CellMark::TriangleDown;
      c.bg = colour ? Colour::Blue : Colour::Black;
      c.fg = colour ? Colour::Black : Colour::White;
      break;
    case kTrackReading:
      c.mark = CellMark::TriangleUp;
      c.bg = colour ? Colour::Yellow : Colour::White;
      break;
    case kTrackWriting:
      c.mark = CellMark::TriangleDown;
      c.bg = colour ? Colour::Yellow : Colour::White;
      break;
    case kTrackDifferent:
      c.mark = CellMark::Cross;
      c.bg = colour ? Colour::LightGrey : Colour::White;
      break;
    default: c.bg = Colour::DarkGrey; break;
  }
  return c;
}

void track_map_layout(ui::CellGrid& g, int w, int h) {
  g.set_size(w, h);
  // The width is 21 columns: ten for each head and one as the gap. With 210 x 80 pixels cw and ch
  // are 10 and right is 112, so cell 95 (head 1, track 15) lies at x 162, y 10 and is 9 x 9
  // pixels.
  const int cw = w / 21, ch = h / 8;
  const int right = w - 10 * cw + 2;
  std::vector<ui::Rect> rects;
  rects.reserve(kTrackCells);
  for (int i = 0; i < kTrackCells; ++i) {
    const int head = i / 80, t = i % 80;
    const int x = (head ? right : 0) + (t % 10) * cw, y = (t / 10) * ch;
    rects.push_back(ui::Rect{x, y, cw > 2 ? cw - 1 : 1, ch > 2 ? ch - 1 : 1});
  }
  g.set_rects(std::move(rects));
}

DiskWorkWindow::DiskWorkWindow() = default;
DiskWorkWindow::~DiskWorkWindow() { wait_.close(); }

int DiskWorkWindow::open(int title, const FloppyDrive& d) {
  ui::Backend* b = ui::backend();
  return open(title, d, !b || ui::colours_distinct(b->metrics()));
}

int DiskWorkWindow::open(int title, const FloppyDrive& d, bool colour) {
  // Cleared first, or a cancel left over from the previous run would end this one before its first
  // track.
  disk_work_cancelled = 0;
  colour_ = colour;
  proc_ = std::make_shared<Proc>(title);
  if (!wait_.open("DISKWORK", proc_)) {
    show_error(2012);
    return 1;
  }
  wait_.pump_this_window_only(true);
  for (int i = 0; i < kTrackCells; ++i)
    states_[i] = (i % 80) < d.tracks && i / 80 < d.heads ? kTrackToDo : kTrackAbsent;
  if (ui::CellGrid* g = map()) {
    track_map_layout(*g, g->width(), g->height());
    std::vector<ui::Cell> cells;
    for (int i = 0; i < kTrackCells; ++i) cells.push_back(track_cell(states_[i], colour_));
    g->set_cells(0, cells);
  }
  return 0;
}

ui::CellGrid* DiskWorkWindow::map() const {
  ui::DialogHost* h = wait_.host();
  return h ? h->grid(kMap) : nullptr;
}

void DiskWorkWindow::show_disk(const FloppyDrive& d) {
  ui::DialogHost* h = wait_.host();
  if (!h) return;
  char line[kTextMax];
  std::snprintf(line, sizeof line, text(3548), d.drive_letter);
  h->set_text(kLine1, line);
  std::snprintf(line, sizeof line, text(3549), d.heads, d.tracks, d.sectors_per_track);
  h->set_text(kLine2, line);
}

void DiskWorkWindow::set_track(int head, int track, int state) {
  if (head < 0 || head > 1 || track < 0 || track >= 80) return;
  const int i = head * 80 + track;
  states_[i] = static_cast<uint8_t>(state);
  if (ui::CellGrid* g = map()) g->set(i, track_cell(state, colour_));
}

int DiskWorkWindow::track(int head, int track) const {
  if (head < 0 || head > 1 || track < 0 || track >= 80) return kTrackAbsent;
  return states_[head * 80 + track];
}

void DiskWorkWindow::pump() {
  // A poll that returns false counts as a cancel, so the walk does not carry on without its
  // window.
  if (!wait_.poll() && !disk_work_cancelled) disk_work_cancelled = 1;
}

void DiskWorkWindow::wait_for_button() {
  if (ui::DialogHost* h = wait_.host()) h->set_text(kButton, text_str(3546));
  while (wait_.is_open()) {
    if (wait_.wait({kButton}) == ModelessWait::kCancelled) take_cancel();
  }
  // This is set after a normal end too, so cancelled() is true once finish returns. Callers must
  // judge a run by the result of walk_tracks, not by the flag.
  disk_work_cancelled = 1;
  wait_.close();
}

void DiskWorkWindow::finish() {
  beep();
  wait_for_button();
}

void DiskWorkWindow::stop() { wait_for_button(); }

void DiskWorkWindow::close_as_cancelled() {
  disk_work_cancelled = 1;
  flush_dos_buffers();
  wait_.close();
}

}  // namespace kv
