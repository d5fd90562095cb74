/*
 * Keeps a model of cells, their rectangles and decorations, and tells one observer what to
 * repaint. Setters store the new value first and notify afterwards, so the observer finds the
 * model up to date. The repaint counters advance even when no observer is attached.
 */
#include "platform/cell_grid.h"

namespace kv::ui {

uint32_t colour_rgb(Colour c) {
  static const uint32_t kRgb[16] = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
  };
  return kRgb[static_cast<unsigned>(c) & 15];
}

// The observer holds a reference to a model about to vanish, so it is told before the members go.
CellGrid::~CellGrid() {
  if (observer_) observer_->grid_gone();
}

void CellGrid::changed_all() {
  ++full_repaints_;
  if (observer_) observer_->grid_changed();
}

void CellGrid::set_size(int w, int h) {
  if (w == w_ && h == h_) return;
  w_ = w;
  h_ = h;
  changed_all();
}

void CellGrid::set_uniform(int count, int cols, Rect first, int pitch_w, int pitch_h) {
  std::vector<Rect> r;
  // A count or column number of zero or less gives an empty layout and avoids dividing by zero.
  // With 4 columns, cell 6 lands in column 2 of row 1.
  if (count > 0 && cols > 0) {
    r.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      r.push_back(Rect{first.x + (i % cols) * pitch_w, first.y + (i / cols) * pitch_h, first.w, first.h});
  }
  set_rects(std::move(r));
}

void CellGrid::set_rects(std::vector<Rect> rects) {
  rects_ = std::move(rects);
  cells_.resize(rects_.size());
  changed_all();
}

// Where rectangles overlap, the lowest index wins.
int CellGrid::hit(int x, int y) const {
  for (size_t i = 0; i < rects_.size(); ++i)
    if (rects_[i].contains(x, y)) return static_cast<int>(i);
  return -1;
}

void CellGrid::set(int index, const Cell& c) {
  if (index < 0 || index >= count()) return;
  Cell& at = cells_[static_cast<size_t>(index)];
  // The comparison covers the undrawn state too, so a change of state alone also counts as a
  // repaint.
  if (at == c) return;
  at = c;
  ++cell_repaints_;
  if (observer_) observer_->cell_changed(index);
}

void CellGrid::set_cells(int first, const std::vector<Cell>& cells) {
  bool any = false;
  for (size_t k = 0; k < cells.size(); ++k) {
    // The wider type keeps first + k from overflowing; a negative `first` skips the leading
    // values.
    const long long i = static_cast<long long>(first) + static_cast<long long>(k);
    if (i < 0) continue;
    if (i >= count()) break;
    Cell& at = cells_[static_cast<size_t>(i)];
    if (at == cells[k]) continue;
    at = cells[k];
    any = true;
  }
  if (any) changed_all();
}

void CellGrid::fill(const Cell& c) {
  for (auto& at : cells_) at = c;
  changed_all();
}

void CellGrid::set_font(FontKind f) {
  if (f == font_) return;
  font_ = f;
  changed_all();
}

void CellGrid::set_background(Colour c) {
  if (c == background_) return;
  background_ = c;
  changed_all();
}

void CellGrid::set_decorations(std::vector<GridLine> lines, std::vector<GridText> texts) {
  if (lines == lines_ && texts == texts_) return;
  lines_ = std::move(lines);
  texts_ = std::move(texts);
  changed_all();
}

}  // namespace kv::ui
