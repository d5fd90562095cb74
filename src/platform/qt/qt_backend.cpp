#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_edit_control.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QPixmap>
#include <QThread>

#include "platform/codepage.h"
#include "platform/dialog_state.h"
#include "platform/keys.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_input_hold.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_main_window.h"
#include "platform/qt/qt_progress.h"
#include "platform/qt/qt_scroll_bar.h"
#include "platform/script.h"

namespace kv::qtb {

using ui::ScriptAction;
using ui::transcript;

QtBackend::QtBackend() {
  idle_.setInterval(0);
  connect(&idle_, &QTimer::timeout, this, [this] { idle_turn(); });
  script_timer_.setInterval(10);
  connect(&script_timer_, &QTimer::timeout, this, [this] { script_turn(); });
}

QtBackend::~QtBackend() {
  modeless_.clear();
  for (auto& [id, t] : timers_) delete t;
  delete main_;
}

void QtBackend::beep() {
  ++beeps_;
  QApplication::beep();
  transcript("BEEP");
}

void QtBackend::message_line(const std::string& a) {
  if (main_) main_->set_message(a);
}

namespace {

// A box's text keeps its line breaks; every other control byte shows as a symbol.
QString shown_lines(const std::string& a) {
  QString out;
  size_t start = 0;
  while (true) {
    size_t nl = a.find('\n', start);
    out += shown(a.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    out += '\n';
    start = nl + 1;
  }
  return out;
}

}  // namespace

int QtBackend::message_box(const std::string& caption, const std::string& text, int style) {
  transcript("BOX \"" + cp::ansi_to_utf8(caption) + "\": " + cp::ansi_to_utf8(text));
  // A running script answers it at once; a person gets a real box.
  if (ui::script().active()) return 1;
  QMessageBox box(style == ui::kBoxIconWarning ? QMessageBox::Warning : QMessageBox::Information,
                  shown(caption), shown_lines(text), QMessageBox::Ok, main_);
  ui::NestingGuard nest;
  box.exec();
  wake();
  return 1;
}

void QtBackend::set_wait_cursor(bool on) {
  if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

void QtBackend::set_colours_distinct(bool on) {
  ProgressBar::distinct_colours = on;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* bar = dynamic_cast<ProgressBar*>(w)) bar->update();
}

bool QtBackend::create_main_window(const std::string& title, ui::MainHandler* handler) {
  handler_ = handler;
  main_ = new MainWindow(*this, handler);
  main_->setWindowTitle(qs(title));
  main_->show();
  transcript("TITLE " + cp::ansi_to_utf8(title));
  return true;
}

void QtBackend::destroy_main_window() {
  edit_.reset();
  delete main_;
  main_ = nullptr;
  handler_ = nullptr;
}

void QtBackend::set_title(const std::string& a) {
  if (!main_) return;
  QString t = shown(a);
  if (main_->windowTitle() == t) return;
  main_->setWindowTitle(t);
  transcript("TITLE " + cp::ansi_to_utf8(a));
}

void QtBackend::set_header(int line, const std::string& a) {
  if (main_) main_->set_header(line, a);
}

ui::Metrics QtBackend::metrics() {
  ui::Metrics m;
  auto fill = [](ui::FontMetrics& out, const QFont& f) {
    QFontMetrics fm(f);
    out.avg_width = fm.averageCharWidth();
    out.max_width = fm.maxWidth();
    out.height = fm.height();
    out.descent = fm.descent();
    out.internal_leading = fm.height() - fm.ascent() - fm.descent() > 0 ? fm.height() - fm.ascent() - fm.descent() : 0;
    out.external_leading = fm.leading();
  };
  QFont wf = QApplication::font();
  QFont ff("DejaVu Sans Mono", 9);
  fill(m.window, wf);
  fill(m.fixed, ff);
  fill(m.oem, ff);
  // A monospace font's widest glyph is its cell: entry columns are laid out by it.
  // Its advance is fractional at most sizes: the cell is rounded up so that a line of n
  // characters always fits n cells.
  const int cell = int(std::ceil(QFontMetricsF(ff).horizontalAdvance(QLatin1Char('M'))));
  m.fixed.max_width = m.fixed.avg_width = cell;
  m.oem.max_width = m.oem.avg_width = cell;
  m.scroll_width = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  m.caption_height = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  m.frame_width = m.frame_height = 4;
  m.menu_height = QFontMetrics(wf).height() + 6;
  const QPalette pal = QApplication::palette();
  m.button_face = pal.color(QPalette::Button).rgb() & 0xFFFFFFu;
  m.button_shadow = pal.color(QPalette::Dark).rgb() & 0xFFFFFFu;
  if (QScreen* s = QApplication::primaryScreen()) {
    m.screen_width = s->availableGeometry().width();
    m.screen_height = s->availableGeometry().height();
  }
  return m;
}

int QtBackend::text_width(ui::FontKind font, const std::string& a) {
  QFont f = main_ ? main_->font_for(font) : QApplication::font();
  if (main_ && font == ui::FontKind::Window) f = main_->font();
  return QFontMetrics(f).horizontalAdvance(shown(a));
}

void QtBackend::client_size(int& w, int& h) {
  if (!main_) { w = h = 0; return; }
  w = main_->width();
  h = main_->height() - main_->client_top();
}

void QtBackend::show_main_view(const ui::MainViewDisplay& view) {
  if (main_) main_->set_view(view);
}

void QtBackend::place_main_window(int x, int y, int w, int h, bool maximised) {
  if (!main_) return;
  if (maximised) {
    main_->showMaximized();
    return;
  }
  main_->showNormal();
  main_->setGeometry(x, y, w, h);
}

void QtBackend::set_menu(const ui::MenuBar* bar) {
  if (main_) main_->set_menu(bar);
}

void QtBackend::check_menu_item(int id, bool on) {
  if (main_) main_->check_item(id, on);
}

void QtBackend::enable_menu_item(int id, bool on) {
  if (main_) main_->enable_item(id, on);
}

bool QtBackend::start_timer(int id, int ms) {
  auto*& t = timers_[id];
  if (!t) {
    t = new QTimer();
    connect(t, &QTimer::timeout, this, [this, id] {
      if (id == ui::kTimerWake) wake();
      else if (handler_) handler_->on_timer(id);
    });
  }
  t->start(ms);
  return t->isActive();
}

void QtBackend::stop_timer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
}

void QtBackend::wake() {
  more_work_ = true;
  ++input_events_;
  if (!idle_.isActive() && ui::nesting_level() == 0) idle_.start();
}

void QtBackend::idle_turn() {
  if (ui::nesting_level() > 0 || !handler_) {
    idle_.stop();
    return;
  }
  last_events_ = std::chrono::steady_clock::now();
  more_work_ = ui::idle_batch(*handler_, 5.0);
  if (!more_work_) idle_.stop();
}

void QtBackend::apply_answers(QtDialog* d, bool one_block) {
  auto& sc = ui::script();
  ui::DialogAnswer ans;
  bool taken = false;
  while (!d->ended() && !(one_block && taken) && sc.take_dialog(d->tpl().name, ans)) {
    taken = true;
    for (const auto& a : ans.steps) {
      if (d->ended()) break;
      if (!ui::answer_fits(d->tpl(), a)) continue;
      switch (a.kind) {
        case ScriptAction::Set:
          d->host().set_text(a.id, cp::utf8_to_ansi(a.arg));
          d->command(a.id, ui::kNotifyChanged);
          break;
        case ScriptAction::Check:
          d->host().set_check(a.id, a.value != 0);
          d->command(a.id, ui::kNotifyClicked);
          break;
        case ScriptAction::Select:
          d->host().list_select(a.id, a.value);
          d->command(a.id, ui::kNotifySelChange);
          break;
        case ScriptAction::Scroll: {
          auto* b = qobject_cast<ScrollBar*>(d->control(a.id));
          if (!b) {
            transcript("SCROLL " + std::to_string(a.id) + " refused: not a scroll bar");
            break;
          }
          if (!b->isEnabled()) {
            transcript("SCROLL " + std::to_string(a.id) + " refused: disabled");
            break;
          }
          // Through the bar itself, as the mouse would use it.
          ui::ScrollAction act;
          int thumb = 0;
          ui::scroll_word(a.arg, act, thumb);
          switch (act) {
            case ui::ScrollAction::LineUp: b->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
            case ui::ScrollAction::LineDown: b->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
            case ui::ScrollAction::PageUp: b->triggerAction(QAbstractSlider::SliderPageStepSub); break;
            case ui::ScrollAction::PageDown: b->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
            case ui::ScrollAction::Top: b->triggerAction(QAbstractSlider::SliderToMinimum); break;
            case ui::ScrollAction::Bottom: b->triggerAction(QAbstractSlider::SliderToMaximum); break;
            case ui::ScrollAction::Track:
              thumb = std::clamp(thumb, b->minimum(), b->maximum());
              if (thumb == b->sliderPosition()) d->scroll(a.id, act, thumb);
              else b->setSliderPosition(thumb);
              break;
          }
          break;
        }
        case ScriptAction::Screenshot:
          transcript(std::string("SCREENSHOT ") + a.arg + (screenshot(a.arg) ? "" : " failed"));
          break;
        case ScriptAction::Press:
          if (!d->host().enabled(a.id)) {
            transcript("PRESS " + std::to_string(a.id) + " refused: disabled");
            break;
          }
          d->command(a.id, ui::kNotifyClicked);
          if (!d->ended()) ui::transcript_dialog(d->tpl(), d->host(), "STILL");
          // A modal dialog's END follows its exec(); a modeless one ends here.
          else if (!d->isModal()) {
            ui::transcript_dialog_end(d->host(), a.id, d->result_value());
            end_written_.insert(d);
          }
          break;
        default:
          break;
      }
    }
  }
  if (!d->ended() && d->isModal() && sc.active() && !sc.done()) {
    transcript("UNANSWERED " + d->tpl().name + " -> cancel");
    d->command(2, ui::kNotifyClicked);
    if (!d->ended()) d->finish(0);
  }
}

int QtBackend::run_modal(const ui::DialogTemplate& tpl, ui::DialogProc& proc, void* owner) {
  (void)owner;
  ui::NestingGuard nest;
  QtDialog d(tpl, proc, main_);
  d.set_quiet(true);
  proc.init(d.host());
  d.set_quiet(false);
  ui::transcript_dialog(tpl, d.host());
  if (!d.ended()) {
    if (ui::script().active() && !ui::script().done())
      QTimer::singleShot(0, &d, [this, &d] { apply_answers(&d); });
    d.exec();
  }
  int r = d.ended() ? d.result_value() : 0;
  ui::transcript_dialog_end(d.host(), d.pressed(), r);
  wake();
  return r;
}

ui::ModelessId QtBackend::open_modeless(const ui::DialogTemplate& tpl,
                                        std::shared_ptr<ui::DialogProc> proc, void* owner) {
  (void)owner;
  ui::ModelessId id = next_modeless_++;
  auto d = std::make_unique<QtDialog>(tpl, *proc, main_);
  d->setModal(false);
  d->set_quiet(true);
  proc->init(d->host());
  d->set_quiet(false);
  ui::transcript_dialog(tpl, d->host(), "MODELESS");
  QtDialog* raw = d.get();
  connect(raw, &QDialog::finished, this, [this, id] {
    QTimer::singleShot(0, this, [this, id] {
      auto it = modeless_.find(id);
      if (it == modeless_.end()) return;
      end_written_.erase(it->second.dlg.get());
      modeless_.erase(it);
    });
  });
  raw->show();
  modeless_[id] = Modeless{std::move(d), std::move(proc)};
  // A question asked later (its buttons still disabled) takes its block when it is asked:
  // answer_modeless looks at every script turn.
  if (ui::script().active() && ui::script().next_dialog_name() == tpl.name)
    QTimer::singleShot(0, raw, [this, raw] {
      if (modeless_answerable(raw)) apply_answers(raw, true);
    });
  return id;
}

void QtBackend::close_modeless(ui::ModelessId id) {
  auto it = modeless_.find(id);
  if (it == modeless_.end()) return;
  // A dialog the script's press ended has its END line already.
  if (!end_written_.erase(it->second.dlg.get())) transcript("CLOSE " + it->second.dlg->tpl().name);
  it->second.dlg->set_quiet(true);
  modeless_.erase(it);
}

ui::DialogHost* QtBackend::modeless_host(ui::ModelessId id) {
  auto it = modeless_.find(id);
  return it == modeless_.end() ? nullptr : &it->second.dlg->host();
}

bool QtBackend::modeless_answerable(QtDialog* d) const {
  if (!d || d->ended()) return false;
  auto& sc = ui::script();
  const std::string next = sc.dialog_next() ? sc.next_dialog_name() : std::string();
  int press = sc.dialog_press(d->tpl().name);
  return (next == d->tpl().name || sc.dialog_after_wait(d->tpl().name)) && press && d->host().enabled(press);
}

bool QtBackend::answer_modeless() {
  if (sleeping_) return false;
  for (auto& [id, m] : modeless_) {
    if (modeless_answerable(m.dlg.get())) {
      apply_answers(m.dlg.get(), true);
      return true;
    }
  }
  return false;
}

void QtBackend::script_turn() {
  auto& sc = ui::script();
  if (!main_) return;
  if (ui::nesting_level() > 0) return;
  if (answer_modeless()) return;
  const ScriptAction* a = sc.peek();
  if (!a) {
    if (sc.dialog_next()) {
      // An open modeless dialog whose question is not asked yet keeps its block.
      for (auto& [id, m] : modeless_)
        if (!m.dlg->ended() && m.dlg->tpl().name == sc.next_dialog_name()) return;
      transcript("SCRIPT dialog " + sc.next_dialog_name() + " expected but not open");
      ui::DialogAnswer skip;
      sc.take_dialog(sc.next_dialog_name(), skip);
      ui::check_skipped_answers(skip);
      return;
    }
    if (sc.done() && !more_work_ && !idle_.isActive()) {
      // A used-up script ends the run once the work it started is done, as the headless
      // run does: nobody is left at the screen.
      script_timer_.stop();
      quit(exit_code_);
    }
    return;
  }
  ScriptAction act = *a;
  switch (act.kind) {
    case ScriptAction::Wait:
      if (more_work_ || idle_.isActive()) return;
      sc.pop();
      return;
    case ScriptAction::Sleep:
      sc.pop();
      start_sleep(act.value);
      return;
    case ScriptAction::Until:
      // The work goes on until the line comes; with no work left it never will.
      if (sc.until_met()) {
        sc.pop();
      } else if (!more_work_ && !idle_.isActive()) {
        transcript("SCRIPT until \"" + act.arg + "\": no such line came");
        sc.pop();
      }
      return;
    default:
      break;
  }
  sc.pop();
  switch (act.kind) {
    case ScriptAction::Key:
    case ScriptAction::Menu:
      run_input(act);
      break;
    case ScriptAction::Type:
      for (unsigned char c : cp::utf8_to_ansi(act.arg))
        if (handler_) handler_->on_char(c);
      wake();
      break;
    case ScriptAction::Screenshot:
      transcript(std::string("SCREENSHOT ") + act.arg + (screenshot(act.arg) ? "" : " failed"));
      break;
    case ScriptAction::Show:
      if (handler_) handler_->on_show(act.arg);
      break;
    case ScriptAction::Close:
      transcript("CLOSE main window");
      main_->close();
      break;
    case ScriptAction::Quit:
      quit(0);
      break;
    default:
      break;
  }
}

// A key goes to the main window as a key press of the window system would; a menu command
// to the handler, as a click in the menu bar.
void QtBackend::run_input(const ScriptAction& act) {
  if (act.kind == ScriptAction::Key) {
    int code = 0, mods = 0;
    vk::parse_key(act.arg, code, mods);
    transcript("KEY " + vk::key_name(code, mods));
    QKeyEvent e(QEvent::KeyPress, qt_from_vk(code), qt_from_mods(mods));
    QApplication::sendEvent(main_, &e);
  } else if (act.kind == ScriptAction::Menu) {
    transcript("MENU " + std::to_string(act.id));
    wake();
    if (handler_) handler_->on_command(act.id);
  }
}

void QtBackend::start_sleep(int ms) {
  script_timer_.stop();
  sleeping_ = true;
  QTimer::singleShot(ms, this, [this] {
    sleeping_ = false;
    script_timer_.start();
  });
}

void QtBackend::script_turn_nested() {
  auto& sc = ui::script();
  if (!main_ || sleeping_ || !sc.active()) return;
  if (sc.until_met()) {
    sc.pop();
    return;
  }
  const ScriptAction* a = sc.peek();
  if (!a) return;
  const ScriptAction act = *a;
  if (act.kind == ScriptAction::Sleep) {
    sc.pop();
    start_sleep(act.value);
  } else if (act.kind == ScriptAction::Screenshot) {
    sc.pop();
    transcript(std::string("SCREENSHOT ") + act.arg + (screenshot(act.arg) ? "" : " failed"));
  }
}

int QtBackend::run_loop() {
  if (!main_) return exit_code_;
  wake();
  if (ui::script().active()) script_timer_.start();
  return QApplication::exec();
}

void QtBackend::quit(int code) {
  exit_code_ = code;
  QApplication::exit(code);
}

void QtBackend::pump() {
  ui::NestingGuard nest;
  QApplication::processEvents(QEventLoop::AllEvents, 5);
  last_events_ = std::chrono::steady_clock::now();
  // The script's input that a person could give while a step works (the script's timer
  // waits for the main loop): the answers for an open modeless dialog the step waits on,
  // else its next key or menu command. A sleep holds both until its time has passed.
  auto& sc = ui::script();
  if (!main_ || !sc.active() || sleeping_) return;
  if (answer_modeless()) return;
  if (sc.until_met()) sc.pop();
  const ScriptAction* a = sc.peek();
  // A sleep starts here too: a step that runs long would otherwise hold it, and the key
  // after it, until the step ends.
  if (a && a->kind == ScriptAction::Sleep) {
    const int ms = a->value;
    sc.pop();
    start_sleep(ms);
    return;
  }
  if (a && (a->kind == ScriptAction::Key || a->kind == ScriptAction::Menu)) {
    const ScriptAction act = *a;
    sc.pop();
    run_input(act);
  }
}

void QtBackend::pump_window(ui::ModelessId id) {
  auto it = modeless_.find(id);
  if (it == modeless_.end() || !it->second.dlg) return;
  QtDialog* d = it->second.dlg.get();
  ui::NestingGuard nest;
  {
    InputHold hold(d);
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  last_events_ = std::chrono::steady_clock::now();
  if (ui::script().active() && !sleeping_ && modeless_.count(id) && modeless_answerable(d))
    apply_answers(d, true);
  else
    script_turn_nested();
}

// A person at the screen may always answer. A script is the only one at the screen while
// it runs: input can come while it sleeps, while a dialog block waits for an open modeless
// dialog or a key or menu command stands next (the pump takes them), and for a work window
// also while a sleep or a picture stands next (its pump takes them); a script used up, or
// one whose next block is for a dialog not open, brings nothing more.
bool QtBackend::input_possible() {
  auto& sc = ui::script();
  if (!sc.active() || sleeping_) return true;
  for (const auto& [id, m] : modeless_)
    if (modeless_answerable(m.dlg.get())) return true;
  // An `until` only once met: while a step waits on a dialog nothing writes lines.
  const ScriptAction* a = sc.peek();
  return (a && (a->kind == ScriptAction::Key || a->kind == ScriptAction::Menu ||
                a->kind == ScriptAction::Sleep)) ||
         sc.until_met();
}

bool QtBackend::input_possible(ui::ModelessId id) {
  auto& sc = ui::script();
  if (!sc.active() || sleeping_) return true;
  auto it = modeless_.find(id);
  if (it != modeless_.end() && modeless_answerable(it->second.dlg.get())) return true;
  const ScriptAction* a = sc.peek();
  return (a && (a->kind == ScriptAction::Sleep || a->kind == ScriptAction::Screenshot)) ||
         sc.until_met();
}

// Qt cannot tell whether the window system holds input without taking it: a step that asks
// is told "maybe" once the events have waited 20 ms, so that the loops that poll between
// buffers (copy, search) let the window breathe and see a cancel at that pace.
bool QtBackend::input_pending() {
  return std::chrono::steady_clock::now() - last_events_ >= std::chrono::milliseconds(20);
}

ui::EditControl* QtBackend::edit_control() {
  if (!main_) return nullptr;
  if (!edit_) {
    MainWindow* w = main_;
    edit_ = std::make_unique<QtEditControl>(w, [w] { return w->client_top(); },
                                            [w](int vk, int mods) { return w->command_key(vk, mods); });
  }
  return edit_.get();
}

void QtBackend::minimise_main_window() {
  if (main_) main_->showMinimized();
}

bool QtBackend::screenshot(const std::string& path) {
  if (!main_) return false;
  QApplication::processEvents();
  QPixmap pm = main_->grab();
  // Open dialogs and the other windows of the program (the help window) are drawn over the
  // main window where they stand (centred when off it): the modeless ones first, a modal
  // one above them, as a window manager shows it.
  QPainter g(&pm);
  QList<QWidget*> dialogs;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == main_ || !w->isVisible()) continue;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog) continue;   // no menus, tool tips or pop-ups
    if (w->isModal()) dialogs.push_back(w);
    else dialogs.push_front(w);
  }
  for (QWidget* d : dialogs) {
    QPoint at = d->pos() - main_->pos();
    if (at.x() < 0 || at.y() < 0 || at.x() + d->width() > pm.width() || at.y() + d->height() > pm.height())
      at = QPoint((pm.width() - d->width()) / 2, (pm.height() - d->height()) / 2);
    // The dialog with a caption bar, as a window manager would frame it.
    QFontMetrics fm(d->font());
    int bar = fm.height() + 6;
    if (at.y() < bar) at.setY(bar);
    QRect caption(at.x() - 1, at.y() - bar, d->width() + 2, bar);
    g.fillRect(caption, QColor(0, 0, 0x80));
    g.setPen(Qt::white);
    g.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, d->windowTitle());
    g.drawPixmap(at, d->grab());
    g.setPen(Qt::black);
    g.drawRect(QRect(at.x() - 1, at.y() - bar, d->width() + 1, d->height() + bar));
  }
  g.end();
  return pm.save(QString::fromStdString(path));
}

}  // namespace kv::qtb
