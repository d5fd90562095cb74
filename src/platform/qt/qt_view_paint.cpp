// Painting the main view exactly as the logic described it.
#include <QFontDatabase>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include "platform/codepage.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_cell_grid.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_main_window.h"
#include "platform/qt/qt_pictures.h"

namespace kv::qtb {
namespace {

QRect qr(const ui::Rect& r) { return QRect(r.x, r.y, r.w, r.h); }

const QColor kFace(0xC0, 0xC0, 0xC0);
const QColor kShadow(0x80, 0x80, 0x80);

// Draws a scroll bar from numbers alone: the trough, a square arrow box at both ends and a square
// thumb. An empty rectangle draws nothing. pos is expected between 0 and total - page and is not
// clamped here.
void paint_scroll(QPainter& g, const ui::Rect& r, bool vertical, int total, int pos, int page) {
  QRect sb = qr(r);
  if (sb.width() <= 0 || sb.height() <= 0) return;
  g.fillRect(sb, QColor(0xE0, 0xE0, 0xE0));
  g.setPen(Qt::black);
  // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height, so
  // the outline is shrunk by one to stay inside; the same adjustment recurs below.
  g.drawRect(sb.adjusted(0, 0, -1, -1));
  int a = vertical ? sb.width() : sb.height();
  QRect first = QRect(sb.x(), sb.y(), a, a);
  QRect last = vertical ? QRect(sb.x(), sb.bottom() - a + 1, a, a) : QRect(sb.right() - a + 1, sb.y(), a, a);
  for (QRect q : {first, last}) {
    g.fillRect(q.adjusted(1, 1, -1, -1), kFace);
    g.drawRect(q.adjusted(0, 0, -1, -1));
  }
  auto tri = [&](QRect q, int dir) {  // 0 up, 1 down, 2 left, 3 right
    QPolygon poly;
    int cx = q.center().x(), cy = q.center().y();
    switch (dir) {
      case 0: poly << QPoint(cx, cy - 3) << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2); break;
      case 1: poly << QPoint(cx, cy + 3) << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2); break;
      case 2: poly << QPoint(cx - 3, cy) << QPoint(cx + 2, cy - 4) << QPoint(cx + 2, cy + 4); break;
      default: poly << QPoint(cx + 3, cy) << QPoint(cx - 2, cy - 4) << QPoint(cx - 2, cy + 4); break;
    }
    g.setBrush(Qt::black);
    g.drawPolygon(poly);
    g.setBrush(Qt::NoBrush);
  };
  tri(first, vertical ? 0 : 2);
  tri(last, vertical ? 1 : 3);
  int track = (vertical ? sb.height() : sb.width()) - 2 * a;
  // No thumb when everything fits in one page or the trough leaves it no room to move.
  if (total > page && track > a) {
    int range = total - page;
    // The thumb's travel is the trough less its own length. A vertical bar of 16 x 116 has a = 16
    // and track = 84; with total 50, page 10 and pos 20 the offset is 16 + 68 * 20 / 40 = 50. At
    // pos 40 it is 84, so the thumb ends where the lower arrow box begins.
    int off = a + (track - a) * pos / (range > 0 ? range : 1);
    QRect thumb = vertical ? QRect(sb.x(), sb.y() + off, a, a) : QRect(sb.x() + off, sb.y(), a, a);
    g.fillRect(thumb.adjusted(1, 1, -1, -1), kFace);
    g.drawRect(thumb.adjusted(0, 0, -1, -1));
  }
}

}  // namespace

