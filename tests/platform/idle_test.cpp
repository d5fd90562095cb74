#include <gtest/gtest.h>

#include <chrono>

#include "fileops/step_engine.h"
#include "platform/ui.h"

namespace {

struct CountingHandler : kv::ui::MainHandler {
  int left = 0;
  int ran = 0;
  bool on_key(int, int) override { return false; }
  void on_char(unsigned char) override {}
  void on_command(int) override {}
  bool on_close() override { return true; }
  void on_timer(int) override {}
  bool on_idle() override {
    if (left <= 0) return false;
    --left;
    ++ran;
    return left > 0;
  }
};

int g_steps = 0;
void step_a() {
  ++g_steps;
  if (g_steps < 3) {
    kv::schedule_step(4001);
    kv::g_step.keep_stepping = true;
  }
}

}  // namespace

TEST(IdleBatch, RunsManyStepsPerTurnButStopsAtTheBudget) {
  CountingHandler h;
  h.left = 1000;
  EXPECT_FALSE(kv::ui::idle_batch(h, 1000.0));
  EXPECT_EQ(h.ran, 1000);  // back to back, not one per timer tick

  h.left = 1 << 30;
  h.ran = 0;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(kv::ui::idle_batch(h, 2.0));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, 50.0);  // input is looked at again well within 50 ms
  EXPECT_GT(h.ran, 0);
}

TEST(IdleBatch, NoStepRunsWhileADialogOrPumpIsNested) {
  CountingHandler h;
  h.left = 5;
  {
    kv::ui::NestingGuard g;
    EXPECT_FALSE(kv::ui::idle_batch(h));
    EXPECT_EQ(h.ran, 0);
  }
  kv::ui::idle_batch(h);
  EXPECT_EQ(h.ran, 5);
}

TEST(StepEngine, StepsChainUntilOneStopsKeepingOn) {
  ASSERT_TRUE(kv::register_step(4001, step_a));
  EXPECT_FALSE(kv::register_step(4001, [] {}));  // a code belongs to one function
  g_steps = 0;
  kv::schedule_step(4001, 7, 70000);
  EXPECT_EQ(kv::g_step.arg1, 7);
  EXPECT_EQ(kv::g_step.arg2, 70000u);
  EXPECT_TRUE(kv::run_pending_step());
  EXPECT_TRUE(kv::run_pending_step());
  EXPECT_FALSE(kv::run_pending_step());
  EXPECT_EQ(g_steps, 3);
  EXPECT_FALSE(kv::run_pending_step());  // nothing pending: nothing runs
  EXPECT_EQ(g_steps, 3);
}
