#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "fileops/delete_dialogs.h"
#include "panes/listing_options.h"
#include "panes/pane_select.h"
#include "platform/dialog.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_main_window.h"
#include "platform/qt/qt_progress.h"
#include "platform/script.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "qt_test_app.h"
#include "services/modeless_wait.h"
#include "support/oracle.h"

namespace {

using qttest::app;

class QtBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    kv::ui::script().clear();
    backend = std::make_unique<kv::qtb::QtBackend>();
    kv::ui::set_backend(backend.get());
  }
  void TearDown() override {
    kv::ui::script().clear();
    kv::ui::set_backend(nullptr);
    backend.reset();
  }
  std::unique_ptr<kv::qtb::QtBackend> backend;
};

TEST_F(QtBackendTest, ProgressBarRepaintsOnlyWhenTheValueChanges) {
  kv::qtb::ProgressBar bar(nullptr);
  bar.resize(100, 12);
  bar.show();
  QApplication::processEvents();
  int base = bar.paints();
  bar.set_percent(40);
  QApplication::processEvents();
  EXPECT_EQ(bar.paints(), base + 1);
  bar.set_percent(40);
  QApplication::processEvents();
  EXPECT_EQ(bar.paints(), base + 1);
  // The done part is red, the rest blue.
  QImage img = bar.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(20, 6)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(80, 6)), QColor(Qt::blue));

  // Told that the screen's button colours are not distinct, the bar takes the window's
  // text and base colours, and the red and blue again when told they are.
  backend->set_colours_distinct(false);
  img = bar.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(20, 6)), bar.palette().color(QPalette::WindowText));
  EXPECT_EQ(QColor(img.pixel(80, 6)), bar.palette().color(QPalette::Base));
  backend->set_colours_distinct(true);
  img = bar.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(20, 6)), QColor(Qt::red));
}

TEST_F(QtBackendTest, TemplateBecomesWidgetsAndTheProcedureSeesThem) {
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("GETNAME");
  ASSERT_NE(tpl, nullptr);
  kv::ui::DialogProc proc;
  kv::qtb::QtDialog d(*tpl, proc, nullptr);
  EXPECT_EQ(d.windowTitle(), "Kestrelvane");
  auto* edit = qobject_cast<QLineEdit*>(d.control(421));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->maxLength(), 8);
  d.host().set_text(421, "A\xE9");  // ANSI é
  EXPECT_EQ(edit->text(), QString::fromUtf8("Aé"));
  EXPECT_EQ(d.host().get_text(421), "A\xE9");
  d.host().set_text(422, "Texte");
  auto* label = qobject_cast<QLabel*>(d.control(422));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Texte");
}

// A mouse click on the left of a widget, as the window system delivers it.
void click(QWidget* w) {
  QPointF at(8, w->height() / 2.0);  // on the indicator
  QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(w, &up);
  QApplication::processEvents();
}

TEST_F(QtBackendTest, RadioButtonsAreExclusiveAsTheTemplateGroupsThem) {
  // Radios of one group stand apart in these templates (edit fields and combo boxes between
  // them); a click or an arrow key checks one and clears the rest of its group only.
  struct Case {
    const char* dialog;
    std::vector<int> clicks;
    std::vector<int> on, off;
  } cases[] = {
      {"DISPMUS", {511, 512}, {512}, {511}},
      {"DISPMUS", {512, 511, 316}, {511, 316}, {512, 315, 317}},
      {"DISKCHG", {703, 705, 708}, {708}, {703, 705}},
      {"DISKCHG", {708, 705}, {705}, {703, 708}},
  };
  for (const Case& c : cases) {
    const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog(c.dialog);
    ASSERT_NE(tpl, nullptr);
    kv::ui::DialogProc proc;
    kv::qtb::QtDialog d(*tpl, proc, nullptr);
    d.show();
    QApplication::processEvents();
    for (int id : c.clicks) click(d.control(id));
    for (int id : c.on) EXPECT_TRUE(d.host().checked(id)) << c.dialog << " " << id;
    for (int id : c.off) EXPECT_FALSE(d.host().checked(id)) << c.dialog << " " << id;
  }
  // The arrow keys move within the group and check as they go.
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("DISPMUS");
  kv::ui::DialogProc proc;
  kv::qtb::QtDialog d(*tpl, proc, nullptr);
  d.show();
  QApplication::processEvents();
  click(d.control(511));
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(d.control(511), &down);
  QApplication::processEvents();
  EXPECT_TRUE(d.host().checked(512));
  EXPECT_FALSE(d.host().checked(511));
  EXPECT_FALSE(d.host().checked(315));
}

// Enter as the user presses it in the open dialog of that name: the key goes to the widget
// that has the dialog's focus.
void press_enter_in(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != name || !w->isVisible()) continue;
    QWidget* to = w->focusWidget() ? w->focusWidget() : w;
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
    return;
  }
}

