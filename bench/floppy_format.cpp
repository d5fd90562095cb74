// Format of a 1.44 MB floppy image through the format command (DISKFORMAT, the work window,
// every track formatted, track 0 written and verified), ten times, beside mformat -f 1440
// writing a fresh image ten times.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "disk/floppy_commands.h"
#include "platform/dos/fat_drives.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "shell/startup.h"

using clock_type = std::chrono::steady_clock;

// Sets up a machine in a temporary directory with a headless screen, runs the format command with
// scripted dialog answers, then runs mformat through the shell. Each side is timed as one block,
// so the printed times are totals for ten runs, not the best or the mean of one.
static double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

int main() {
  char tmpl[] = "/tmp/kv_bench_formatXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  std::string why;
  // Passed to the machine setup as the function that makes a floppy image at a given path.
  auto formatter = [](const std::string& path, std::string& w) { return kv::dos::fat_format_image(path, 0, "A", w); };
  if (kv::setup::create_default_machine(root, formatter, why) != 0) return 1;
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  if (kv::startup() != 0) return 1;
  constexpr int kRuns = 10;
  auto t0 = clock_type::now();
  for (int i = 0; i < kRuns; ++i) {
    // Each round loads the answers anew, as one script covers one dialog.
    kv::ui::script().clear();
    kv::ui::script().parse("dialog DISKFORMAT\n select 445 0\n check 510 1\n press 1\n", why);
    kv::format_command(9066);
  }
  const double ours = ms_since(t0);
  auto t1 = clock_type::now();
  for (int i = 0; i < kRuns; ++i)
    if (std::system(("mformat -C -f 1440 -i '" + root + "/ref.img' :: >/dev/null 2>&1 && rm -f '" +
                     root + "/ref.img'").c_str()) != 0)
      return 1;
  const double theirs = ms_since(t1);
  // Ours over theirs: above 1 means that our format is slower.
  std::printf("format 1.44 MB x%d: ours %.1f ms, mformat %.1f ms, ratio %.2f\n", kRuns, ours, theirs,
              ours / theirs);
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  std::system(("rm -rf '" + root + "'").c_str());
  return 0;
}
