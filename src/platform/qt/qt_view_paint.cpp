// Painting the main view exactly as the logic described it.
#include <QFontDatabase>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include "platform/codepage.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_main_window.h"
#include "platform/qt/qt_pictures.h"

namespace kv::qtb {
namespace {

QRect qr(const ui::Rect& r) { return QRect(r.x, r.y, r.w, r.h); }

const QColor kFace(0xC0, 0xC0, 0xC0);
const QColor kShadow(0x80, 0x80, 0x80);

}  // namespace

QFont MainWindow::font_for(ui::FontKind k) const {
  switch (k) {
    case ui::FontKind::Window: return font();
    case ui::FontKind::Fixed:
    case ui::FontKind::Oem: {
      QFont f("DejaVu Sans Mono", 9);
      f.setStyleHint(QFont::TypeWriter);
      return f;
    }
  }
  return font();
}

void MainWindow::set_view(const ui::MainViewDisplay& v) {
  view_ = v;
  have_view_ = true;
  update();
}

void MainWindow::paint_frame(QPainter& g, const ui::Rect& r) {
  QRect q = qr(r);
  if (view_.design3d) {
    g.setPen(Qt::white);
    g.drawLine(q.topLeft(), q.topRight());
    g.drawLine(q.topLeft(), q.bottomLeft());
    g.setPen(kShadow);
    g.drawLine(q.bottomLeft(), q.bottomRight());
    g.drawLine(q.topRight(), q.bottomRight());
  } else {
    g.setPen(palette().color(QPalette::WindowText));
    g.drawRect(q.adjusted(0, 0, -1, -1));
  }
}

void MainWindow::paint_button(QPainter& g, const ui::ButtonFace& b) {
  QRect q = qr(b.rect);
  const QImage* img = b.barred ? picture_image("toolbox/barred") : b.picture.empty() ? nullptr
                                                                                     : picture_image(b.picture);
  // The face: a black border, light top-left and shadow bottom-right, pressed shifts in.
  g.fillRect(q, kFace);
  g.setPen(Qt::black);
  g.drawRect(q.adjusted(0, 0, -1, -1));
  QRect in = q.adjusted(1, 1, -2, -2);
  g.setPen(b.pressed ? kShadow : QColor(Qt::white));
  g.drawLine(in.topLeft(), in.topRight());
  g.drawLine(in.topLeft(), in.bottomLeft());
  g.setPen(b.pressed ? QColor(Qt::white) : kShadow);
  g.drawLine(in.bottomLeft(), in.bottomRight());
  g.drawLine(in.topRight(), in.bottomRight());
  QPoint shift = b.pressed ? QPoint(1, 1) : QPoint(0, 0);
  if (img) {
    QRect target(QPoint(q.x() + (q.width() - img->width()) / 2, q.y() + (q.height() - img->height()) / 2) + shift,
                 img->size());
    g.drawImage(target, *img);
  } else if (!b.text.empty()) {
    g.setPen(palette().color(QPalette::ButtonText));
    g.drawText(q.translated(shift), Qt::AlignCenter, qs(b.text));
  }
  if (b.highlighted && !b.barred) {
    g.setPen(QColor(0, 0, 0x80));
    g.drawRect(q.adjusted(2, 2, -3, -3));
  }
}

void MainWindow::paint_pane(QPainter& g, const ui::PaneDisplay& p) {
  if (!p.visible) return;
  paint_frame(g, p.frame);
  QFont wf = font();
  g.setFont(wf);
  g.setPen(palette().color(QPalette::WindowText));
  QRect hdr = qr(p.header);
  if (p.active) g.fillRect(hdr, QColor(0, 0, 0x80)), g.setPen(Qt::white);
  g.drawText(hdr.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, qs(p.header_text));
  QRect list = qr(p.list);
  g.fillRect(list, Qt::white);
  QFont lf = font_for(p.font);
  QFont bold = lf;
  bold.setBold(true);
  int y = list.y();
  for (const auto& l : p.lines) {
    QRect row(list.x(), y, list.width(), p.line_height);
    QString t = p.font == ui::FontKind::Oem ? QString::fromStdString(cp::oem_to_utf8(l.text, true)) : qs(l.text);
    bool inverse = l.selected && p.inverse_selection;
    QColor fg = Qt::black, bg = Qt::white;
    if (inverse) std::swap(fg, bg);
    if (l.cursor) {
      // The cursor bar: a frame around the line (filled while the pane is active).
      if (p.active) {
        bg = inverse ? QColor(0x40, 0x40, 0x40) : QColor(0, 0, 0x80);
        fg = Qt::white;
      }
    }
    g.fillRect(row, bg);
    if (l.cursor && !p.active) {
      g.setPen(Qt::black);
      g.drawRect(row.adjusted(0, 0, -1, -1));
    }
    g.setFont(l.selected && !p.inverse_selection ? bold : lf);
    g.setPen(fg);
    g.drawText(row.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
    y += p.line_height;
  }
  g.setFont(wf);
  // Scroll bar: arrows at both ends, the thumb between.
  QRect sb = qr(p.scroll);
  if (sb.width() > 0 && sb.height() > 0) {
    g.fillRect(sb, QColor(0xE0, 0xE0, 0xE0));
    g.setPen(Qt::black);
    g.drawRect(sb.adjusted(0, 0, -1, -1));
    int a = sb.width();
    QRect up(sb.x(), sb.y(), a, a), down(sb.x(), sb.bottom() - a + 1, a, a);
    for (QRect r : {up, down}) {
      g.fillRect(r.adjusted(1, 1, -1, -1), kFace);
      g.drawRect(r.adjusted(0, 0, -1, -1));
    }
    auto tri = [&](QRect r, bool pointing_up) {
      QPolygon poly;
      int cx = r.center().x(), cy = r.center().y();
      if (pointing_up) poly << QPoint(cx, cy - 3) << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2);
      else poly << QPoint(cx, cy + 3) << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2);
      g.setBrush(Qt::black);
      g.drawPolygon(poly);
      g.setBrush(Qt::NoBrush);
    };
    tri(up, true);
    tri(down, false);
    int track = sb.height() - 2 * a;
    if (p.scroll_total > p.scroll_page && track > a) {
      int range = p.scroll_total - p.scroll_page;
      int ty = sb.y() + a + (track - a) * p.scroll_top / (range > 0 ? range : 1);
      QRect thumb(sb.x(), ty, a, a);
      g.fillRect(thumb.adjusted(1, 1, -1, -1), kFace);
      g.drawRect(thumb.adjusted(0, 0, -1, -1));
    }
  }
  for (const auto& b : p.buttons) paint_button(g, b);
}

