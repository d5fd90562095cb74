// The idle loop: no-op steps per second through the real Qt message loop, and how long a
// key press waits while steps keep running. Reference figures: one step per 20 ms timer
// tick (50 a second), and the goal of 20,000 a second with a key answered within 50 ms.
// Then steps as long as one slice of the view's formatting: a key (a page asked for) waits
// at most about one budget of the idle turn and one slice; goal under 16 ms.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <thread>

#include "fileops/step_engine.h"
#include "viewing/view_slice.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_main_window.h"

namespace {

using clock_type = std::chrono::steady_clock;

long g_left = 0;
long g_done = 0;

bool g_slow = false;
void noop_step() {
  ++g_done;
  if (g_slow) {
    const auto until = clock_type::now() + kv::kFormatSlice;
    while (clock_type::now() < until) {
    }
  }
  if (--g_left > 0) {
    kv::schedule_step(4100);
    kv::g_step.keep_stepping = true;
  }
}

std::atomic<long long> g_key_at{0};

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now().time_since_epoch()).count();
}

struct Handler : kv::ui::MainHandler {
  double worst_ms = 0;
  int keys = 0;
  bool on_key(int, int) override {
    double ms = (now_ns() - g_key_at.load()) / 1e6;
    if (ms > worst_ms) worst_ms = ms;
    ++keys;
    return true;
  }
  void on_char(unsigned char) override {}
  void on_command(int) override {}
  bool on_close() override { return true; }
  void on_timer(int) override {}
  bool on_idle() override { return kv::run_pending_step(); }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  kv::qtb::QtBackend backend;
  kv::ui::set_backend(&backend);
  Handler h;
  backend.create_main_window("bench", &h);
  backend.start_timer(kv::ui::kTimerWake, 20);
  kv::register_step(4100, noop_step);

  // Steps without end for two seconds, keys arriving meanwhile.
  auto phase = [&](double length) {
    g_done = 0;
    h.worst_ms = 0;
    h.keys = 0;
    g_left = 1L << 62;
    kv::schedule_step(4100);
    auto t0 = clock_type::now();
    // A key press every 37 ms from another thread, as a keyboard would: it waits in the
    // queue while a batch of steps runs.
    std::atomic<bool> stop{false};
    QWidget* target = backend.main_window();
    std::thread keyboard([&] {
      while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(37));
        g_key_at = now_ns();
        QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
      }
    });
    QTimer done;
    double secs = 0;
    QObject::connect(&done, &QTimer::timeout, [&] {
      secs = std::chrono::duration<double>(clock_type::now() - t0).count();
      if (secs < length) return;
      kv::clear_steps();
      backend.quit(0);
    });
    done.start(1);
    backend.run_loop();
    stop = true;
    keyboard.join();
    return secs;
  };
  double secs = phase(2.0);
  double rate = g_done / secs;
  std::printf("idle loop: %ld no-op steps in %.3f s = %.0f steps/s\n", g_done, secs, rate);
  std::printf("  vs one step per 20 ms tick (50/s): ratio %.0f\n", rate / 50.0);
  std::printf("  vs goal 20,000/s: ratio %.2f\n", rate / 20000.0);
  std::printf("  key presses answered: %d, worst wait %.1f ms (goal < 50 ms)\n", h.keys, h.worst_ms);
  const bool fast_ok = rate >= 20000 && h.worst_ms < 50;
  g_slow = true;
  secs = phase(1.0);
  std::printf("idle loop, steps of %lld ms: %ld steps in %.3f s; key presses answered: %d, worst wait %.1f ms "
              "(goal < 16 ms, ratio %.2f)\n",
              (long long)std::chrono::milliseconds(kv::kFormatSlice).count(), g_done, secs, h.keys, h.worst_ms,
              h.worst_ms / 16.0);
  kv::ui::set_backend(nullptr);
  return (fast_ok && h.worst_ms < 16) ? 0 : 1;
}
