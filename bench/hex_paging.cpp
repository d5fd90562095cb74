// The binary editor on a 10 MB file: the working copy made at the start (against cp), then
// page-down from the first to the last line through the command, as the key sends it: the
// worst and the mean time a page takes (the page's bytes fetched and its cells painted), and
// how often the working copy and the file are opened per page. xxd formatting the whole file
// is the yardstick for the paging as a whole.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "disk/binary_editor.h"
#include "disk/hex_window.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/ui.h"
#include "shell/main_handler.h"
#include "shell/startup.h"
#include "bench_clock.h"

int main() {
  char tmpl[] = "/tmp/kv_bench_hex.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  std::string why;
  if (kv::setup::create_default_machine(root, nullptr, why) != 0) return 1;
  const std::string c = root + "/c";
  ::mkdir((c + "/WORK").c_str(), 0755);
  const size_t size = 10u << 20;
  {
    std::string bytes(size, '\0');
    std::mt19937 rng(7);
    for (char& b : bytes) b = static_cast<char>(rng());
    std::ofstream(c + "/WORK/BIG.BIN", std::ios::binary) << bytes;
  }
  if (kv::startup() != 0) return 1;
  kv::pane_reload(kv::source_pane(), 'C', "\\WORK", false);
  kv::Pane& p = kv::source_pane();
  p.cursor_row = kv::pane_find_entry(p, "BIG", "BIN") - p.top;

  double t = now();
  kv::dispatch_command(9095);
  const double t_open = now() - t;
  if (!kv::binary_editor_state().editing) {
    std::fprintf(stderr, "the editor did not start: %s\n", screen.message().c_str());
    return 1;
  }
  t = now();
  if (std::system(("cp '" + c + "/WORK/BIG.BIN' '" + root + "/copy.bin'").c_str()) != 0) return 1;
  const double t_cp = now() - t;

  kv::HexView& v = kv::hex_window_view();
  const uint64_t opens0 = kv::binary_editor_state().file_opens;
  const kv::ui::CellGrid& g = kv::hex_window_grid();
  const int repaints0 = g.full_repaints();
  double worst = 0, total = 0;
  uint32_t pages = 0;
  while (v.cursor_line + 1 < v.line_count) {
    t = now();
    kv::dispatch_command(9200);
    const double d = now() - t;
    worst = std::max(worst, d);
    total += d;
    ++pages;
  }
  const uint64_t opens = kv::binary_editor_state().file_opens - opens0;
  const int repaints = g.full_repaints() - repaints0;

  t = now();
  if (std::system(("xxd '" + c + "/WORK/BIG.BIN' > /dev/null").c_str()) != 0) return 1;
  const double t_xxd = now() - t;

  std::printf("binary editor, 10 MB: working copy %.1f ms (cp %.1f ms, ratio %.2f)\n", t_open * 1e3, t_cp * 1e3,
              t_open / t_cp);
  std::printf("page-down: %u pages of %d lines, mean %.3f ms, worst %.3f ms (limit 16 ms), %d page repaints\n",
              pages, v.lines_per_page, total / pages * 1e3, worst * 1e3, repaints);
  std::printf("file opens: %llu in all, %.2f per page (the 1024-byte window holds %.1f pages)\n",
              static_cast<unsigned long long>(opens), double(opens) / pages, 1024.0 / (16.0 * v.lines_per_page));
  std::printf("all pages %.1f ms against xxd of the whole file %.1f ms (ratio %.2f)\n", total * 1e3, t_xxd * 1e3,
              total / t_xxd);
  kv::dispatch_command(9006);
  kv::shutdown();
  std::system(("rm -rf '" + root + "'").c_str());
  return worst < 0.016 ? 0 : 2;
}
