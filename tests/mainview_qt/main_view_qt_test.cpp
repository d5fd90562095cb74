// The real window on Qt's offscreen platform: keys and clicks go in as Qt events, and what
// is drawn is read back from the window's picture where the layout put the rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "panes/pane_model.h"
#include "panes/pane_view.h"
#include "platform/machine_setup.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_main_window.h"
#include "platform/script.h"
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
