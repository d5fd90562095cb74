// The real window on Qt's offscreen platform: keys and clicks go in as Qt events, and what
// is drawn is read back from the window's picture where the layout put the rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "panes/pane_input.h"
#include "panes/pane_model.h"
#include "panes/pane_view.h"
#include "platform/machine_setup.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_main_window.h"
#include "platform/script.h"
#include "shell/app_state.h"
#include "shell/main_view.h"
#include "shell/startup.h"
#include "support/oracle.h"

namespace {

namespace fs = std::filesystem;

QApplication& app() {
  static int argc = 1;
  static char name[] = "kv_test_mainview_qt";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

class MainViewQt : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    setenv("KV_MACHINE", dir.path().c_str(), 1);
    kv::ui::script().clear();
    std::string why;
    ASSERT_EQ(kv::setup::create_default_machine(dir.path(), nullptr, why), 0) << why;
    kvtest::write_file(dir / "machine.ini", "[drives]\nC=dir:c\nD=dir:d\n");
    fs::create_directories(dir / "d");
    for (int i = 0; i < 30; ++i) kvtest::write_file(dir / ("d/F" + std::to_string(10 + i) + ".TXT"), "x");
    backend = std::make_unique<kv::qtb::QtBackend>();
    kv::ui::set_backend(backend.get());
    ASSERT_EQ(kv::startup(), 0);
    w = backend->main_window();
    w->resize(1000, 600);
    w->show();
    QApplication::processEvents();
    kv::pane_reload(kv::source_pane(), 'D', "\\", false);
    QApplication::processEvents();
  }
  void TearDown() override {
    kv::shutdown();
    kv::ui::set_backend(nullptr);
    backend.reset();
    unsetenv("KV_MACHINE");
  }
  void press(int qt_key) {
    QKeyEvent down(QEvent::KeyPress, qt_key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QApplication::processEvents();
  }
  void click(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, mods);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, mods);
    QApplication::sendEvent(w, &up);
    QApplication::processEvents();
  }
  // The middle of the first characters of row r of pane k, in window coordinates.
  QPointF row_point(int k, int r) {
    const kv::ui::Rect& l = kv::g_pane_windows[k].place.list;
    return QPointF(l.x + 30, l.y + kv::g_pane_windows[k].place.row_height * r + 4 + w->client_top());
  }
  // The colour in the middle of the first character cell of row r of the Source pane.
  QColor row_colour(int r) {
    QImage img = w->grab().toImage();
    const kv::ui::Rect& l = kv::g_pane_windows[0].place.list;
    int y = l.y + r * kv::g_pane_windows[0].place.row_height + 2 + w->client_top();
    return img.pixelColor(l.x + l.w - 3, y);
  }

  kvtest::TempDir dir;
  std::unique_ptr<kv::qtb::QtBackend> backend;
  kv::qtb::MainWindow* w = nullptr;
};

TEST_F(MainViewQt, CursorBarIsDrawnWhereTheKeysPutIt) {
  ASSERT_GT(kv::source_pane().visible_rows, 5);
  EXPECT_EQ(row_colour(0), QColor(Qt::white));
  press(Qt::Key_Home);
  EXPECT_EQ(kv::source_pane().cursor_row, 0);
  EXPECT_NE(row_colour(0), QColor(Qt::white));  // the bar
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  EXPECT_EQ(kv::source_pane().cursor_row, 2);
  EXPECT_EQ(row_colour(0), QColor(Qt::white));
  EXPECT_NE(row_colour(2), QColor(Qt::white));
}

TEST_F(MainViewQt, ClicksSelectAndTheToolboxButtonRunsItsCommand) {
  const kv::ui::Rect& l = kv::g_pane_windows[0].place.list;
  const int top = w->client_top();
  QPointF at(l.x + 30, l.y + kv::g_pane_windows[0].place.row_height * 3 + 4 + top);  // row 3
  QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
  QApplication::processEvents();
  EXPECT_EQ(kv::source_pane().selected, 1);
  EXPECT_TRUE(kv::source_pane().entries[3].flags & kv::kFlagSelected);
  // The toolbox face of 9003 (slot 6) selects everything.
  const kv::MainLayout& L = kv::main_view_layout_now();
  ASSERT_TRUE(L.toolbox_shown);
  kv::ui::Rect b = kv::toolbox_button_rect(L.toolbox, 6);
  QPointF p(b.x + 5, b.y + 5 + top);
  QMouseEvent d2(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &d2);
  QMouseEvent u2(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &u2);
  QApplication::processEvents();
  EXPECT_EQ(kv::source_pane().selected, 30);
}

TEST_F(MainViewQt, ResizingLaysOutAgain) {
  w->resize(1200, 700);
  QApplication::processEvents();
  int rows_big = kv::source_pane().visible_rows;
  int cols_big = kv::source_pane().columns + kv::target_pane().columns;
  w->resize(560, 400);
  QApplication::processEvents();
  EXPECT_LT(kv::source_pane().visible_rows, rows_big);
  EXPECT_LT(kv::source_pane().columns + kv::target_pane().columns, cols_big);
}

}  // namespace

