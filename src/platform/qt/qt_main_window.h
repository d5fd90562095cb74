// The main window: the two header lines, the pane area, the message line.
#pragma once
#include <QWidget>
#include <map>
#include <string>

#include "platform/cell_grid.h"
#include "platform/ui.h"

class QMenuBar;
class QAction;

namespace kv::qtb {

class QtBackend;

class MainWindow : public QWidget, private ui::CellGridObserver {
 public:
  MainWindow(QtBackend& backend, ui::MainHandler* handler);
  ~MainWindow() override;
  void set_message(const std::string& ansi);
  void set_header(int line, const std::string& ansi);
  const std::string& message() const { return message_; }
  void force_close() { may_close_ = true; close(); }
  void set_menu(const ui::MenuBar* bar);
  void check_item(int id, bool on);
  void enable_item(int id, bool on);
  // Top of the client area below the menu bar.
  int client_top() const;
  void set_view(const ui::MainViewDisplay& v);
  const ui::MainViewDisplay& view() const { return view_; }
  QFont font_for(ui::FontKind k) const;
  // A key a child control passes on (the text editor's box): true when the handler used it.
  bool command_key(int vk, int mods);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  QtBackend& backend_;
  ui::MainHandler* handler_;
  std::string message_;
  std::string header_[2];
  void paint_pane(QPainter& g, const ui::PaneDisplay& p);
  void paint_work(QPainter& g, const ui::WorkWindowDisplay& w);
  void paint_button(QPainter& g, const ui::ButtonFace& b);
  void paint_frame(QPainter& g, const ui::Rect& r);
  void mouse(ui::MouseKind k, QMouseEvent* e);
  // The work window's cell area: its changes repaint one cell, or the area.
  void cell_changed(int index) override;
  void grid_changed() override;
  void grid_gone() override;
  void watch_grid(ui::CellGrid* g);
  ui::CellGrid* grid_ = nullptr;
  bool may_close_ = false;
  ui::MainViewDisplay view_;
  bool have_view_ = false;
  QMenuBar* menubar_ = nullptr;
  std::map<int, QAction*> actions_;
};

}  // namespace kv::qtb
