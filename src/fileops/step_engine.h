// The step engine: a long command runs as a sequence of small steps, one per idle turn of
// the main loop. The codes are declared in fileops/step_codes.h; each command registers the
// codes it uses with their functions.
#pragma once
#include <cstdint>

namespace kv {

using StepFn = void (*)();

struct StepState {
  uint16_t code = 0;         // the next step to run, while pending
  bool pending = false;
  bool keep_stepping = false;  // a step sets it to stay pending after it returns
  uint16_t arg1 = 0;
  uint32_t arg2 = 0;
  bool error = false;          // the entry a step handled failed
  bool walk_aborted = false;
  // Set by a step that stays pending but has nothing to do until input arrives (waiting
  // for Esc): the idle turn then reports no work and the loop sleeps until input.
  bool idle_wait = false;
};

extern StepState g_step;

// Registers the function of a step code; false (and nothing registered) when the code is
// taken by another function, is not declared in step_codes.h, or fn is null. Registering
// the same function again is harmless.
bool register_step(uint16_t code, StepFn fn);
// Runs the pending step, if any; true when a step is still pending afterwards and has work
// to do (a step waiting for input with idle_wait reports false).
bool run_pending_step();
void schedule_step(uint16_t code, uint16_t arg1 = 0, uint32_t arg2 = 0);
// Nothing pending any more (used when a command ends or a work window closes).
void clear_steps();

// True while a step function runs.
bool step_running();
// Called after every run of run_pending_step with its result (`more`: steps go on at once).
using StepEndFn = void (*)(bool more);
void set_step_end_hook(StepEndFn fn);

}  // namespace kv