TEST_F(QtBackendTest, EnterAtTheDeleteQuestionDeletesAndAfterwardsCancels) {
  ASSERT_TRUE(backend->create_main_window("t", nullptr));
  kv::DeleteConfirm confirm;
  ASSERT_TRUE(confirm.open());
  for (const char* path : {"C:\\NOTES.TXT", "C:\\LIRE.TXT"}) {
    QTimer::singleShot(10, [] { press_enter_in("DELETE4"); });
    EXPECT_EQ(confirm.ask(path), kv::DeleteConfirm::kDelete) << path;
  }
  // Between questions "Annuler" is the default again: Enter closes the dialog.
  press_enter_in("DELETE4");
  QApplication::processEvents();
  EXPECT_FALSE(confirm.is_open());
  backend->destroy_main_window();
}

TEST_F(QtBackendTest, ScriptAnswersARealModalDialog) {
  ASSERT_TRUE(backend->create_main_window("t", nullptr));
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("dialog GETNAME\n set 421 readme\n set 420 txt\n press 1\n", why), 0);
  char name[9] = "", ext[4] = "";
  EXPECT_EQ(kv::ask_name("Nom ?", name, ext), 1);
  EXPECT_STREQ(name, "README");
  EXPECT_STREQ(ext, "TXT");
  backend->destroy_main_window();
}

TEST_F(QtBackendTest, AnInvalidNameIsClearedWithABeep) {
  ASSERT_TRUE(backend->create_main_window("t", nullptr));
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("dialog GETNAME\n set 421 A:B\n press 1\n"
                                   "dialog GETNAME\n set 421 AB\n press 1\n", why), 0);
  char name[9] = "", ext[4] = "";
  EXPECT_EQ(kv::ask_name("Nom ?", name, ext), 1);
  EXPECT_STREQ(name, "AB");
  EXPECT_EQ(backend->beeps(), 1);
  backend->destroy_main_window();
}

TEST_F(QtBackendTest, ADropDownListIsFilledWithoutChoosingAnItem) {
  // PATTERN's "Gr&oupe" does nothing until a group is chosen in its drop-down list.
  kv::GroupFilter groups;
  groups.count = 2;
  groups.name_text = [](int i) { return std::string("Groupe ") + char('1' + i); };
  groups.matches = [](const char*, const char*, int) { return 0; };
  kv::GroupFilter before = kv::group_filter();
  kv::set_group_filter(groups);
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("PATTERN");
  ASSERT_NE(tpl, nullptr);
  kv::PatternProc proc;
  kv::qtb::QtDialog d(*tpl, proc, nullptr);
  proc.init(d.host());
  EXPECT_EQ(d.host().list_count(kv::kPatGroupList), 2);
  EXPECT_EQ(d.host().list_selection(kv::kPatGroupList), -1);
  d.command(kv::kPatGroupButton, kv::ui::kNotifyClicked);
  EXPECT_FALSE(d.ended());
  d.host().list_select(kv::kPatGroupList, 1);
  d.command(kv::kPatGroupButton, kv::ui::kNotifyClicked);
  EXPECT_TRUE(d.ended());
  EXPECT_EQ(proc.group, 1);
  kv::set_group_filter(before);
}

TEST_F(QtBackendTest, BindingsToControlsATemplateLacksAreErrors) {
  static std::vector<std::string> caught;
  caught.clear();
  auto* before = kv::ui::set_binding_error_hook([](const std::string& t) { caught.push_back(t); });
  ASSERT_TRUE(backend->create_main_window("t", nullptr));
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("dialog GETNAME\n set 423 x\n set 421 ab\n press 1\n", why), 0);
  char name[9] = "", ext[4] = "";
  EXPECT_EQ(kv::ask_name("Nom ?", name, ext), 1);
  EXPECT_STREQ(name, "AB");
  kv::ui::DialogProc plain;
  kv::qtb::QtDialog d(*kv::ui::find_dialog("GETNAME"), plain, nullptr);
  d.host().enable(999, false);
  kv::ui::set_binding_error_hook(before);
  const std::vector<std::string> want = {
      "script line 2: set 423: GETNAME has no control 423",
      "GETNAME: the procedure asks for control 999, which the template lacks"};
  EXPECT_EQ(caught, want);
  backend->destroy_main_window();
}

TEST_F(QtBackendTest, MessageLineIsDrawnInTheWindow) {
  ASSERT_TRUE(backend->create_main_window("t", nullptr));
  kv::show_note(2000);
  auto* w = backend->main_window();
  EXPECT_EQ(w->message(), kv::text_str(2000));
  QImage img = w->grab().toImage();
  // Some dark text pixels stand in the bottom line.
  int dark = 0;
  for (int y = img.height() - 24; y < img.height(); ++y)
    for (int x = 0; x < 300; ++x)
      if (qGray(img.pixel(x, y)) < 80) ++dark;
  EXPECT_GT(dark, 20);
  kv::show_note(0);
  backend->destroy_main_window();
}

