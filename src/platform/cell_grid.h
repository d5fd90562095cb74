// Owner-drawn areas (the track map, the cluster map, the hex editors' coloured cells): the
// logic describes the area as a model of cells, each with a character or a mark, a colour
// pair and a state of its own, plus where each cell lies; the backend paints the model. A
// change of one cell repaints that cell only; a new layout or new decorations repaint all.
//
// In a dialog: a GRID control in the template; host.grid(id) gives its model, sized to the
// control, for the procedure to lay out in init (set_rects from width() and height(), or
// set_uniform) and to fill; clicks come to DialogProc::grid_click with the cell's index.
// In a work window: the owner keeps a CellGrid, lays it out in pixels of its own, and puts
// it with its place in WorkWindowDisplay::grid / grid_rect; clicks come as mouse events in
// client coordinates, and hit(x - grid_rect.x, y - grid_rect.y) names the cell.
// Character cells use the grid's font (FontKind::Fixed or Oem, measured by the backend's
// metrics()); map cells use marks and colours only. The headless backend keeps the same
// model: tests read cell(i) and the repaint counters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/main_view.h"

namespace kv::ui {

// The sixteen colours of the standard palette.
enum class Colour : uint8_t {
  Black, DarkRed, DarkGreen, DarkYellow, DarkBlue, DarkMagenta, DarkCyan, LightGrey,
  DarkGrey, Red, Green, Yellow, Blue, Magenta, Cyan, White,
};
// 0xRRGGBB of a palette colour.
uint32_t colour_rgb(Colour c);

// What is drawn in the middle of a cell, in its foreground colour.
enum class CellMark : uint8_t {
  Char,          // the cell's character in the grid's font (a blank draws nothing)
  Diamond,       // five 1-pixel lines of widths 1, 3, 5, 3, 1
  Cross,         // two diagonals
  TriangleDown,  // four lines of widths 7, 5, 3, 1
  TriangleUp,    // four lines of widths 1, 3, 5, 7
};

struct Cell {
  unsigned char ch = ' ';  // ANSI, or an OEM byte when the grid's font is the OEM font
  CellMark mark = CellMark::Char;
  Colour fg = Colour::Black;
  Colour bg = Colour::White;
  uint8_t state = 0;       // the owner's own value (a track's state); never drawn
  bool operator==(const Cell&) const = default;
};

// Lines and texts drawn over the cells (outlines, scales, legends).
struct GridLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Colour colour = Colour::Black;
  bool operator==(const GridLine&) const = default;
};
struct GridText {
  int x = 0, y = 0;        // the top left corner (align 0), the top right (align 2)
  std::string text;        // ANSI
  Colour colour = Colour::Black;
  int align = 0;
  bool operator==(const GridText&) const = default;
};

// The backend's side: told what to repaint.
class CellGridObserver {
 public:
  virtual ~CellGridObserver() = default;
  virtual void cell_changed(int index) = 0;   // repaint rect(index) only
  virtual void grid_changed() = 0;            // repaint the whole area
  virtual void grid_gone() {}                 // the model is being destroyed
};

class CellGrid {
 public:
  CellGrid() = default;
  ~CellGrid();
  CellGrid(const CellGrid&) = delete;
  CellGrid& operator=(const CellGrid&) = delete;

  // The area's size in pixels, given by the backend (a dialog control's client area) or by
  // the owner (a part of a work window it laid out). The owner lays the cells out in it.
  void set_size(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }

  // Layouts. Uniform: `count` cells in rows of `cols`, cell i painted as `first` moved by
  // (i % cols) x pitch_w and (i / cols) x pitch_h. Explicit: one rectangle per cell. Cells
  // keep their contents when the count stays; new cells are blank.
  void set_uniform(int count, int cols, Rect first, int pitch_w, int pitch_h);
  void set_rects(std::vector<Rect> rects);
  int count() const { return static_cast<int>(cells_.size()); }
  const Rect& rect(int index) const { return rects_[static_cast<size_t>(index)]; }
  // The cell whose rectangle holds the point (area coordinates), -1 when none does.
  int hit(int x, int y) const;

  const Cell& cell(int index) const { return cells_[static_cast<size_t>(index)]; }
  // Stores a cell; only a real change is repainted, and only that cell. Out-of-range
  // indexes are ignored.
  void set(int index, const Cell& c);
  void fill(const Cell& c);
  // Many cells at once (a scrolled page, a recoloured map): cells from `first` on take the
  // given values (those past the end are dropped); one repaint of the area when any changed.
  void set_cells(int first, const std::vector<Cell>& cells);

  // The font of the characters and the colour of the area outside every cell.
  void set_font(FontKind f);
  FontKind font() const { return font_; }
  void set_background(Colour c);
  Colour background() const { return background_; }

  void set_decorations(std::vector<GridLine> lines, std::vector<GridText> texts);
  const std::vector<GridLine>& lines() const { return lines_; }
  const std::vector<GridText>& texts() const { return texts_; }

  // One observer (the backend's widget); nullptr detaches.
  void set_observer(CellGridObserver* o) { observer_ = o; }
  CellGridObserver* observer() const { return observer_; }

  // What was asked to be repainted so far (the headless backend's record for tests).
  int cell_repaints() const { return cell_repaints_; }
  int full_repaints() const { return full_repaints_; }

 private:
  void changed_all();
  int w_ = 0, h_ = 0;
  std::vector<Cell> cells_;
  std::vector<Rect> rects_;
  FontKind font_ = FontKind::Fixed;
  Colour background_ = Colour::White;
  std::vector<GridLine> lines_;
  std::vector<GridText> texts_;
  CellGridObserver* observer_ = nullptr;
  int cell_repaints_ = 0, full_repaints_ = 0;
};

}  // namespace kv::ui
