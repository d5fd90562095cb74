#include "platform/headless/headless_backend.h"
#include "platform/headless/recording_help.h"
#include "platform/headless/recording_printer.h"

#include <cstdio>
#include <thread>

#include "platform/codepage.h"
#include "platform/keys.h"
#include "platform/script.h"

namespace kv::headless {

using ui::ScriptAction;
using ui::transcript;

HeadlessBackend::HeadlessBackend() {
  recording_help().topics.clear();
  ui::set_help_service(&recording_help());
  recording_printer() = RecordingPrinter{};
  ui::set_print_service(&recording_printer());
}
HeadlessBackend::~HeadlessBackend() {
  if (ui::help_service() == &recording_help()) ui::set_help_service(nullptr);
  if (ui::print_service() == &recording_printer()) ui::set_print_service(nullptr);
}

int HeadlessBackend::launch(const ui::LaunchRequest& r, std::string* why) {
  launches_.push_back(r);
  if (ui::transcript_on()) {
    std::string line = "LAUNCH show=" + std::to_string(r.show) + " cwd=" + r.cwd;
    for (const auto& a : r.argv) line += " [" + a + "]";
    ui::transcript(line);
  }
  return real_launch_ ? ui::spawn_program(r, why) : 0;
}

void HeadlessBackend::beep() {
  ++beeps_;
  transcript("BEEP");
}

void HeadlessBackend::message_line(const std::string& ansi) { message_ = ansi; }

int HeadlessBackend::message_box(const std::string& caption, const std::string& text, int style) {
  (void)style;
  boxes_.push_back(text);
  transcript("BOX \"" + cp::ansi_to_utf8(caption) + "\": " + cp::ansi_to_utf8(text));
  return 1;
}

bool HeadlessBackend::create_main_window(const std::string& title, ui::MainHandler* handler) {
  main_ = handler;
  window_ = true;
  set_title(title);
  return true;
}

void HeadlessBackend::destroy_main_window() {
  main_ = nullptr;
  window_ = false;
}

void HeadlessBackend::set_title(const std::string& ansi) {
  if (ansi == title_) return;
  title_ = ansi;
  transcript("TITLE " + cp::ansi_to_utf8(ansi));
}

void HeadlessBackend::set_header(int line, const std::string& ansi) {
  if (header_[line & 1] == ansi) return;
  header_[line & 1] = ansi;
}

void HeadlessBackend::place_main_window(int, int, int w, int h, bool maximised) {
  const ui::Metrics& m = metrics_;
  if (maximised) {
    w = m.screen_width;
    h = m.screen_height;
  }
  // The client area is the window less its frame, caption and menu bar.
  set_client_size(w - 2 * m.frame_width, h - 2 * m.frame_height - m.caption_height - m.menu_height);
}

void HeadlessBackend::set_client_size(int w, int h) {
  client_w_ = w;
  client_h_ = h;
  if (main_) main_->on_size(w, h);
}

bool HeadlessBackend::start_timer(int id, int ms) {
  timers_[id] = Timer{ms, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)};
  return true;
}

void HeadlessBackend::stop_timer(int id) { timers_.erase(id); }

void HeadlessBackend::fire_timers() {
  if (!main_) return;
  auto now = std::chrono::steady_clock::now();
  for (auto& [id, t] : timers_) {
    if (now < t.next) continue;
    t.next = now + std::chrono::milliseconds(t.ms);
    if (id != ui::kTimerWake) main_->on_timer(id);
  }
}

