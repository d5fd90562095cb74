/*
 * Draws a cell grid model with QPainter and hosts one in a widget that turns mouse presses into
 * cell clicks. Painting goes in layers: the background, the cells that meet the clip, then the
 * decoration lines and texts over them. The widget is the observer of its own grid, so a changed
 * cell asks for a repaint of its rectangle and the next paint event draws it from the model.
 * Presses and resizes go the other way, from Qt into the model.
 */
#include "platform/qt/qt_cell_grid.h"

#include <algorithm>
#include <initializer_list>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/codepage.h"
#include "platform/qt/qt_dialog.h"

namespace kv::qtb {

QColor qcolour(ui::Colour c) { return QColor(QRgb(ui::colour_rgb(c))); }

QFont grid_font(ui::FontKind k, const QFont& window_font) {
  if (k == ui::FontKind::Window) return window_font;
  QFont f("DejaVu Sans Mono", 9);
  f.setStyleHint(QFont::TypeWriter);
  return f;
}

namespace {

QRect qrect(const ui::Rect& r) { return QRect(r.x, r.y, r.w, r.h); }

// Horizontal 1-pixel lines of the given widths, centred on the cell, one below the other.
void lines_of(QPainter& g, const QRect& r, std::initializer_list<int> widths) {
  // drawLine includes both end points, hence the -1 on the right end. With cx = 5 a width of 3
  // runs from 4 to 6.
  const int cx = r.x() + r.width() / 2;
  int y = r.y() + (r.height() - static_cast<int>(widths.size())) / 2;
  for (int w : widths) {
    g.drawLine(cx - w / 2, y, cx - w / 2 + w - 1, y);
    ++y;
  }
}

void paint_cell(QPainter& g, const ui::Cell& c, const QRect& r, ui::FontKind font) {
  g.fillRect(r, qcolour(c.bg));
  g.setPen(qcolour(c.fg));
  switch (c.mark) {
    case ui::CellMark::Char:
      if (c.ch != ' ') {
        const std::string one(1, static_cast<char>(c.ch));
        QString t = font == ui::FontKind::Oem ? QString::fromStdString(cp::oem_to_utf8(one, true)) : qs(one);
        g.drawText(r, Qt::AlignCenter, t);
      }
      break;
    case ui::CellMark::Diamond: lines_of(g, r, {1, 3, 5, 3, 1}); break;
    case ui::CellMark::TriangleDown: lines_of(g, r, {7, 5, 3, 1}); break;
    case ui::CellMark::TriangleUp: lines_of(g, r, {1, 3, 5, 7}); break;
    case ui::CellMark::Cross: {
      // The arms are half the shorter side less one pixel: a 10 by 16 cell gives 4. A side of 3 or
      // less gives no cross.
      const int s = std::min(r.width(), r.height()) / 2 - 1;
      const QPoint m = r.center();
      if (s > 0) {
        g.drawLine(m.x() - s, m.y() - s, m.x() + s, m.y() + s);
        g.drawLine(m.x() - s, m.y() + s, m.x() + s, m.y() - s);
      }
      break;
    }
  }
}

}  // namespace

void paint_cells(QPainter& g, const ui::CellGrid& grid, QPoint origin, const QRect& clip,
                 const QFont& window_font) {
  g.save();
  g.translate(origin);
  // After the translation the painter works in grid coordinates, so the clip must move back:
  // origin (20, 10) and a clip at (25, 10) give an area at (5, 0).
  const QRect area = clip.translated(-origin);
  g.setClipRect(area);
  g.fillRect(area, qcolour(grid.background()));
  g.setFont(grid_font(grid.font(), window_font));
  for (int i = 0; i < grid.count(); ++i) {
    QRect r = qrect(grid.rect(i));
    if (r.intersects(area)) paint_cell(g, grid.cell(i), r, grid.font());
  }
  for (const auto& l : grid.lines()) {
    g.setPen(qcolour(l.colour));
    g.drawLine(l.x1, l.y1, l.x2, l.y2);
  }
  // Texts use the window's font, so it must be set before their widths are measured.
  g.setFont(window_font);
  for (const auto& t : grid.texts()) {
    g.setPen(qcolour(t.colour));
    QString s = qs(t.text);
    int w = g.fontMetrics().horizontalAdvance(s);
    // With x = 100 and a width of 30, align 2 starts at 70, align 1 at 85, others at 100. drawText
    // wants the baseline, so the ascent is added to the top given in t.y.
    int x = t.align == 2 ? t.x - w : t.align == 1 ? t.x - w / 2 : t.x;
    g.drawText(x, t.y + g.fontMetrics().ascent(), s);
  }
  g.restore();
}

CellGridWidget::CellGridWidget(QWidget* parent) : QWidget(parent) {
  grid_.set_observer(this);
}

// The grid holds a pointer to this widget as observer; it is taken back before the members are
// destroyed.
CellGridWidget::~CellGridWidget() { grid_.set_observer(nullptr); }

// update() only queues the rectangle; Qt merges several changes into one paint event.
void CellGridWidget::cell_changed(int index) { update(qrect(grid_.rect(index))); }

void CellGridWidget::paintEvent(QPaintEvent* e) {
  ++paints_;
  last_paint_ = e->region();
  QPainter g(this);
  paint_cells(g, grid_, QPoint(0, 0), e->rect(), font());
}

void CellGridWidget::mousePressEvent(QMouseEvent* e) {
  // Other buttons are passed on as 0; the click is still reported.
  int buttons = 0;
  if (e->button() == Qt::LeftButton) buttons = ui::kButtonLeft;
  else if (e->button() == Qt::RightButton) buttons = ui::kButtonRight;
  else if (e->button() == Qt::MiddleButton) buttons = ui::kButtonMiddle;
  const QPoint p = e->position().toPoint();
  if (on_click) on_click(grid_.hit(p.x(), p.y()), buttons);
}

void CellGridWidget::resizeEvent(QResizeEvent*) { grid_.set_size(width(), height()); }

}  // namespace kv::qtb
