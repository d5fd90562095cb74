// Painting of a CellGrid: the widget of a dialog's Grid control, and the painter the main
// window uses for a grid inside a work window.
#pragma once
#include <QRegion>
#include <QWidget>
#include <functional>

#include "platform/cell_grid.h"

namespace kv::qtb {

QColor qcolour(ui::Colour c);
QFont grid_font(ui::FontKind k, const QFont& window_font);
// Paints the cells (and decorations) of `grid` that meet `clip`, at `origin`.
void paint_cells(QPainter& g, const ui::CellGrid& grid, QPoint origin, const QRect& clip,
                 const QFont& window_font);

// A dialog's owner-drawn area: owns its model and repaints a changed cell's rectangle only.
class CellGridWidget : public QWidget, public ui::CellGridObserver {
 public:
  explicit CellGridWidget(QWidget* parent);
  ~CellGridWidget() override;
  ui::CellGrid& grid() { return grid_; }
  // A click: the cell under the pointer (-1 outside) and the buttons.
  std::function<void(int cell, int buttons)> on_click;
  // Paint events so far and the region the last one covered (for tests).
  int paints() const { return paints_; }
  const QRegion& last_paint() const { return last_paint_; }

  void cell_changed(int index) override;
  void grid_changed() override { update(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  ui::CellGrid grid_;
  int paints_ = 0;
  QRegion last_paint_;
};

}  // namespace kv::qtb
