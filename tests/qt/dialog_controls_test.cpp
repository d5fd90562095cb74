// Scroll bars, owner-drawn cell areas and fixed-pitch lists as the Qt backend shows them,
// used with the mouse on the offscreen platform.
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>

#include "platform/cell_grid.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_cell_grid.h"
#include "platform/qt/qt_main_window.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_picture_window.h"
#include "platform/xpm.h"
#include "platform/qt/qt_scroll_bar.h"
#include "platform/script.h"
#include "qt_test_app.h"
#include "panes/listing_dialogs.h"
#include "shell/options.h"
#include "shell/options_dialogs.h"

namespace {

class QtControls : public ::testing::Test {
 protected:
  void SetUp() override {
    qttest::app();
    kv::ui::script().clear();
    backend = std::make_unique<kv::qtb::QtBackend>();
    kv::ui::set_backend(backend.get());
    kv::options_defaults(options);
  }
  void TearDown() override {
    kv::ui::script().clear();
    kv::ui::set_backend(nullptr);
    backend.reset();
  }
  static void mouse(QWidget* w, QEvent::Type t, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(t, QPointF(at), QPointF(w->mapToGlobal(at)), b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
  }
  static void click(QWidget* w, QPoint at) {
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  // The dialog as the backend opens it: the procedure's init, then shown.
  static std::unique_ptr<kv::qtb::QtDialog> shown(const kv::ui::DialogTemplate& tpl, kv::ui::DialogProc& proc) {
    auto d = std::make_unique<kv::qtb::QtDialog>(tpl, proc, nullptr);
    d->set_quiet(true);
    proc.init(d->host());
    d->set_quiet(false);
    d->show();
    QApplication::processEvents();
    return d;
  }
  static QString label(kv::qtb::QtDialog& d, int id) {
    auto* l = qobject_cast<QLabel*>(d.control(id));
    return l ? l->text() : QString();
  }

  std::unique_ptr<kv::qtb::QtBackend> backend;
  kv::Options options;
  bool changed = false;
};

TEST_F(QtControls, TabWidthBarFollowsArrowsTroughAndThumb) {
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("NORMTAB");
  ASSERT_NE(tpl, nullptr);
  kv::optdlg::NormTabProc proc(options, changed);
  auto dlg = shown(*tpl, proc);
  kv::qtb::QtDialog& d = *dlg;
  auto* bar = qobject_cast<kv::qtb::ScrollBar*>(d.control(606));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->orientation(), Qt::Horizontal);
  EXPECT_EQ(bar->minimum(), 2);
  EXPECT_EQ(bar->maximum(), 30);
  EXPECT_EQ(bar->value(), 8);
  EXPECT_EQ(label(d, 607), QString::fromUtf8("8 Caractères"));

  // The arrows: one step each way.
  const QRect right = bar->part(QStyle::SC_ScrollBarAddLine), left = bar->part(QStyle::SC_ScrollBarSubLine);
  ASSERT_TRUE(right.isValid() && left.isValid());
  click(bar, right.center());
  EXPECT_EQ(bar->value(), 9);
  EXPECT_EQ(label(d, 607), QString::fromUtf8("9 Caractères"));
  click(bar, left.center());
  click(bar, left.center());
  EXPECT_EQ(bar->value(), 7);

  // A click in the trough beside the thumb: the next multiple of 10.
  click(bar, bar->part(QStyle::SC_ScrollBarAddPage).center());
  EXPECT_EQ(bar->value(), 10);

  // The thumb dragged to the right end: the text follows while it moves, the bar ends at 30.
  const QRect thumb = bar->part(QStyle::SC_ScrollBarSlider);
  const QRect groove = bar->part(QStyle::SC_ScrollBarGroove);
  const QPoint from = thumb.center();
  mouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  const QPoint mid(from.x() + (groove.right() - from.x()) / 2, from.y());
  mouse(bar, QEvent::MouseMove, mid, Qt::NoButton, Qt::LeftButton);
  const int halfway = bar->value();
  EXPECT_GT(halfway, 10);
  EXPECT_LT(halfway, 30);
  EXPECT_EQ(label(d, 607), QString::number(halfway) + QString::fromUtf8(" Caractères"));
  mouse(bar, QEvent::MouseMove, QPoint(groove.right() + 40, from.y()), Qt::NoButton, Qt::LeftButton);
  mouse(bar, QEvent::MouseButtonRelease, QPoint(groove.right() + 40, from.y()), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(bar->value(), 30);
  EXPECT_EQ(label(d, 607), QString::fromUtf8("30 Caractères"));

  // The keys of a focused bar: Left and Right one step, Home and End to the ends.
  for (auto [key, want] : {std::pair{Qt::Key_Home, 2}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2},
                           {Qt::Key_End, 30}, {Qt::Key_Left, 29}, {Qt::Key_Right, 30}}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
    EXPECT_EQ(bar->value(), want) << key;
  }
  EXPECT_NE(bar->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(options.tab_width, 8);
  d.command(1, kv::ui::kNotifyClicked);
  EXPECT_TRUE(d.ended());
  EXPECT_EQ(options.tab_width, 30);
}

TEST_F(QtControls, SinceDateBarsFollowTheMonth) {
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("DISPMUSDATE");
  ASSERT_NE(tpl, nullptr);
  kv::listdlg::SinceDateProc proc(kv::DateFields{31, 1, 12, 14, 7, 4});
  auto dlg = shown(*tpl, proc);
  kv::qtb::QtDialog& d = *dlg;
  auto* month = qobject_cast<kv::qtb::ScrollBar*>(d.control(413));
  auto* day = qobject_cast<kv::qtb::ScrollBar*>(d.control(416));
  ASSERT_TRUE(month && day);
  EXPECT_NE(label(d, 418).indexOf("31"), -1) << label(d, 418).toStdString();
  EXPECT_EQ(day->maximum(), 31);
  EXPECT_EQ(day->value(), 31);
  // The month's right arrow: February 1992, the day bar shrinks to 29 and its thumb follows.
  click(month, month->part(QStyle::SC_ScrollBarAddLine).center());
  EXPECT_EQ(month->value(), 2);
  EXPECT_EQ(day->maximum(), 29);
  EXPECT_EQ(day->value(), 29);
  // The date line follows (in whatever date order the settings give).
  EXPECT_NE(label(d, 418).indexOf("29"), -1) << label(d, 418).toStdString();
  EXPECT_EQ(label(d, 418).indexOf("31"), -1) << label(d, 418).toStdString();
  d.command(1, kv::ui::kNotifyClicked);
  EXPECT_TRUE(proc.value() == (kv::DateFields{29, 2, 12, 14, 7, 4}));
}

TEST_F(QtControls, ScriptScrollsTheRealBar) {
  ASSERT_TRUE(backend->create_main_window("t", nullptr));
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("dialog NORMTAB\n  scroll 606 page+\n  scroll 606 +1\n"
                                    "  scroll 606 home\n  scroll 606 -1\n  scroll 606 14\n  press 1\n",
                                    why),
            0)
      << why;
  kv::g_options.tab_width = 8;
  kv::cmd_tab_width();
  EXPECT_EQ(kv::g_options.tab_width, 14);
  ASSERT_EQ(kv::ui::script().parse("dialog NORMTAB\n  scroll 606 page+\n  scroll 606 +1\n  press 1\n", why), 0);
  kv::cmd_tab_width();
  EXPECT_EQ(kv::g_options.tab_width, 21);
  backend->destroy_main_window();
}

// Templates made for these tests.
const kv::ui::DialogTemplate& test_template(const char* name) {
  static std::vector<kv::ui::DialogTemplate> all;
  if (all.empty()) {
    kv::ui::parse_dialogs(
        "DIALOG MAP 120 60 \"c\"\nGRID 290 4 4 112 40\nBUTTON 2 4 48 30 10 \"x\"\nEND\n"
        "DIALOG LISTS 120 60 \"c\"\nLIST 500 4 4 50 40 fixed\nLIST 501 60 4 50 40 oem\n"
        "LIST 502 4 46 50 10\nTEXT 503 60 46 50 8 fixed \"A&B\"\nTEXT 504 60 52 50 8 oem \"\"\nEND\n",
        all);
  }
  for (const auto& t : all)
    if (t.name == name) return t;
  static kv::ui::DialogTemplate none;
  return none;
}

// Lays out 8 x 2 cells of 10 x 10 on a pitch of 12 and remembers the clicks.
struct MapProc : kv::ui::DialogProc {
  std::vector<int> clicks;
  void init(kv::ui::DialogHost& h) override {
    kv::ui::CellGrid* g = h.grid(290);
    ASSERT_NE(g, nullptr);
    g->set_uniform(16, 8, kv::ui::Rect{2, 2, 10, 10}, 12, 12);
    g->fill(kv::ui::Cell{' ', kv::ui::CellMark::Char, kv::ui::Colour::Black, kv::ui::Colour::LightGrey, 1});
  }
  void grid_click(kv::ui::DialogHost&, int id, int cell, int buttons) override {
    if (id == 290 && buttons == kv::ui::kButtonLeft) clicks.push_back(cell);
  }
};

TEST_F(QtControls, OneChangedCellRepaintsItsRectangleOnly) {
  MapProc proc;
  auto dlg = shown(test_template("MAP"), proc);
  kv::qtb::QtDialog& d = *dlg;
  auto* w = dynamic_cast<kv::qtb::CellGridWidget*>(d.control(290));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(&w->grid(), d.host().grid(290));
  EXPECT_EQ(w->grid().width(), w->width());
  const int before = w->paints();

  kv::ui::Cell done{' ', kv::ui::CellMark::Diamond, kv::ui::Colour::Black, kv::ui::Colour::Green, 2};
  d.host().grid(290)->set(10, done);  // column 2, row 1
  QApplication::processEvents();
  EXPECT_EQ(w->paints(), before + 1);
  EXPECT_EQ(w->last_paint(), QRegion(QRect(2 + 2 * 12, 2 + 12, 10, 10)));
  // Stored again unchanged: no paint at all.
  d.host().grid(290)->set(10, done);
  QApplication::processEvents();
  EXPECT_EQ(w->paints(), before + 1);

  // The cell is green with its black diamond in the middle; its neighbour stays grey.
  QImage img = w->grab().toImage();
  EXPECT_EQ(QColor(img.pixel(2 + 2 * 12 + 1, 2 + 12 + 1)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(img.pixel(2 + 2 * 12 + 5, 2 + 12 + 4)), QColor(Qt::black));  // the diamond's widest line
  EXPECT_EQ(QColor(img.pixel(2 + 3 * 12 + 1, 2 + 12 + 1)), QColor(0xC0, 0xC0, 0xC0));

  // Clicks name the cell under the pointer, or -1 between cells.
  click(w, QPoint(2 + 5 * 12 + 4, 2 + 4));
  click(w, QPoint(2 + 10 + 1, 5));
  EXPECT_EQ(proc.clicks, (std::vector<int>{5, -1}));
}

TEST_F(QtControls, AWorkWindowCellAreaRepaintsInTheMainWindow) {
  ASSERT_TRUE(backend->create_main_window("t", nullptr));
  kv::qtb::MainWindow* mw = backend->main_window();
  mw->resize(400, 300);
  kv::ui::CellGrid grid;
  grid.set_uniform(4, 4, kv::ui::Rect{0, 0, 8, 8}, 8, 8);
  grid.fill(kv::ui::Cell{' ', kv::ui::CellMark::Char, kv::ui::Colour::Black, kv::ui::Colour::White, 0});
  kv::ui::MainViewDisplay v;
  v.work_window = true;
  v.work.rect = kv::ui::Rect{0, 0, 300, 200};
  v.work.list = kv::ui::Rect{2, 2, 296, 196};
  v.work.grid = &grid;
  v.work.grid_rect = kv::ui::Rect{20, 30, 32, 8};
  backend->show_main_view(v);
  QApplication::processEvents();
  ASSERT_NE(grid.observer(), nullptr);
  // What the window is asked to paint, seen before it paints.
  struct Paints : QObject {
    QRegion last;
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        last = static_cast<QPaintEvent*>(e)->region();
        ++count;
      }
      return false;
    }
  } paints;
  mw->installEventFilter(&paints);
  grid.set(2, kv::ui::Cell{' ', kv::ui::CellMark::Char, kv::ui::Colour::White, kv::ui::Colour::Red, 0});
  QApplication::processEvents();
  mw->removeEventFilter(&paints);
  const int top = mw->client_top();
  EXPECT_EQ(paints.count, 1);
  EXPECT_EQ(paints.last, QRegion(QRect(20 + 16, top + 30, 8, 8)));
  QImage img = mw->grab().toImage();
  EXPECT_EQ(QColor(img.pixel(20 + 16 + 3, top + 30 + 3)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(img.pixel(20 + 24 + 3, top + 30 + 0)), QColor(Qt::white));
  // Without the work window the model is let go.
  backend->show_main_view(kv::ui::MainViewDisplay{});
  EXPECT_EQ(grid.observer(), nullptr);
  backend->destroy_main_window();
}

TEST_F(QtControls, FixedPitchListsUseTheNamedFontsAndOemBytes) {
  kv::ui::DialogProc proc;
  kv::qtb::QtDialog d(test_template("LISTS"), proc, nullptr);
  auto* fixed = qobject_cast<QListWidget*>(d.control(500));
  auto* oem = qobject_cast<QListWidget*>(d.control(501));
  auto* plain = qobject_cast<QListWidget*>(d.control(502));
  ASSERT_TRUE(fixed && oem && plain);
  EXPECT_EQ(fixed->font().family(), "DejaVu Sans Mono");
  EXPECT_EQ(oem->font().family(), "DejaVu Sans Mono");
  EXPECT_NE(plain->font().family(), "DejaVu Sans Mono");
  EXPECT_TRUE(QFontInfo(fixed->font()).fixedPitch());
  // The OEM list takes code page 437 bytes: box-drawing characters, accents of 437.
  const std::string line = "\xC3\xC4\xC4" "CAF\x90";  // tee, two lines, CAFÉ in 437
  d.host().list_add(501, line);
  d.host().list_add(500, "CAF\xC9");  // ANSI É
  EXPECT_EQ(oem->item(0)->text(), QString::fromUtf8("├──CAFÉ"));
  EXPECT_EQ(fixed->item(0)->text(), QString::fromUtf8("CAFÉ"));
  EXPECT_EQ(d.host().list_item(501, 0), line);
  EXPECT_EQ(d.host().list_item(500, 0), "CAF\xC9");
  // Texts in the fixed fonts show data: '&' stays, OEM bytes come out as 437 has them.
  auto* text = qobject_cast<QLabel*>(d.control(503));
  auto* oem_text = qobject_cast<QLabel*>(d.control(504));
  ASSERT_TRUE(text && oem_text);
  EXPECT_EQ(text->text(), "A&B");
  EXPECT_EQ(text->font().family(), "DejaVu Sans Mono");
  d.host().set_text(504, "\xB3\x82");  // a bar and é in 437
  EXPECT_EQ(oem_text->text(), QString::fromUtf8("│é"));
  EXPECT_EQ(d.host().get_text(504), "\xB3\x82");
}

// The about box's picture window paints the icon centred on white, pixel for pixel as the
// picture resource holds it; a window smaller than the bitmap stays white.
TEST_F(QtControls, PictureWindowPaintsTheIconCentredOnWhite) {
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("ABOUT");
  ASSERT_NE(tpl, nullptr);
  kv::ui::DialogProc proc;
  // Before it is shown the dialog tells what its picture will draw (the transcript's line).
  {
    kv::qtb::QtDialog unshown(*tpl, proc, nullptr);
    EXPECT_EQ(unshown.host().picture_paint(600).bitmap_name, "iconmini");
  }
  auto dlg = shown(*tpl, proc);
  auto* pic = dynamic_cast<kv::qtb::PictureWidget*>(dlg->control(600));
  ASSERT_NE(pic, nullptr);
  const QImage img = pic->grab().toImage();
  const kv::pic::Picture* icon = kv::pic::picture("iconmini");
  ASSERT_NE(icon, nullptr);
  ASSERT_GE(img.width(), icon->w);
  ASSERT_GE(img.height(), icon->h);
  const kv::ui::PicturePaint& p = pic->last_paint();
  ASSERT_NE(p.bitmap, nullptr);
  EXPECT_EQ(p.x, (img.width() - icon->w) / 2);
  EXPECT_EQ(p.y, (img.height() - icon->h) / 2);
  int opaque = 0;
  for (int y = 0; y < icon->h; ++y)
    for (int x = 0; x < icon->w; ++x) {
      const uint32_t want = icon->at(x, y) ? icon->at(x, y) : 0xFFFFFFFFu;  // white shows through
      opaque += icon->at(x, y) != 0;
      ASSERT_EQ(img.pixel(p.x + x, p.y + y), want) << x << "," << y;
    }
  EXPECT_GT(opaque, 200);
  EXPECT_EQ(img.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(img.pixel(img.width() - 1, img.height() - 1), 0xFFFFFFFFu);
  EXPECT_EQ(dlg->host().picture_paint(600).bitmap_name, "iconmini");

  kv::qtb::PictureWidget small("IconMini", nullptr);
  small.resize(icon->w - 1, icon->h + 10);
  const QImage blank = small.grab().toImage();
  EXPECT_EQ(small.last_paint().bitmap, nullptr);
  for (int y = 0; y < blank.height(); ++y)
    for (int x = 0; x < blank.width(); ++x) ASSERT_EQ(blank.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
}

}  // namespace
