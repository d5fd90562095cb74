#include "services/modeless_wait.h"

#include <chrono>
#include <thread>

#include "services/messages.h"

namespace kv {

namespace {
// Turns of the loop without input, with nobody able to give any, before the dialog is
// closed for lack of an answer. Some screens (the tests') press buttons from their pump
// without saying beforehand that they will.
constexpr int kFruitlessTurns = 64;
}  // namespace

void ModelessProc::command(ui::DialogHost& host, int id, int) {
  if (id == 2) {
    closed_ = true;
    host.end(0);
    return;
  }
  if (host.enabled(id)) pressed_ = id;
}

ModelessWait::~ModelessWait() { close(); }

bool ModelessWait::open(const char* name, std::shared_ptr<ModelessProc> proc) {
  close();
  ui::Backend* b = ui::backend();
  const ui::DialogTemplate* tpl = name ? ui::find_dialog(name) : nullptr;
  if (!b || !tpl || !proc) return false;
  proc->pressed_ = 0;
  proc->closed_ = false;
  ui::ModelessId id = b->open_modeless(*tpl, proc, nullptr);
  if (id <= 0 || !b->modeless_host(id)) return false;
  proc_ = std::move(proc);
  tpl_ = tpl;
  id_ = id;
  return true;
}

void ModelessWait::close() {
  if (!id_) return;
  if (ui::Backend* b = ui::backend())
    if (b->modeless_host(id_)) b->close_modeless(id_);
  id_ = 0;
  if (proc_) proc_->closed_ = true;
}

ui::DialogHost* ModelessWait::host() const {
  ui::Backend* b = ui::backend();
  return b && id_ ? b->modeless_host(id_) : nullptr;
}

bool ModelessWait::is_open() const {
  ui::DialogHost* h = host();
  return h && proc_ && !proc_->closed_;
}

bool ModelessWait::awaited(int pressed, std::initializer_list<int> buttons) const {
  if (!pressed) return false;
  if (buttons.size() == 0) return true;
  for (int b : buttons)
    if (b == pressed) return true;
  return false;
}

void ModelessWait::pump_once(ui::Backend& b) {
  if (window_only_) b.pump_window(id_);
  else b.pump();
}

bool ModelessWait::possible(ui::Backend& b) const {
  return window_only_ ? b.input_possible(id_) : b.input_possible();
}

bool ModelessWait::poll() {
  ui::Backend* b = ui::backend();
  if (!b || !is_open()) return false;
  pump_once(*b);
  return is_open();
}

int ModelessWait::wait(std::initializer_list<int> buttons) {
  ui::Backend* b = ui::backend();
  if (!b || !is_open()) return kClosed;
  proc_->pressed_ = 0;
  int fruitless = 0;
  for (;;) {
    if (cancel_pending()) return kCancelled;
    if (!is_open()) break;
    if (awaited(proc_->pressed_, buttons)) {
      int p = proc_->pressed_;
      proc_->pressed_ = 0;
      return p;
    }
    proc_->pressed_ = 0;  // a button not waited for
    const bool could = possible(*b);
    pump_once(*b);
    if (proc_->pressed_ || !is_open() || cancel_pending()) {
      fruitless = 0;
      continue;
    }
    if (!could && !possible(*b)) {
      if (++fruitless >= kFruitlessTurns) {
        // Nobody at the screen answers: the person closes the box (Esc).
        ui::transcript("UNANSWERED " + tpl_->name + " -> cancel");
        if (ui::DialogHost* h = host()) proc_->command(*h, 2, ui::kNotifyClicked);
        close();
        break;
      }
      continue;
    }
    fruitless = 0;
    // Nothing came: wait a little instead of spinning.
    if (!b->input_pending()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return kClosed;
}

}  // namespace kv
