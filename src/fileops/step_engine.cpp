#include "fileops/step_engine.h"

#include <array>
#include <chrono>
#include <string>

#include "fileops/step_codes.h"
#include "platform/ui.h"
#include "services/fs.h"

namespace kv {

StepState g_step;

namespace {
bool g_running = false;
StepEndFn g_end_hook = nullptr;

// What the drives checked holds while a command goes on from step to step without waiting
// for input, for a short while at most: a host change made meanwhile is seen within that
// while, and a long command does not look at the same directories again for every file.
constexpr auto kScopeLength = std::chrono::seconds(2);
bool g_scope_open = false;
std::chrono::steady_clock::time_point g_scope_since;

void open_scope() {
  if (g_scope_open) return;
  fs_step_scope(true);
  g_scope_open = true;
  g_scope_since = std::chrono::steady_clock::now();
}

void close_scope() {
  if (!g_scope_open) return;
  fs_step_scope(false);
  g_scope_open = false;
}

// Step codes are 16-bit; a flat table keeps dispatch to one load.
std::array<StepFn, 65536>& table() {
  static std::array<StepFn, 65536> t{};
  return t;
}
}  // namespace

bool register_step(uint16_t code, StepFn fn) {
  // A refusal is a fault of the program: the transcript says so, where a test sees it.
  if (!fn || !step_code_declared(code)) {
    ui::transcript("STEP " + std::to_string(code) + " refused: " + (fn ? "not declared" : "no function"));
    return false;
  }
  StepFn& slot = table()[code];
  if (slot && slot != fn) {
    ui::transcript("STEP " + std::to_string(code) + " refused: taken by another function");
    return false;
  }
  slot = fn;
  return true;
}

bool step_running() { return g_running; }
void set_step_end_hook(StepEndFn fn) { g_end_hook = fn; }

bool run_pending_step() {
  if (!g_step.pending) {
    if (!g_running) close_scope();
    if (g_end_hook) g_end_hook(false);
    return false;
  }
  g_step.keep_stepping = false;
  g_step.error = false;
  g_step.idle_wait = false;
  StepFn fn = table()[g_step.code];
  bool was = g_running;
  g_running = true;
  if (!was) open_scope();
  if (fn) fn();
  g_running = was;
  if (!g_step.keep_stepping) g_step.pending = false;
  bool more = g_step.pending && !g_step.idle_wait;
  if (!was && (!more || std::chrono::steady_clock::now() - g_scope_since >= kScopeLength)) close_scope();
  if (g_end_hook) g_end_hook(more);
  return more;
}

void schedule_step(uint16_t code, uint16_t arg1, uint32_t arg2) {
  g_step.code = code;
  g_step.arg1 = arg1;
  g_step.arg2 = arg2;
  g_step.pending = true;
}

void clear_steps() {
  if (!g_running) close_scope();
  g_step.pending = false;
  g_step.keep_stepping = false;
  g_step.idle_wait = false;
}

}  // namespace kv
