// A dialog's scroll bar: every action of the user (arrows, clicks beside the thumb, the
// thumb dragged, Home and End keys, the wheel) goes to the procedure, and the bar stands
// where the procedure puts it, as a scroll bar control does.
#pragma once
#include <QScrollBar>
#include <QStyle>
#include <functional>

#include "platform/main_view.h"

namespace kv::qtb {

class ScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  ScrollBar(Qt::Orientation o, QWidget* parent);
  // Called with the action and the thumb's position (for Track); the handler sets the value.
  std::function<void(ui::ScrollAction, int)> on_action;
  // Where a part of the bar (arrow, thumb, trough) lies, in the bar's coordinates.
  QRect part(QStyle::SubControl sc) const;
};

}  // namespace kv::qtb