namespace {

std::string g_launched;
void remember_launch(const char* full) { g_launched = full; }

// Ctrl and Shift with a left click are the second and third mouse calls: they reach the
// panes with the keyboard state of the click.
TEST_F(MainViewQt, CtrlClickEntersAndShiftClickLaunches) {
  fs::create_directories(dir / "d/SUBDIR");
  kv::pane_reload(kv::source_pane(), 'D', "\\", false);
  QApplication::processEvents();
  ASSERT_TRUE(kv::entry_is_dir(kv::source_pane().entries[0]));
  // Shift + click on a file: handed to the launcher, nothing selected.
  kv::set_file_launcher(remember_launch);
  g_launched.clear();
  click(row_point(0, 2), Qt::LeftButton, Qt::ShiftModifier);
  kv::set_file_launcher(nullptr);
  EXPECT_EQ(g_launched, "D:\\F11.TXT");
  EXPECT_EQ(kv::source_pane().selected, 0);
  // Ctrl + click on the directory: the pane enters it.
  click(row_point(0, 0), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_STREQ(kv::source_pane().path, "\\SUBDIR");
  EXPECT_EQ(kv::source_pane().selected, 0);
}

std::string combo_name(const kv::MainLayout& L) {
  return std::to_string(kv::kColumnCombos[L.combo][0]) + "," + std::to_string(kv::kColumnCombos[L.combo][1]) +
         (L.toolbox_shown ? "+tb" : "");
}

bool overlap(const kv::ui::Rect& a, const kv::ui::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The real window narrowed pixel by pixel: the Target pane's date and time go first, then
// its attributes, then the Source pane's columns, and last the toolbox. At every width
// where a choice fits, the parts lie side by side inside the window and the widest entry
// line fits its list in the font it is drawn in. KV_TEST_GRAB_DIR keeps one picture a choice.
TEST_F(MainViewQt, NarrowingTheWindowDropsColumnsInOrder) {
  const char* grab_dir = std::getenv("KV_TEST_GRAB_DIR");
  QFont fixed("DejaVu Sans Mono", 9);
  QFontMetrics fm(fixed);
  for (bool design3d : {true, false}) {
    SCOPED_TRACE(design3d ? "3D" : "flat");
    kv::g_app.design3d = design3d;
    std::vector<std::string> seen;
    for (int width = 1300; width >= 360; width -= 3) {
      w->resize(width, 520);
      QApplication::processEvents();
      const kv::MainLayout& L = kv::main_view_layout_now();
      const std::string c = combo_name(L);
      SCOPED_TRACE(std::to_string(width) + " " + c);
      const bool fits = L.toolbox_shown || kv::combination_fits(kv::main_view_layout_input(), 0, 0, false);
      if (fits) {
        const kv::ui::Rect& s = L.panes[0].frame;
        const kv::ui::Rect& t = L.panes[1].frame;
        EXPECT_GE(s.x, 0);
        EXPECT_LE(t.x + t.w, width);
        EXPECT_FALSE(overlap(s, t));
        if (L.toolbox_shown) {
          EXPECT_FALSE(overlap(L.toolbox, s));
        }
        for (int k = 0; k < 2; ++k) {
          const kv::PaneLayout& p = L.panes[k];
          EXPECT_LE(2 + fm.horizontalAdvance(QString(p.line_width, QChar('W'))), p.list.w);
          EXPECT_LE(p.scroll.x + p.scroll.w, p.frame.x + p.frame.w);
        }
      }
      if (seen.empty() || seen.back() != c) {
        seen.push_back(c);
        if (grab_dir) {
          std::string name = c;
          for (char& ch : name) {
            if (ch == ',' || ch == '+') ch = '_';
          }
          w->grab().save(QString::fromStdString(std::string(grab_dir) + "/narrow_" + (design3d ? "" : "flat_") +
                                                name + ".png"));
        }
      }
    }
    const std::vector<std::string> want = {"3,3+tb", "3,1+tb", "3,0+tb", "1,1+tb", "1,0+tb", "0,0+tb", "0,0"};
    EXPECT_EQ(seen, want);
  }
  kv::g_app.design3d = true;
}

}  // namespace

namespace {

// A click on a component of the header path, found where the window's font draws it, goes
// to that directory level, measured in the window's own font (narrow and wide letters).
TEST_F(MainViewQt, HeaderClickHitsTheComponentWhereItIsDrawn) {
  fs::create_directories(dir / "d/WWWWWWWW/IIIIIIII/MMMMMMMM/LLLLLLLL/XX");
  kv::pane_reload(kv::source_pane(), 'D', "\\WWWWWWWW\\IIIIIIII\\MMMMMMMM\\LLLLLLLL\\XX", false);
  QApplication::processEvents();
  const std::string header = kv::pane_header_text(0);
  const QString text = QString::fromStdString(header);
  QFontMetrics fm(w->font());
  const int x0 = kv::main_view_layout_now().header_x;
  for (const char* part : {"llllllll", "mmmmmmmm", "iiiiiiii"}) {
    SCOPED_TRACE(part);
    int at = text.indexOf(QString(part));
    ASSERT_GE(at, 0) << header;
    // The middle of the component's fourth letter.
    int x = x0 + fm.horizontalAdvance(text.left(at + 3)) + fm.horizontalAdvance(text.mid(at + 3, 1)) / 2;
    QPointF p(x, 2 + fm.height() / 2 + w->client_top());
    click(p, Qt::LeftButton);
    std::string want = header.substr(header.find('\\'), at + 8 - header.find('\\'));
    for (char& c : want) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(std::string(kv::source_pane().path), want);
    kv::pane_reload(kv::source_pane(), 'D', "\\WWWWWWWW\\IIIIIIII\\MMMMMMMM\\LLLLLLLL\\XX", false);
    QApplication::processEvents();
  }
}

}  // namespace

namespace {

// In bold mode a selected entry shows its name and size in bold; its attributes are drawn
// as on any other row.
TEST_F(MainViewQt, BoldSelectionMarksNameAndSizeOnly) {
  press(Qt::Key_Home);
  press(Qt::Key_Space);  // F10 selected, the cursor on the next row
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  ASSERT_TRUE(kv::source_pane().entries[0].flags & kv::kFlagSelected);
  ASSERT_EQ(kv::source_pane().cursor_row, 3);
  QImage img = w->grab().toImage();
  const kv::PanePlace& pl = kv::g_pane_windows[0].place;
  const qreal cell = QFontMetricsF(QFont("DejaVu Sans Mono", 9)).horizontalAdvance(QLatin1Char('M'));
  // The pixels of characters [from, from + n) of row r.
  auto piece = [&](int r, int from, int n) {
    int x = pl.list.x + 2 + int(cell * from);
    return img.copy(x, pl.list.y + r * pl.row_height + w->client_top(), int(cell * n), pl.row_height);
  };
  EXPECT_NE(piece(0, 13, 9), piece(2, 13, 9));  // the size "1" in bold against plain
  EXPECT_EQ(piece(0, 23, 4), piece(2, 23, 4));  // "A..." alike
}

}  // namespace

namespace {

// A path longer than the window stops at the frame of the header lines, and the counts line
// at its pane: nothing is drawn on the frames or beyond.
TEST_F(MainViewQt, LongPathsStopAtTheHeaderFrame) {
  std::string rel = "d";
  std::string dos;
  for (int i = 0; i < 11; ++i) {
    rel += "/DIRECTRY";
    dos += "\\DIRECTRY";
  }
  fs::create_directories(dir / rel);
  w->resize(560, 400);
  QApplication::processEvents();
  kv::pane_reload(kv::source_pane(), 'D', dos.c_str(), false);
  QApplication::processEvents();
  ASSERT_GT(kv::pane_header_text(0).size(), 100u);
  QImage img = w->grab().toImage();
  const int top = w->client_top();
  const int lh = QFontMetrics(w->font()).height();
  const QColor face(0xC0, 0xC0, 0xC0);
  int inked = 0;
  for (int y = 2; y < 2 + lh; ++y) {
    for (int x = w->width() - 7; x < w->width() - 3; ++x) {
      if (img.pixelColor(x, y + top) != face) ++inked;
    }
  }
  EXPECT_EQ(inked, 0);
  // The text itself is drawn up to there.
  int text = 0;
  for (int y = 2; y < 2 + lh; ++y) {
    for (int x = w->width() - 60; x < w->width() - 8; ++x) {
      if (img.pixelColor(x, y + top) != face) ++text;
    }
  }
  EXPECT_GT(text, 0);
}

}  // namespace

namespace {

// A drive button is followed by its letter in the gap before the next button.
TEST_F(MainViewQt, DriveButtonsAreFollowedByTheirLetter) {
  QImage img = w->grab().toImage();
  const int top = w->client_top();
  int drives = 0;
  for (const auto& b : kv::g_pane_windows[0].buttons) {
    if (b.id < kv::kPaneDriveButton0 || b.id >= kv::kPaneDriveButton0 + 26) continue;
    ++drives;
    int ink = 0;
    for (int y = b.rect.y; y < b.rect.y + b.rect.h; ++y) {
      for (int x = b.rect.x + b.rect.w + 1; x < b.rect.x + b.rect.w + 13; ++x) {
        if (img.pixelColor(x, y + top) == QColor(Qt::black)) ++ink;
      }
    }
    EXPECT_GT(ink, 8) << b.id;
  }
  EXPECT_EQ(drives, 2);
}

}  // namespace