void MainWindow::mouse(ui::MouseKind k, QMouseEvent* e) {
  backend_.wake();
  int b = 0;
  Qt::MouseButtons bs = k == ui::MouseKind::Up ? Qt::MouseButtons(e->button()) : e->buttons();
  if (k == ui::MouseKind::Down || k == ui::MouseKind::DoubleClick) bs = e->button();
  if (bs & Qt::LeftButton) b |= ui::kButtonLeft;
  if (bs & Qt::RightButton) b |= ui::kButtonRight;
  if (bs & Qt::MiddleButton) b |= ui::kButtonMiddle;
  QPoint pt = e->position().toPoint() - QPoint(0, client_top());
  if (handler_) handler_->on_mouse(k, pt.x(), pt.y(), b, 0);
}

void MainWindow::mousePressEvent(QMouseEvent* e) { mouse(ui::MouseKind::Down, e); }
void MainWindow::mouseReleaseEvent(QMouseEvent* e) { mouse(ui::MouseKind::Up, e); }
void MainWindow::mouseDoubleClickEvent(QMouseEvent* e) { mouse(ui::MouseKind::DoubleClick, e); }
void MainWindow::mouseMoveEvent(QMouseEvent* e) { mouse(ui::MouseKind::Move, e); }

}  // namespace kv::qtb
