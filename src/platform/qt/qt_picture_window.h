// The picture window on the screen: paints what picture_window_paint decides.
#pragma once
#include <QWidget>

#include "platform/picture_window.h"

namespace kv::qtb {

class PictureWidget : public QWidget {
 public:
  PictureWidget(const std::string& text_ansi, QWidget* parent);
  void set_window_text(const std::string& ansi);
  const std::string& window_text() const { return window_.text; }
  // What the last paint drew.
  const ui::PicturePaint& last_paint() const { return last_; }
  bool painted() const { return painted_; }
  // What the first paint will draw, at the size the window has now (a window not shown yet
  // has had no size change).
  ui::PicturePaint plan() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  ui::PictureWindow window_;
  ui::PicturePaint last_;
  bool painted_ = false;
};

}  // namespace kv::qtb
