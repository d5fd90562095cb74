// Duplicates over a tree of 50,000 files (500 directories of the same 100 names) through the
// whole command, beside fdupes -r on the same tree. Every file has a size of its own (sparse
// files), so fdupes stops after its names-and-sizes phase and reads no contents.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/step_engine.h"
#include "panes/pane_model.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "services/messages.h"
#include "shell/main_handler.h"
#include "shell/startup.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

static double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

int main() {
  char tmpl[] = "/tmp/kv_bench_dupXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  std::string why;
  if (kv::setup::create_default_machine(root, nullptr, why) != 0) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  const std::string tree = root + "/c/TREE";
  // Grows by one with each file across all directories, so no two sizes are equal: the first file
  // of S001 gets 101 bytes, and the last file of the tree 50,000.
  long size = 1;
  for (int d = 0; d < 500; ++d) {
    char dir[64];
    // Fifty S directories go under each D directory: d = 123 gives /D02/S123.
    std::snprintf(dir, sizeof dir, "/D%02d/S%03d", d / 50, d);
    fs::create_directories(tree + dir);
    for (int f = 0; f < 100; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "/F%05d.DAT", f);
      const int fd = open((tree + dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ftruncate(fd, size++) != 0) return 1;
      close(fd);
    }
  }
  // The machine directory and the screen are both set before startup(), which takes no arguments.
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  if (kv::startup() != 0) return 1;
  // Puts the source pane on the same directory that fdupes is given below.
  kv::pane_reload(kv::source_pane(), 'C', "\\TREE", false);
  std::system(("find " + tree + " > /dev/null").c_str());   // warm the directory caches

  double ours = 1e9, theirs = 1e9;
  uint32_t lines = 0;
  for (int r = 0; r < 2; ++r) {
    // The answers must be queued before the command is dispatched, and parsing them stays outside
    // the timing.
    kv::ui::script().parse("dialog EQNAMES\n  check 359 1\n  press 1\n", why);
    auto t0 = clock_type::now();
    kv::dispatch_command(9091);
    // The command leaves its work as pending steps, so the clock may stop only once none is left.
    while (kv::run_pending_step()) {
    }
    ours = std::min(ours, ms_since(t0));
    lines = kv::view_line_count();
    // Cancels and runs the remaining steps after the line count is taken and outside the timing,
    // so that the next round starts with nothing pending.
    kv::set_cancel();
    while (kv::run_pending_step()) {
    }
    auto t1 = clock_type::now();
    std::system(("fdupes -r -q " + tree + " > /dev/null 2>&1").c_str());
    theirs = std::min(theirs, ms_since(t1));
  }
  std::printf("duplicates over 50,000 files in 500 directories (%u view lines; best of 2)\n", lines);
  std::printf("  ours (walk + one pass) %8.1f ms\n", ours);
  std::printf("  fdupes -r              %8.1f ms\n", theirs);
  // The fdupes time divided by ours: 300 ms against 150 ms prints 2.00, so above 1 we are faster.
  std::printf("  ratio                  %8.2f of fdupes\n", theirs / ours);
  // Shutdown comes while the screen is still set; the backend pointer is then cleared before the
  // local screen object goes out of scope.
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  fs::remove_all(root);
  return 0;
}
