#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fileops/step_engine.h"
#include "platform/dos/lookup_scope.h"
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

namespace {

// What a step does: keep on at once, wait for input, or end; and the lookup scope it ran in.
enum class Then { More, Wait, End };
std::vector<Then> g_plan;
std::vector<uint64_t> g_scopes;
void step_scoped() {
  g_scopes.push_back(kv::dos::lookup_scope());
  Then t = g_plan[g_scopes.size() - 1];
  if (t == Then::End) return;
  kv::schedule_step(4002);
  kv::g_step.keep_stepping = true;
  kv::g_step.idle_wait = t == Then::Wait;
}

}  // namespace

// The drives' checks hold from step to step while a command goes on at once; waiting for
// input or ending closes the scope, so the next step looks at the host again.
TEST(StepEngine, ALookupScopeLastsWhileStepsGoOnWithoutWaiting) {
  ASSERT_TRUE(kv::register_step(4002, step_scoped));
  g_plan = {Then::More, Then::More, Then::Wait, Then::More, Then::End, Then::End};
  g_scopes.clear();
  kv::schedule_step(4002);
  while (kv::run_pending_step() || kv::g_step.pending) {
    EXPECT_EQ(kv::dos::lookup_scope() != 0, g_plan[g_scopes.size() - 1] == Then::More);
    if (g_scopes.size() == 5) break;
  }
  EXPECT_EQ(kv::dos::lookup_scope(), 0u);  // the command ended
  ASSERT_EQ(g_scopes.size(), 5u);
  for (uint64_t s : g_scopes) EXPECT_NE(s, 0u);
  EXPECT_EQ(g_scopes[0], g_scopes[1]);
  EXPECT_EQ(g_scopes[1], g_scopes[2]);
  EXPECT_NE(g_scopes[2], g_scopes[3]);  // after the wait for input
  EXPECT_EQ(g_scopes[3], g_scopes[4]);
  // The next command has a scope of its own.
  g_plan = {Then::End};
  g_scopes.clear();
  kv::schedule_step(4002);
  EXPECT_FALSE(kv::run_pending_step());
  ASSERT_EQ(g_scopes.size(), 1u);
  EXPECT_NE(g_scopes[0], 0u);
  EXPECT_EQ(kv::dos::lookup_scope(), 0u);
}
