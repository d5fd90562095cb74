/*
 * Keeps a picture window's state and turns it into pixels: resizes and text changes update the
 * state, and a paint asks picture_window_paint for a plan, keeps it for last_paint and draws it.
 */
#include "platform/qt/qt_picture_window.h"

#include <QPainter>
#include <QResizeEvent>

#include "platform/qt/qt_pictures.h"

namespace kv::qtb {

PictureWidget::PictureWidget(const std::string& text_ansi, QWidget* parent) : QWidget(parent) {
  window_.text = text_ansi;
}

void PictureWidget::set_window_text(const std::string& ansi) {
  window_.text = ansi;
  update();
}

ui::PicturePaint PictureWidget::plan() const {
  // Works on a copy, so asking for the plan leaves the stored size as the last resize set it.
  ui::PictureWindow w = window_;
  ui::picture_window_sized(w, width(), height());
  return ui::picture_window_paint(w);
}

void PictureWidget::resizeEvent(QResizeEvent* e) {
  ui::picture_window_sized(window_, e->size().width(), e->size().height());
  QWidget::resizeEvent(e);
}

void PictureWidget::paintEvent(QPaintEvent*) {
  last_ = ui::picture_window_paint(window_);
  painted_ = true;
  QPainter g(this);
  g.fillRect(QRect(0, 0, last_.fill_w, last_.fill_h), Qt::white);
  if (!last_.bitmap) return;
  if (const QImage* img = picture_image(last_.bitmap_name)) g.drawImage(QPoint(last_.x, last_.y), *img);
}

}  // namespace kv::qtb