// A main window's procedure that counts the keys it gets.
struct KeyCounter : kv::ui::MainHandler {
  int keys = 0;
  bool on_key(int, int) override { ++keys; return true; }
  void on_char(unsigned char) override {}
  void on_command(int) override {}
  bool on_close() override { return true; }
  void on_timer(int) override {}
  bool on_idle() override { return false; }
};

void post_click(QWidget* w) {
  QPointF at(w->width() / 2.0, w->height() / 2.0);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                                                 Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                                                 Qt::NoButton, Qt::NoModifier));
}

TEST_F(QtBackendTest, AWindowPumpTakesThatWindowsInputAndKeepsTheRestWaiting) {
  KeyCounter main;
  ASSERT_TRUE(backend->create_main_window("t", &main));
  kv::ModelessWait w;
  ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
  w.host()->enable(633, true);
  w.pump_this_window_only(true);
  kv::qtb::QtDialog* d = backend->modeless_dialog(w.id());
  ASSERT_NE(d, nullptr);
  QApplication::processEvents();

  // A key for the main window, then a click on "S&upprimer".
  QCoreApplication::postEvent(backend->main_window(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier));
  post_click(d->control(633));
  EXPECT_EQ(w.wait({633}), 633);
  EXPECT_EQ(main.keys, 0);
  // Still waiting through further pumps of the window, then the main loop's pump takes it.
  backend->pump_window(w.id());
  EXPECT_EQ(main.keys, 0);
  backend->pump();
  EXPECT_EQ(main.keys, 1);

  // Without the limit the same wait lets the key through as well.
  w.pump_this_window_only(false);
  QCoreApplication::postEvent(backend->main_window(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier));
  post_click(d->control(633));
  EXPECT_EQ(w.wait({633}), 633);
  EXPECT_EQ(main.keys, 2);
  w.close();
  backend->destroy_main_window();
}

TEST_F(QtBackendTest, ALongStepIsToldInputMayWaitOnceTheEventsHaveWaited) {
  // Right after a pump nothing is said to wait, so a loop that polls between buffers does
  // not pump at every buffer; once the events have waited, the next poll lets them in.
  backend->pump();
  EXPECT_FALSE(backend->input_pending());
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_TRUE(backend->input_pending());
  backend->pump();
  EXPECT_FALSE(backend->input_pending());
}

// A scripted press that ends a modeless question writes its END line (and no CLOSE); a
// question the script has no block left for is closed unanswered instead of waiting for
// ever; without a script a person may still answer.
TEST_F(QtBackendTest, ScriptedModelessQuestionsEndInTheTranscriptAndAUsedUpScriptClosesThem) {
  KeyCounter main;
  ASSERT_TRUE(backend->create_main_window("t", &main));
  kvtest::TempDir dir;
  kv::ui::transcript_open(dir / "t.txt");
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("dialog DELETE4\n press 2\n", why), 0) << why;
  {
    kv::ModelessWait w;
    ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
    EXPECT_EQ(w.wait({633}), kv::ModelessWait::kClosed);
    EXPECT_FALSE(w.is_open());
  }
  EXPECT_TRUE(kv::ui::script().done());
  EXPECT_FALSE(backend->input_possible());
  {
    kv::ModelessWait w;
    ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
    w.host()->enable(633, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.wait({633}), kv::ModelessWait::kClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  kv::ui::transcript_open("");
  const std::string t = kvtest::read_file(dir / "t.txt");
  const size_t end = t.find("END DELETE4 press 2");
  ASSERT_NE(end, std::string::npos) << t;
  const size_t second = t.find("MODELESS DELETE4", end);
  ASSERT_NE(second, std::string::npos) << t;
  EXPECT_EQ(t.substr(end, second - end).find("CLOSE DELETE4"), std::string::npos) << t;
  EXPECT_NE(t.find("UNANSWERED DELETE4 -> cancel", second), std::string::npos) << t;
  EXPECT_NE(t.find("CLOSE DELETE4", second), std::string::npos) << t;

  kv::ui::script().clear();
  EXPECT_TRUE(backend->input_possible());
  backend->destroy_main_window();
}

// An `until` whose line has not come is no input for a step waiting on a modeless dialog
// (nothing writes lines meanwhile): the wait ends as unanswered instead of for ever.
TEST_F(QtBackendTest, AnUnmetUntilDoesNotHoldAModelessWait) {
  KeyCounter main;
  ASSERT_TRUE(backend->create_main_window("t", &main));
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("until THE LINE\n", why), 0) << why;
  {
    kv::ModelessWait w;
    ASSERT_TRUE(w.open("DELETE4", std::make_shared<kv::ModelessProc>()));
    w.host()->enable(633, true);
    ASSERT_FALSE(backend->input_possible());
    ASSERT_FALSE(backend->input_possible(w.id()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.wait({633}), kv::ModelessWait::kClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // Once met it is input: the pump takes it away.
  kv::ui::script().saw("REPORT THE LINE");
  EXPECT_TRUE(backend->input_possible());
  backend->pump();
  EXPECT_TRUE(kv::ui::script().done());
  kv::ui::script().clear();
  backend->destroy_main_window();
}

}  // namespace