void HeadlessBackend::answer(const ui::DialogTemplate& tpl, ui::DataDialogHost& host,
                             ui::DialogProc& proc, bool one_block) {
  auto& sc = ui::script();
  ui::DialogAnswer ans;
  bool taken = false;
  // A modeless dialog takes one block per turn: the program that waits on it answers each
  // press before the next one comes.
  while (!host.ended() && !(one_block && taken) && sc.take_dialog(tpl.name, ans)) {
    taken = true;
    for (const auto& a : ans.steps) {
      if (host.ended()) break;
      if (!ui::answer_fits(tpl, a)) continue;
      switch (a.kind) {
        case ScriptAction::Set:
          host.set_text(a.id, cp::utf8_to_ansi(a.arg));
          proc.command(host, a.id, ui::kNotifyChanged);
          break;
        case ScriptAction::Check: {
          const ui::ControlTemplate* c = tpl.find(a.id);
          if (c && c->kind == ui::ControlKind::Radio && a.value) host.tick_radio(a.id);
          else host.set_check(a.id, a.value != 0);
          proc.command(host, a.id, ui::kNotifyClicked);
          break;
        }
        case ScriptAction::Select:
          host.list_select(a.id, a.value);
          proc.command(host, a.id, ui::kNotifySelChange);
          break;
        case ScriptAction::Scroll: {
          const ui::ControlTemplate* c = tpl.find(a.id);
          if (!c || (c->kind != ui::ControlKind::HScroll && c->kind != ui::ControlKind::VScroll)) {
            transcript("SCROLL " + std::to_string(a.id) + " refused: not a scroll bar");
            break;
          }
          if (!host.enabled(a.id)) {
            transcript("SCROLL " + std::to_string(a.id) + " refused: disabled");
            break;
          }
          ui::ScrollAction act;
          int thumb = 0;
          ui::scroll_word(a.arg, act, thumb);
          // The thumb cannot be dragged past the ends of the bar.
          int lo = 0, hi = 0;
          host.scroll_range(a.id, lo, hi);
          thumb = thumb < lo ? lo : thumb > hi ? hi : thumb;
          proc.scroll(host, a.id, act, thumb);
          break;
        }
        case ScriptAction::Screenshot:
          transcript("SCREENSHOT " + a.arg + " (no picture in the headless backend)");
          break;
        case ScriptAction::Press:
          if (!host.enabled(a.id)) {
            transcript("PRESS " + std::to_string(a.id) + " refused: disabled");
            break;
          }
          proc.command(host, a.id, ui::kNotifyClicked);
          if (host.ended()) ui::transcript_dialog_end(host, a.id, host.result());
          else ui::transcript_dialog(tpl, host, "STILL");
          break;
        default:
          break;
      }
    }
  }
}

int HeadlessBackend::run_modal(const ui::DialogTemplate& tpl, ui::DialogProc& proc, void* owner) {
  (void)owner;
  ui::NestingGuard nest;
  ui::DataDialogHost host(tpl);
  proc.init(host);
  dialogs_.push_back(tpl.name);
  ui::transcript_dialog(tpl, host);
  if (!host.ended()) {
    wait_out_hold();
    answer(tpl, host, proc);
  }
  if (!host.ended()) {
    // Nobody at the screen answers: the person closes the box (Esc).
    transcript("UNANSWERED " + tpl.name + " -> cancel");
    proc.command(host, 2, ui::kNotifyClicked);
    if (!host.ended()) host.end(0);
    ui::transcript_dialog_end(host, 2, host.result());
  }
  return host.result();
}

ui::ModelessId HeadlessBackend::open_modeless(const ui::DialogTemplate& tpl,
                                              std::shared_ptr<ui::DialogProc> proc, void* owner) {
  (void)owner;
  ui::ModelessId id = next_modeless_++;
  Modeless m{&tpl, std::move(proc), std::make_unique<ui::DataDialogHost>(tpl)};
  m.proc->init(*m.host);
  dialogs_.push_back(tpl.name);
  ui::transcript_dialog(tpl, *m.host, "MODELESS");
  modeless_.emplace(id, std::move(m));
  return id;
}

void HeadlessBackend::close_modeless(ui::ModelessId id) {
  auto it = modeless_.find(id);
  if (it == modeless_.end()) return;
  transcript("CLOSE " + it->second.tpl->name);
  modeless_.erase(it);
}

ui::DialogHost* HeadlessBackend::modeless_host(ui::ModelessId id) {
  auto it = modeless_.find(id);
  return it == modeless_.end() ? nullptr : it->second.host.get();
}

bool HeadlessBackend::press_modeless(const std::string& name, int button) {
  for (auto& [id, m] : modeless_) {
    if (m.tpl->name != name) continue;
    m.proc->command(*m.host, button, ui::kNotifyClicked);
    if (m.host->ended()) {
      ui::transcript_dialog_end(*m.host, button, m.host->result());
      modeless_.erase(id);
    }
    return true;
  }
  return false;
}

