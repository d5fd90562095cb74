// The progress bar: a one-pixel frame, the done part red and the rest blue (or the window
// text and window colours when the system's button colours are not distinct).
#pragma once
#include <QWidget>

namespace kv::qtb {

class ProgressBar : public QWidget {
 public:
  explicit ProgressBar(QWidget* parent);
  int percent() const { return percent_; }
  // Repaints only when the value changes.
  void set_percent(int p);
  int paints() const { return paints_; }
  static bool distinct_colours;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int percent_ = 0;
  int paints_ = 0;
};

}  // namespace kv::qtb
