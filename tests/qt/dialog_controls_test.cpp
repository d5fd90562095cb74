// Scroll bars, owner-drawn cell areas and fixed-pitch lists as the Qt backend shows them,
// used with the mouse on the offscreen platform.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_scroll_bar.h"
#include "platform/script.h"
#include "qt_test_app.h"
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
  kv::qtb::QtDialog d(*tpl, proc, nullptr);
  d.set_quiet(true);
  proc.init(d.host());
  d.set_quiet(false);
  d.show();
  QApplication::processEvents();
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
  EXPECT_EQ(options.tab_width, 8);
  d.command(1, kv::ui::kNotifyClicked);
  EXPECT_TRUE(d.ended());
  EXPECT_EQ(options.tab_width, 30);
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

}  // namespace
