// A directory of 15,000 files: read, sorted, the main view described and painted (the Qt
// window, offscreen), against `ls -l` on the same directory; then PageDown through the
// whole list, each press answered and painted.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "panes/pane_model.h"
#include "platform/keys.h"
#include "platform/machine_setup.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_main_window.h"
#include "shell/main_handler.h"
#include "shell/startup.h"

namespace {

using clock_type = std::chrono::steady_clock;
double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

constexpr int kFiles = 15000;

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("kv-bench-listing-" + std::to_string(getpid()));
  fs::create_directories(root / "d" / "BIG");
  std::string why;
  if (kv::setup::create_default_machine(root.string(), nullptr, why) != 0) {
    std::fprintf(stderr, "machine: %s\n", why.c_str());
    return 1;
  }
  {
    std::ofstream(root / "machine.ini") << "[drives]\nC=dir:c\nD=dir:d\n";
    // Names in a shuffled order, sizes of every width.
    std::vector<int> order(kFiles);
    for (int i = 0; i < kFiles; ++i) order[i] = i;
    std::mt19937 rng(7);
    std::shuffle(order.begin(), order.end(), rng);
    for (int i : order) {
      char n[16];
      std::snprintf(n, sizeof n, "F%05d.DAT", i);
      std::ofstream f(root / "d" / "BIG" / n);
      f << std::string(size_t(i % 97), 'x');
    }
  }
  setenv("KV_MACHINE", root.string().c_str(), 1);

  QApplication app(argc, argv);
  kv::qtb::QtBackend backend;
  kv::ui::set_backend(&backend);
  if (kv::startup() != 0) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  kv::qtb::MainWindow* w = backend.main_window();
  w->show();
  QApplication::processEvents();

  // Ours: read, sort, describe and paint, best of three.
  double ours = 1e9;
  for (int run = 0; run < 3; ++run) {
    auto t = clock_type::now();
    kv::pane_reload(kv::source_pane(), 'D', "\\BIG", false);
    w->repaint();
    ours = std::min(ours, ms_since(t));
  }
  const int count = kv::source_pane().count;

  // ls -l on the same directory, best of three.
  double ls = 1e9;
  const std::string cmd = "ls -l '" + (root / "d" / "BIG").string() + "' > /dev/null";
  for (int run = 0; run < 3; ++run) {
    auto t = clock_type::now();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ls failed\n");
    ls = std::min(ls, ms_since(t));
  }

  // PageDown through the whole list, each press painted.
  kv::MainHandler h;
  h.on_key(kv::vk::kHome, 0);
  w->repaint();
  int presses = 0;
  double worst = 0;
  auto t0 = clock_type::now();
  while (kv::source_pane().top < kv::source_pane().max_top || kv::source_pane().cursor_row < 0 || presses == 0) {
    auto t = clock_type::now();
    h.on_key(kv::vk::kNext, 0);
    w->repaint();
    worst = std::max(worst, ms_since(t));
    if (++presses > kFiles) break;
  }
  double total = ms_since(t0);

  std::printf("listing of %d entries: read + sort + view + paint %.1f ms; ls -l %.1f ms; ratio %.2f\n", count,
              ours, ls, ours / ls);
  std::printf("PageDown x %d (%d rows a page): %.3f ms per press, worst %.3f ms\n", presses,
              kv::source_pane().visible_rows, total / presses, worst);
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  fs::remove_all(root);
  return 0;
}