void HeadlessBackend::run_action(const ScriptAction& a) {
  switch (a.kind) {
    case ScriptAction::Key: {
      int code = 0, mods = 0;
      vk::parse_key(a.arg, code, mods);
      transcript("KEY " + vk::key_name(code, mods));
      if (main_) main_->on_key(code, mods);
      break;
    }
    case ScriptAction::Type:
      for (unsigned char c : cp::utf8_to_ansi(a.arg))
        if (main_) main_->on_char(c);
      break;
    case ScriptAction::Menu:
      transcript("MENU " + std::to_string(a.id));
      if (main_) main_->on_command(a.id);
      break;
    case ScriptAction::Sleep: {
      // Time passes as it would at the screen: pending work goes on meanwhile, and the
      // next action of the script comes only once the time has passed.
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(a.value);
      hold_until_ = until;
      while (std::chrono::steady_clock::now() < until && !quit_) {
        fire_timers();
        if (main_ && more_work_) more_work_ = ui::idle_batch(*main_);
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      break;
    }
    case ScriptAction::Screenshot:
      transcript("SCREENSHOT " + a.arg + " (no picture in the headless backend)");
      break;
    case ScriptAction::Show:
      if (main_) main_->on_show(a.arg);
      break;
    case ScriptAction::Close:
      transcript("CLOSE main window");
      if (main_ && main_->on_close()) quit(0);
      break;
    case ScriptAction::Quit:
      quit(0);
      break;
    default:
      break;
  }
}

bool HeadlessBackend::turn() {
  fire_timers();
  auto& sc = ui::script();
  if (const ScriptAction* a = sc.peek()) {
    if (a->kind == ScriptAction::Until) {
      // The work goes on until the line comes; with no work left it never will.
      if (sc.until_met()) {
        sc.pop();
      } else if (more_work_ && main_) {
        more_work_ = ui::idle_batch(*main_);
      } else {
        transcript("SCRIPT until \"" + a->arg + "\": no such line came");
        sc.pop();
        more_work_ = true;
      }
      return true;
    }
    if (a->kind == ScriptAction::Wait) {
      if (more_work_ && main_) {
        more_work_ = ui::idle_batch(*main_);
        return true;
      }
      sc.pop();
      more_work_ = true;  // the next action may start work
      return true;
    }
    ScriptAction copy = *a;
    sc.pop();
    run_action(copy);
    more_work_ = true;
    return true;
  }
  if (answer_modeless()) return true;
  if (sc.dialog_next()) {
    // An open modeless dialog whose question is not asked yet keeps its block while work
    // goes on (the step that asks takes it).
    if (main_ && more_work_)
      for (const auto& [id, m] : modeless_)
        if (m.tpl && m.tpl->name == sc.next_dialog_name()) {
          more_work_ = ui::idle_batch(*main_);
          return true;
        }
    // A dialog answer with no dialog open to take it.
    transcript("SCRIPT dialog " + sc.next_dialog_name() + " expected but not open");
    ui::DialogAnswer skip;
    sc.take_dialog(sc.next_dialog_name(), skip);
    ui::check_skipped_answers(skip);
    return true;
  }
  if (main_ && more_work_) {
    more_work_ = ui::idle_batch(*main_);
    return true;
  }
  return false;
}

int HeadlessBackend::run_loop() {
  quit_ = false;
  more_work_ = true;
  while (!quit_) {
    if (!turn()) break;
  }
  return exit_code_;
}

void HeadlessBackend::quit(int code) {
  quit_ = true;
  exit_code_ = code;
}

bool HeadlessBackend::modeless_answerable(const Modeless& m) const {
  if (m.host->ended()) return false;
  // The answers stay queued until this dialog takes them.
  auto& sc = ui::script();
  const std::string next = sc.dialog_next() ? sc.next_dialog_name() : std::string();
  // A modeless dialog answers when the button the script presses can be pressed: its
  // command may enable it only later (a question it asks).
  int press = sc.dialog_press(m.tpl->name);
  return (next == m.tpl->name || sc.dialog_after_wait(m.tpl->name)) && press && m.host->enabled(press);
}

bool HeadlessBackend::answer_modeless() {
  for (auto& [id, m] : modeless_) {
    if (modeless_answerable(m)) {
      answer(*m.tpl, *m.host, *m.proc, true);
      if (m.host->ended()) modeless_.erase(id);
      return true;
    }
  }
  return false;
}

void HeadlessBackend::pump() {
  // Input that arrives while a step works: the next key or menu command of the script,
  // or the answers for an open modeless dialog.
  ui::NestingGuard nest;
  if (held()) return;
  if (answer_modeless()) return;
  auto& sc = ui::script();
  if (sc.until_met()) sc.pop();
  const ScriptAction* a = sc.peek();
  // A sleep starts here too, so a long step does not hold it (and the key after it).
  if (a && a->kind == ScriptAction::Sleep) {
    hold_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(a->value);
    sc.pop();
    return;
  }
  if (a && (a->kind == ScriptAction::Key || a->kind == ScriptAction::Menu)) {
    ScriptAction copy = *a;
    sc.pop();
    run_action(copy);
  }
}

// While a sleep holds the script, input is still to come.
bool HeadlessBackend::input_possible(ui::ModelessId id) {
  if (held()) return true;
  auto it = modeless_.find(id);
  if (it != modeless_.end() && modeless_answerable(it->second)) return true;
  // While a step waits on a dialog nothing writes lines: an `until` is input once met only.
  return ui::script().until_met();
}

// Only the answers for that dialog; the script's keys and menu commands wait. A sleep or
// a picture next in the script goes on meanwhile, as in the window: the sleep holds the
// dialog's answers until its time has passed.
void HeadlessBackend::pump_window(ui::ModelessId id) {
  ui::NestingGuard nest;
  if (held()) return;
  auto it = modeless_.find(id);
  if (it == modeless_.end()) return;
  if (!modeless_answerable(it->second)) {
    auto& sc = ui::script();
    if (sc.until_met()) {
      sc.pop();
      return;
    }
    const ScriptAction* a = sc.peek();
    if (!a || (a->kind != ScriptAction::Sleep && a->kind != ScriptAction::Screenshot)) return;
    const ScriptAction copy = *a;
    sc.pop();
    if (copy.kind == ScriptAction::Sleep)
      hold_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(copy.value);
    else
      run_action(copy);
    return;
  }
  Modeless& m = it->second;
  answer(*m.tpl, *m.host, *m.proc, true);
  if (m.host->ended()) modeless_.erase(it);
}

void HeadlessBackend::wait_out_hold() {
  while (held() && !quit_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

namespace {
ui::MenuItem* find_item(std::vector<ui::MenuItem>& items, int id) {
  for (auto& it : items) {
    if (!it.items.empty()) {
      if (ui::MenuItem* f = find_item(it.items, id)) return f;
    } else if (it.id == id && !it.separator) {
      return &it;
    }
  }
  return nullptr;
}
}  // namespace

void HeadlessBackend::set_menu(const ui::MenuBar* bar) { menu_ = bar ? *bar : ui::MenuBar{}; }

void HeadlessBackend::check_menu_item(int id, bool on) {
  if (ui::MenuItem* it = find_item(menu_.items, id)) it->checked = on;
}

void HeadlessBackend::enable_menu_item(int id, bool on) {
  if (ui::MenuItem* it = find_item(menu_.items, id)) it->grayed = !on;
}

const ui::MenuItem* HeadlessBackend::menu_item(int id) const {
  return find_item(const_cast<std::vector<ui::MenuItem>&>(menu_.items), id);
}

bool HeadlessBackend::input_pending() {
  if (held()) return false;
  const ScriptAction* a = ui::script().peek();
  return a && a->kind != ScriptAction::Wait;
}

// What pump() would take: answers for an open modeless dialog, a key or menu command, a
// sleep, or an `until` whose line has come.
bool HeadlessBackend::input_possible() {
  if (held()) return true;
  for (const auto& [id, m] : modeless_)
    if (modeless_answerable(m)) return true;
  auto& sc = ui::script();
  const ScriptAction* a = sc.peek();
  return (a && (a->kind == ScriptAction::Key || a->kind == ScriptAction::Menu ||
                a->kind == ScriptAction::Sleep)) ||
         sc.until_met();
}

}  // namespace kv::headless
