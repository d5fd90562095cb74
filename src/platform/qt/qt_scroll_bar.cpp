#include "platform/qt/qt_scroll_bar.h"

#include <QStyleOptionSlider>

namespace kv::qtb {

ScrollBar::ScrollBar(Qt::Orientation o, QWidget* parent) : QScrollBar(o, parent) {
  setSingleStep(1);
  setPageStep(1);
  // A dialog's scroll bar is a tab stop: the arrow keys, Page Up/Down, Home and End move it.
  setFocusPolicy(Qt::StrongFocus);
  // Qt's scroll bars invert their keys, which suits a vertical bar (Up goes back) only: a
  // horizontal bar goes back with Left.
  if (o == Qt::Horizontal) setInvertedControls(false);
  // Qt has moved the slider's position for the action but not yet its value: the position
  // is put back and the procedure decides where the bar goes.
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int a) {
    ui::ScrollAction act;
    switch (a) {
      case SliderSingleStepAdd: act = ui::ScrollAction::LineDown; break;
      case SliderSingleStepSub: act = ui::ScrollAction::LineUp; break;
      case SliderPageStepAdd: act = ui::ScrollAction::PageDown; break;
      case SliderPageStepSub: act = ui::ScrollAction::PageUp; break;
      case SliderToMinimum: act = ui::ScrollAction::Top; break;
      case SliderToMaximum: act = ui::ScrollAction::Bottom; break;
      case SliderMove: act = ui::ScrollAction::Track; break;
      default: return;
    }
    const int thumb = sliderPosition();
    setValue(value());
    setSliderPosition(value());
    if (on_action) on_action(act, thumb);
  });
}

QRect ScrollBar::part(QStyle::SubControl sc) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
}

}  // namespace kv::qtb
