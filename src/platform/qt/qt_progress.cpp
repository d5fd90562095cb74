/*
 * Draws a percentage as two coloured bands inside a frame; set_percent clamps and stores the value
 * and asks for a repaint, and paintEvent works the bands out again from it.
 */
#include "platform/qt/qt_progress.h"

#include <QPainter>

namespace kv::qtb {

bool ProgressBar::distinct_colours = true;

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {}

void ProgressBar::set_percent(int p) {
  p = p < 0 ? 0 : p > 100 ? 100 : p;
  if (p == percent_) return;
  percent_ = p;
  update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter g(this);
  QRect r = rect();
  g.setPen(Qt::black);
  g.drawRect(r.adjusted(0, 0, -1, -1));
  QRect inner = r.adjusted(1, 1, -1, -1);
  // Rounded down: 33 percent of 150 pixels gives 49 done, and the second band takes the other 101.
  int done = inner.width() * percent_ / 100;
  QColor a = distinct_colours ? QColor(Qt::red) : palette().color(QPalette::WindowText);
  QColor b = distinct_colours ? QColor(Qt::blue) : palette().color(QPalette::Base);
  g.fillRect(QRect(inner.left(), inner.top(), done, inner.height()), a);
  g.fillRect(QRect(inner.left() + done, inner.top(), inner.width() - done, inner.height()), b);
}

}  // namespace kv::qtb
