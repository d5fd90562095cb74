/*
 * Works as an event filter on the whole application for as long as the object lives. Input for
 * widgets outside the chosen window is cloned into a queue and swallowed; the destructor takes the
 * filter off and posts the queue again.
 */
#include "platform/qt/qt_input_hold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kv::qtb {

namespace {

bool user_input(QEvent::Type t) {
  switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputHold::InputHold(QWidget* window) : window_(window) { qApp->installEventFilter(this); }

InputHold::~InputHold() {
  qApp->removeEventFilter(this);
  // Posting hands the event over to Qt, hence the release; a receiver destroyed meanwhile reads as
  // null and its event is freed with the queue.
  for (Held& h : held_)
    if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
}

bool InputHold::eventFilter(QObject* receiver, QEvent* event) {
  if (!user_input(event->type()) || !receiver->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(receiver);
  if (window_ && (w == window_ || window_->isAncestorOf(w))) return false;
  // The original event belongs to its sender and may be gone after this call, so a clone is kept.
  held_.push_back({QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone())});
  return true;
}

}  // namespace kv::qtb
