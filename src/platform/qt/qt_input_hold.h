// Holds back the user input meant for every window but one while a step pumps that one
// window's messages: the held events are posted again, in their order, when the hold ends,
// so they wait instead of being lost.
#pragma once
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QEvent;
class QWidget;

namespace kv::qtb {

class InputHold : public QObject {
 public:
  // Installs the hold on the application; `window` is the one whose input goes through.
  explicit InputHold(QWidget* window);
  ~InputHold() override;
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  QPointer<QWidget> window_;
  std::vector<Held> held_;
};

}  // namespace kv::qtb
