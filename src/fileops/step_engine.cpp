#include "fileops/step_engine.h"

#include <array>
#include <string>

#include "fileops/step_codes.h"
#include "platform/ui.h"
#include "services/fs.h"

namespace kv {

StepState g_step;

namespace {
bool g_running = false;
StepEndFn g_end_hook = nullptr;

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
    if (g_end_hook) g_end_hook(false);
    return false;
  }
  g_step.keep_stepping = false;
  g_step.error = false;
  g_step.idle_wait = false;
  StepFn fn = table()[g_step.code];
  bool was = g_running;
  g_running = true;
  // What the drives checked during the step holds until its end only.
  if (!was) fs_step_scope(true);
  if (fn) fn();
  if (!was) fs_step_scope(false);
  g_running = was;
  if (!g_step.keep_stepping) g_step.pending = false;
  bool more = g_step.pending && !g_step.idle_wait;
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
  g_step.pending = false;
  g_step.keep_stepping = false;
  g_step.idle_wait = false;
}

}  // namespace kv
