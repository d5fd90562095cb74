/*
 * Connects the program's main window to its ui::MainHandler: menu choices, keys, resizing and
 * closing become handler calls, and the handler may be null. Painting draws from the stored view,
 * header lines and message, whose setters ask for a repaint when the text changes. View
 * coordinates start below the menu bar, so the painter is moved down by client_top before drawing.
 * Menu commands, key presses, mouse presses, the wheel and close requests wake the backend before
 * they are handled.
 */
#include "platform/qt/qt_main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_cell_grid.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_keys.h"

namespace kv::qtb {

MainWindow::MainWindow(QtBackend& backend, ui::MainHandler* handler)
    : backend_(backend), handler_(handler) {
  setFocusPolicy(Qt::StrongFocus);
  // Repeated key presses arrive one by one instead of being merged into a single event.
  setAttribute(Qt::WA_KeyCompression, false);
  resize(800, 560);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(p);
  setAutoFillBackground(true);
  setMouseTracking(true);
}

// The menu bar is a child lying over the top of this widget, so its height is the offset between
// window and view coordinates; it is 0 with no visible bar.
int MainWindow::client_top() const { return menubar_ && menubar_->isVisible() ? menubar_->height() : 0; }

namespace {

// Calls itself for submenus, so items at any depth end up in the one id map. The map borrows the
// actions, which belong to their menus; if an id occurs twice, the later item replaces the earlier
// one.
void add_items(QMenu* menu, const std::vector<ui::MenuItem>& items, std::map<int, QAction*>& actions,
               ui::MainHandler* handler, QtBackend& backend) {
  for (const auto& it : items) {
    if (it.separator) {
      menu->addSeparator();
      continue;
    }
    if (!it.items.empty()) {
      QMenu* sub = menu->addMenu(qs(it.text));
      add_items(sub, it.items, actions, handler, backend);
      continue;
    }
    QString t = qs(it.text);
    // Qt shows the text after a tab as the key text, as Windows menus do.
    QAction* a = menu->addAction(t);
    a->setCheckable(it.checked);
    a->setChecked(it.checked);
    a->setEnabled(!it.grayed);
    const int id = it.id;
    QObject::connect(a, &QAction::triggered, menu, [handler, &backend, id] {
      backend.wake();
      if (handler) handler->on_command(id);
    });
    QObject::connect(a, &QAction::hovered, menu, [handler, id] {
      if (handler) handler->on_menu_select(id);
    });
    actions[id] = a;
  }
}

}  // namespace

void MainWindow::set_menu(const ui::MenuBar* bar) {
  // The map points to actions owned by the old menus, so it is emptied before they are deleted
  // with the bar.
  actions_.clear();
  delete menubar_;
  menubar_ = nullptr;
  if (!bar) {
    update();
    return;
  }
  menubar_ = new QMenuBar(this);
  for (const auto& pop : bar->items) {
    if (pop.items.empty() && pop.id != 0) {
      // A command right on the bar ("&Annuler" of the reports).
      QAction* a = menubar_->addAction(qs(pop.text));
      const int id = pop.id;
      QObject::connect(a, &QAction::triggered, this, [this, id] {
        backend_.wake();
        if (handler_) handler_->on_command(id);
      });
      actions_[id] = a;
      continue;
    }
    QMenu* m = menubar_->addMenu(qs(pop.text));
    add_items(m, pop.items, actions_, handler_, backend_);
    // Id 0 tells the handler that no item is highlighted any more.
    QObject::connect(m, &QMenu::aboutToHide, this, [this] {
      if (handler_) handler_->on_menu_select(0);
    });
  }
  // No layout manages the bar, so its geometry is set by hand here and again on every resize.
  menubar_->setGeometry(0, 0, width(), menubar_->sizeHint().height());
  menubar_->show();
  update();
}

void MainWindow::check_item(int id, bool on) {
  auto it = actions_.find(id);
  if (it == actions_.end()) return;
  // Items that start unchecked are made non-checkable, and Qt ignores setChecked on those, so this
  // must come first.
  it->second->setCheckable(true);
  it->second->setChecked(on);
}

void MainWindow::enable_item(int id, bool on) {
  auto it = actions_.find(id);
  if (it != actions_.end()) it->second->setEnabled(on);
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

void MainWindow::paintEvent(QPaintEvent* e) {
  QPainter g(this);
  g.translate(0, client_top());
  if (have_view_ && view_.work_window && view_.work.grid) {
    // A changed cell: only the cell area is painted again.
    const ui::Rect& gr = view_.work.grid_rect;
    const QRect area(gr.x, gr.y, gr.w, gr.h);
    // The event's rectangle is in window coordinates: with a bar 20 pixels high, y 120 becomes 100
    // in the view. If even part of it lies outside the grid, the full paint below runs.
    const QRect asked = e->rect().translated(0, -client_top());
    if (area.contains(asked)) {
      paint_cells(g, *view_.work.grid, area.topLeft(), asked, font());
      return;
    }
  }
  QFontMetrics fm(font());
  const int lh = fm.height();
  const QColor text = palette().color(QPalette::WindowText);
  if (!have_view_) {
    // Before the logic laid out the view: the header lines and the message line only.
    g.setPen(text);
    for (int i = 0; i < 2; ++i)
      g.drawText(QRect(6, 2 + i * lh, width() - 12, lh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 shown(header_[i]));
    // client_top is subtracted because the painter is already moved down. With height 560, a bar
    // of 20 and text 16 high, y is 522, which is 542 in the window and leaves 2 pixels below the
    // line.
    g.drawText(QRect(6, height() - client_top() - lh - 2, width() - 8, lh),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown(message_));
    return;
  }
  for (const auto& r : view_.raised) paint_frame(g, r);
  g.setPen(text);
  for (int i = 0; i < 2 && !view_.work_window; ++i) {
    g.drawText(QRect(6, 2 + i * lh, view_.header_x, lh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shown(view_.header_label[i]));
    g.drawText(QRect(view_.header_x, 2 + i * lh, width() - view_.header_x - 8, lh),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown(view_.header_text[i]));
  }
  if (view_.work_window) {
    paint_work(g, view_.work);
  } else {
    paint_pane(g, view_.panes[0]);
    paint_pane(g, view_.panes[1]);
    // Drawn after the panes so that it covers them where they overlap.
    if (view_.toolbox_visible) {
      g.fillRect(QRect(view_.toolbox.x, view_.toolbox.y, view_.toolbox.w, view_.toolbox.h), palette().color(QPalette::Window));
      for (const auto& b : view_.toolbox_buttons) paint_button(g, b);
    }
  }
  QRect line(view_.message.x, view_.message.y, view_.message.w, view_.message.h);
  // The strip is cleared last, so whatever was painted into it before does not show behind the
  // message.
  g.fillRect(line, palette().color(QPalette::Window));
  g.setPen(text);
  g.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown(message_));
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
  backend_.wake();
  int vk = vk_from_qt(e->key());
  int mods = mods_from_qt(e->modifiers());
  bool used = vk && handler_ && handler_->on_key(vk, mods);
  QString t = e->text();
  // A key becomes characters only if on_key did not take it, neither Ctrl nor Alt is held and its
  // text is not a control character; an unused Enter (0x0D) therefore sends nothing. The converted
  // text goes to the handler byte by byte.
  if (handler_ && !used && !t.isEmpty() && !(mods & (ui::kModCtrl | ui::kModAlt)) && t[0].unicode() >= 0x20) {
    std::string a = ansi(t);
    for (unsigned char c : a) handler_->on_char(c);
  }
}

// Offers a key to the handler without the character fallback of keyPressEvent; false leaves the
// key to the caller.
bool MainWindow::command_key(int vk, int mods) {
  backend_.wake();
  return handler_ && handler_->on_key(vk, mods);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  backend_.wake();
  // The handler is asked last, so on_close is skipped once may_close_ is set. A false answer keeps
  // the window open and the backend running.
  if (may_close_ || !handler_ || handler_->on_close()) {
    e->accept();
    backend_.quit(0);
  } else {
    e->ignore();
  }
}

void MainWindow::resizeEvent(QResizeEvent*) {
  if (menubar_) menubar_->setGeometry(0, 0, width(), menubar_->sizeHint().height());
  if (handler_) handler_->on_size(width(), height());
}

bool MainWindow::event(QEvent* e) {
  // Keys wake the backend in keyPressEvent, so just the mouse press and wheel are caught here
  // before normal dispatch.
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel) backend_.wake();
  return QWidget::event(e);
}

}  // namespace kv::qtb
