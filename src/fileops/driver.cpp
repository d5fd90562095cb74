/*
 * Brings a stepped command to its end through three registered steps. The finish step writes the
 * closing lines and schedules the wait; the wait schedules the close once a cancel is taken. A
 * cancelled command writes its own closing lines and enters at the wait, an aborted one goes
 * straight to the close.
 */
#include "fileops/driver.h"

#include <vector>

#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "platform/ui.h"
#include "services/messages.h"

namespace kv {
namespace {

ui::ModelessId g_modeless = 0;

// A local static exists from the first call on, so a hook can be added whatever the order of
// static initialisation.
std::vector<CloseHook>& close_hooks() {
  static std::vector<CloseHook> v;
  return v;
}

void step_finish() {
  report_rule(5);
  report_text(3665);
  schedule_step(kStepWaitClose);
  g_step.keep_stepping = true;
}

void step_wait_close() {
  // The command's modeless dialog goes as soon as the command has finished.
  close_command_modeless();
  if (take_cancel() == 1) {
    schedule_step(kStepClose);
  } else {
    // Nothing to do until the user answers: the loop may sleep until input arrives.
    g_step.idle_wait = true;
  }
  g_step.keep_stepping = true;
}

void step_close() {
  close_command_modeless();
  close_report_window();
  free_walk();
  // The hooks run after the walk is freed and so must not read its records.
  for (CloseHook fn : close_hooks()) fn();
  view_store_free();
}

}  // namespace

void driver_init() {
  // More than one caller may run this; the steps are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  register_step(kStepFinish, step_finish);
  register_step(kStepWaitClose, step_wait_close);
  register_step(kStepClose, step_close);
}

void end_finished() {
  schedule_step(kStepFinish);
  g_step.keep_stepping = true;
}

void end_cancelled() {
  report_rule(5);
  report_text(3741);
  schedule_step(kStepWaitClose);
  g_step.keep_stepping = true;
}

void end_abort() {
  schedule_step(kStepClose);
  g_step.keep_stepping = true;
}

int poll_cancel() {
  ui::Backend* b = ui::backend();
  if (b && b->input_pending()) b->pump();
  return take_cancel();
}

void set_command_modeless(ui::ModelessId id) { g_modeless = id; }
ui::ModelessId command_modeless() { return g_modeless; }

void close_command_modeless() {
  if (g_modeless == 0) return;
  if (ui::Backend* b = ui::backend()) b->close_modeless(g_modeless);
  // Clearing the id turns the second call, from step_close, into a no-op.
  g_modeless = 0;
}

void add_close_hook(CloseHook fn) { close_hooks().push_back(fn); }

}  // namespace kv
