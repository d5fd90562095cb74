#include "platform/qt/qt_main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_keys.h"

namespace kv::qtb {

MainWindow::MainWindow(QtBackend& backend, ui::MainHandler* handler)
    : backend_(backend), handler_(handler) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_KeyCompression, false);
  resize(800, 560);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(p);
  setAutoFillBackground(true);
}

void MainWindow::set_message(const std::string& a) {
  if (a == message_) return;
  message_ = a;
  update();
}

void MainWindow::set_header(int line, const std::string& a) {
  if (header_[line & 1] == a) return;
  header_[line & 1] = a;
  update();
}

void MainWindow::paintEvent(QPaintEvent*) {
  QPainter g(this);
  QFontMetrics fm(font());
  const int lh = fm.height();
  // Header lines.
  g.setPen(palette().color(QPalette::WindowText));
  for (int i = 0; i < 2; ++i)
    g.drawText(QRect(6, 4 + i * (lh + 2), width() - 12, lh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               qs(header_[i]));
  // Message line at the bottom.
  QRect line(6, height() - lh - 4, width() - 8, lh);
  g.fillRect(line, palette().color(QPalette::Window));
  g.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, qs(message_));
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
  backend_.wake();
  int vk = vk_from_qt(e->key());
  int mods = mods_from_qt(e->modifiers());
  if (vk && handler_) handler_->on_key(vk, mods);
  QString t = e->text();
  if (handler_ && !t.isEmpty() && !(mods & (ui::kModCtrl | ui::kModAlt)) && t[0].unicode() >= 0x20) {
    std::string a = ansi(t);
    for (unsigned char c : a) handler_->on_char(c);
  }
}

void MainWindow::closeEvent(QCloseEvent* e) {
  backend_.wake();
  if (may_close_ || !handler_ || handler_->on_close()) {
    e->accept();
    backend_.quit(0);
  } else {
    e->ignore();
  }
}

void MainWindow::resizeEvent(QResizeEvent*) {
  if (handler_) handler_->on_size(width(), height());
}

bool MainWindow::event(QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel) backend_.wake();
  return QWidget::event(e);
}

}  // namespace kv::qtb
