// The main window: the two header lines, the pane area, the message line.
#pragma once
#include <QWidget>
#include <map>
#include <string>

#include "platform/ui.h"

class QMenuBar;
class QAction;

namespace kv::qtb {

class QtBackend;

class MainWindow : public QWidget {
 public:
  MainWindow(QtBackend& backend, ui::MainHandler* handler);
  void set_message(const std::string& ansi);
  void set_header(int line, const std::string& ansi);
  const std::string& message() const { return message_; }
  void force_close() { may_close_ = true; close(); }
  void set_menu(const ui::MenuBar* bar);
  void check_item(int id, bool on);
  void enable_item(int id, bool on);
  // Top of the client area below the menu bar.
  int client_top() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  QtBackend& backend_;
  ui::MainHandler* handler_;
  std::string message_;
  std::string header_[2];
  bool may_close_ = false;
  QMenuBar* menubar_ = nullptr;
  std::map<int, QAction*> actions_;
};

}  // namespace kv::qtb