// Paints from back to front: background and frame, header lines, rows clipped to the list, then
// the cell grid and the scroll bars.
void MainWindow::paint_work(QPainter& g, const ui::WorkWindowDisplay& w) {
  QRect area = qr(w.rect);
  g.fillRect(area, w.view_family ? QColor(Qt::white) : palette().color(QPalette::Window));
  paint_frame(g, w.rect);
  QFont f = font_for(w.font);
  if (w.view_family && w.font == ui::FontKind::Window) f = font();
  g.setFont(f);
  const QColor ink = palette().color(QPalette::WindowText);
  // Header lines, their separators and the name box.
  for (int i = 0; i < w.header_count && i < 2; ++i) {
    QRect h = qr(w.header_rect[i]);
    g.setPen(ink);
    g.drawText(h.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown(w.header[i]));
    g.drawLine(h.left(), h.bottom(), h.right(), h.bottom());
  }
  if (w.header_count > 0 && w.name_box_rect.w > 0) {
    QRect nb = qr(w.name_box_rect);
    g.setPen(ink);
    g.drawLine(nb.left(), nb.top(), nb.left(), nb.bottom());
    g.drawText(nb.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown(w.name_box));
  }
  QRect list = qr(w.list);
  // Rows are drawn without testing whether they still fit; the clip cuts what passes the list's
  // edges, including text moved left by x_offset.
  g.setClipRect(list);
  const int cw = w.char_width, lh = w.line_height;
  int y = list.y();
  for (const auto& r : w.rows) {
    QRect row(list.x(), y, list.width(), lh);
    // Height of separators, connectors and the strike line, lowered by half the internal leading
    // to run through the letters and not the blank above them: lh 16 with leading 3 gives y + 9.
    const int mid = y + (lh + w.internal_leading) / 2;
    g.setPen(ink);
    // Styles from 4 up are separators whose text is not drawn: 4 is one line, 5 a double line, the
    // others dashes every four pixels. y has to advance before the continue.
    if (r.style >= 4) {
      int x0 = list.x() + 2, x1 = list.right() - 2;
      if (r.style == 4) g.drawLine(x0, mid, x1, mid);
      else if (r.style == 5) { g.drawLine(x0, mid - 1, x1, mid - 1); g.drawLine(x0, mid + 1, x1, mid + 1); }
      else for (int x = x0; x < x1; x += 4) g.drawLine(x, mid, x + 2, mid);
      y += lh;
      continue;
    }
    QString t = w.font == ui::FontKind::Oem ? QString::fromStdString(cp::oem_to_utf8(r.text, true)) : shown(r.text);
    int tx = list.x() + 2 + r.indent * cw - w.x_offset;
    QColor fg = ink, bg = w.view_family ? QColor(Qt::white) : palette().color(QPalette::Window);
    if (r.selected) std::swap(fg, bg);
    g.fillRect(row, bg);
    if (r.indent >= 2 && r.style >= 1 && r.style <= 3) {
      // Tree connectors: the style's connector in the last two indent columns, and a
      // full-height stroke every two columns to its left for the enclosing directories.
      g.setPen(fg);
      // With indent 4 and cw 8 the stroke stands 20 pixels into the list and the branch reaches
      // 32, two short of the text at 34 when x_offset is 0.
      int cx = list.x() + 2 + (r.indent - 2) * cw + 2;
      int reach = cx + cw + cw / 2;
      // Style 2 takes the stroke through the whole row to meet the row below; styles 1 and 3 stop
      // at the branch, and 3 adds an arrow head.
      if (r.style == 2) g.drawLine(cx, y, cx, y + lh - 1);
      else g.drawLine(cx, y, cx, mid);
      g.drawLine(cx, mid, reach, mid);
      if (r.style == 3) {
        g.drawLine(reach, mid, reach - 3, mid - 3);
        g.drawLine(reach, mid, reach - 3, mid + 3);
      }
      for (int col = r.indent - 4; col >= 0; col -= 2) {
        int x = list.x() + 2 + col * cw + 2;
        g.drawLine(x, y, x, y + lh - 1);
      }
    }
    g.setPen(fg);
    QRect tr(tx, y, list.right() - tx, lh);
    g.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
    if (r.struck) {
      int tw = QFontMetrics(f).horizontalAdvance(t);
      g.drawLine(tx, mid, tx + tw, mid);
    }
    y += lh;
  }
  // The grid and the scroll bars have rectangles of their own, which the list's clip would cut.
  g.setClipping(false);
  if (w.grid) paint_cells(g, *w.grid, QPoint(w.grid_rect.x, w.grid_rect.y), qr(w.grid_rect), font());
  g.setFont(font());
  if (w.vscroll) paint_scroll(g, w.vbar, true, w.v_total, w.v_pos, w.v_page);
  if (w.hscroll) paint_scroll(g, w.hbar, false, w.h_total, w.h_pos, w.h_page);
}

// Fixed and Oem share one font; they differ in how the painting code decodes the text.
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
  // The view is copied but its grid is only pointed to, so the window registers as observer to
  // hear of changes and of the grid's end.
  watch_grid(v.work_window ? v.work.grid : nullptr);
  // Without a work window nothing is watched, and the copied pointer is cleared so that view_ does
  // not keep a grid whose end would go unnoticed.
  if (grid_ != view_.work.grid) view_.work.grid = nullptr;
  update();
}

// Detaches from the grid, which would otherwise keep a pointer to a destroyed window.
MainWindow::~MainWindow() { watch_grid(nullptr); }

void MainWindow::watch_grid(ui::CellGrid* g) {
  if (g == grid_) return;
  // The old grid is released only if it still names this window, so an observer that has since
  // taken over stays in place.
  if (grid_ && grid_->observer() == this) grid_->set_observer(nullptr);
  grid_ = g;
  if (grid_) grid_->set_observer(this);
}

void MainWindow::cell_changed(int index) {
  if (!grid_ || !view_.work_window) return;
  const ui::Rect& r = grid_->rect(index);
  // The cell's rectangle is relative to the grid area, which is relative to the client area below
  // the menu bar; update() wants widget coordinates, so the offsets add up: 20 + 40 + 12 = 72.
  update(QRect(view_.work.grid_rect.x + r.x, client_top() + view_.work.grid_rect.y + r.y, r.w, r.h));
}

void MainWindow::grid_changed() {
  if (!grid_ || !view_.work_window) return;
  const ui::Rect& r = view_.work.grid_rect;
  update(QRect(r.x, client_top() + r.y, r.w, r.h));
}

void MainWindow::grid_gone() {
  // Both pointers are dropped without a call on the grid; paint_work tests its pointer and then
  // skips the cells.
  grid_ = nullptr;
  view_.work.grid = nullptr;
  update();
}

void MainWindow::paint_frame(QPainter& g, const ui::Rect& r) {
  QRect q = qr(r);
  if (view_.design3d) {
    g.setPen(Qt::white);
    g.drawLine(q.topLeft(), q.topRight());
    g.drawLine(q.topLeft(), q.bottomLeft());
    // The shadow lines come after the white ones and so take the two corners they share.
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
  const bool barred = b.barred || b.grayed;
  // A barred or grayed button shows the barred picture in place of its own. When no image results,
  // because none is named or it cannot be loaded, the text is used.
  const QImage* img = barred ? picture_image("toolbox/barred") : b.picture.empty() ? nullptr
                                                                                     : picture_image(b.picture);
  // Each picture is a whole 31 x 17 button; its drawing stands in the 26 x 12 middle.
  const QRect glyph(2, 2, 26, 12);
  const bool whole = img && img->width() >= 31 && img->height() >= 17;
  // The picture includes its own raised border, so it is copied whole only onto a raised button of
  // exactly that size; otherwise just the glyph is taken and the border drawn here.
  if (whole && !b.pressed && q.width() == 31 && q.height() == 17) {
    g.drawImage(q.topLeft(), *img, QRect(0, 0, 31, 17));
  } else {
    // A face built for the size: black border; pressed: shaded top and left, the middle
    // drawn one pixel lower and right; raised: white top and left, shadow bottom and right.
    g.fillRect(q, kFace);
    g.setPen(Qt::black);
    g.drawRect(q.adjusted(0, 0, -1, -1));
    QRect in = q.adjusted(1, 1, -2, -2);
    if (b.pressed) {
      g.setPen(kShadow);
      g.drawLine(in.topLeft(), in.topRight());
      g.drawLine(in.topLeft(), in.bottomLeft());
    } else {
      g.setPen(Qt::white);
      g.drawLine(in.topLeft(), in.topRight());
      g.drawLine(in.topLeft(), in.bottomLeft());
      g.setPen(kShadow);
      g.drawLine(in.bottomLeft(), in.bottomRight());
      g.drawLine(in.topRight(), in.bottomRight());
    }
    QPoint shift = b.pressed ? QPoint(1, 1) : QPoint(0, 0);
    if (img) {
      QRect src = whole ? glyph : img->rect();
      // Centres the glyph: on a 40 x 20 button it starts at (7, 4), or at (8, 5) when pressed.
      QPoint at(q.x() + (q.width() - src.width()) / 2, q.y() + (q.height() - src.height()) / 2);
      g.drawImage(at + shift, *img, src);
    } else if (!b.text.empty()) {
      g.setPen(palette().color(QPalette::ButtonText));
      g.drawText(q.translated(shift), Qt::AlignCenter, shown(b.text));
    }
  }
  // Comes last so that the frame lies over either kind of face.
  if (b.highlighted && !barred) {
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
  g.drawText(hdr.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown(p.header_text));
  QRect list = qr(p.list);
  g.fillRect(list, Qt::white);
  QFont lf = font_for(p.font);
  QFont bold = lf;
  bold.setBold(true);
  int y = list.y();
  for (const auto& l : p.lines) {
    QRect row(list.x(), y, list.width(), p.line_height);
    QString t = p.font == ui::FontKind::Oem ? QString::fromStdString(cp::oem_to_utf8(l.text, true)) : shown(l.text);
    bool inverse = l.selected && p.inverse_selection;
    QColor fg = Qt::black, bg = Qt::white;
    if (inverse) std::swap(fg, bg);
    if (l.cursor) {
      // The cursor bar: a frame around the line (filled while the pane is active).
      if (p.active) {
        // The cursor's colours replace those chosen above; the grey keeps a selected line under
        // the cursor distinct from an unselected one, which is navy.
        bg = inverse ? QColor(0x40, 0x40, 0x40) : QColor(0, 0, 0x80);
        fg = Qt::white;
      }
    }
    g.fillRect(row, bg);
    // Drawn after the row's fill, which would cover it. In an inactive pane the line keeps its
    // ordinary colours inside the frame.
    if (l.cursor && !p.active) {
      g.setPen(Qt::black);
      g.drawRect(row.adjusted(0, 0, -1, -1));
    }
    g.setPen(fg);
    g.setFont(lf);
    g.drawText(row.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
    if (l.selected && !p.inverse_selection) {
      // A selected entry in bold mode: the name with its extension (12 characters) and the
      // size field (9 characters from the 14th) are drawn again in bold over the plain line;
      // attributes and date stay plain.
      const qreal cell = QFontMetricsF(lf).horizontalAdvance(QLatin1Char('M'));
      g.setFont(bold);
      for (const auto& [from, n] : {std::pair{0, 12}, std::pair{13, 9}}) {
        // A line of 13 characters or fewer has no size field to redraw.
        if (from >= t.size()) continue;
        QRectF piece(row.x() + 2 + cell * from, row.y(), cell * n, row.height());
        // Wipes the plain letters first, or they would show around the bold ones.
        g.fillRect(piece, bg);
        g.drawText(piece, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, t.mid(from, n));
      }
    }
    y += p.line_height;
  }
  g.setFont(wf);
  paint_scroll(g, p.scroll, true, p.scroll_total, p.scroll_top, p.scroll_page);
  for (const auto& b : p.buttons) {
    paint_button(g, b);
    // A drive button is followed by its letter, in the gap before the next button.
    const int drive = b.id - 203;
    if (drive < 0 || drive >= 26) continue;
    if (const QImage* letters = picture_image("bmchar")) {
      QRect q = qr(b.rect);
      // Centres the letter in a gap 14 pixels wide, so it starts 3 pixels into the gap.
      g.drawImage(QPoint(q.right() + 1 + (14 - 8) / 2, q.y() + (q.height() - 9) / 2), *letters,
                  QRect(drive * 8, 0, 8, 9));
    }
  }
}

void MainWindow::mouse(ui::MouseKind k, QMouseEvent* e) {
  backend_.wake();
  int b = 0;
  // On release, buttons() no longer holds the button let go, so button() names it; a move reports
  // the buttons still held.
  Qt::MouseButtons bs = k == ui::MouseKind::Up ? Qt::MouseButtons(e->button()) : e->buttons();
  // A press reports just the button that caused it, even while others are down.
  if (k == ui::MouseKind::Down || k == ui::MouseKind::DoubleClick) bs = e->button();
  if (bs & Qt::LeftButton) b |= ui::kButtonLeft;
  if (bs & Qt::RightButton) b |= ui::kButtonRight;
  if (bs & Qt::MiddleButton) b |= ui::kButtonMiddle;
  // The handler counts from the top of the client area: with a client top of 20, a click at y = 50
  // reaches it as 30.
  QPoint pt = e->position().toPoint() - QPoint(0, client_top());
  // Ctrl and Shift with a click choose the mouse call: the keyboard state goes along.
  if (handler_) handler_->on_mouse(k, pt.x(), pt.y(), b, mods_from_qt(e->modifiers()));
}

void MainWindow::mousePressEvent(QMouseEvent* e) { mouse(ui::MouseKind::Down, e); }
void MainWindow::mouseReleaseEvent(QMouseEvent* e) { mouse(ui::MouseKind::Up, e); }
void MainWindow::mouseDoubleClickEvent(QMouseEvent* e) { mouse(ui::MouseKind::DoubleClick, e); }
void MainWindow::mouseMoveEvent(QMouseEvent* e) { mouse(ui::MouseKind::Move, e); }

}  // namespace kv::qtb
