// The worst case of the raw-track text search: a 1.44 MB floppy whose data area is filled
// with one byte, searched for 29 of that byte followed by another one (every position
// matches up to the last byte). The whole command runs as a user would start it (DISKFIRST,
// DISKSEARCH, the work window over all 160 tracks), best of five, beside grep -c -a -F on
// the same image, with and without case folding.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "disk/disk_search.h"
#include "platform/dos/fat_drives.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "shell/startup.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
  return std::chrono::duration<double>(clock_type::now() - t).count();
}

double best_tool(const std::string& cmd, std::string& out) {
  double best = 1e9;
  for (int r = 0; r < 5; ++r) {
    const auto t0 = clock_type::now();
    FILE* p = popen(cmd.c_str(), "r");
    std::string s;
    char b[256];
    while (p && std::fgets(b, sizeof b, p)) s += b;
    const int st = p ? pclose(p) : -1;
    best = std::min(best, seconds_since(t0));
    out = st == -1 ? "failed" : s;
  }
  return best;
}

kv::headless::HeadlessBackend* g_screen = nullptr;

int finds_shown() {
  int n = 0;
  for (const std::string& d : g_screen->dialogs_opened()) n += d == "DISKFOUND";
  return n;
}

double best_ours(bool ignore_case, int& finds) {
  const int before = finds_shown();
  double best = 1e9;
  for (int r = 0; r < 5; ++r) {
    std::string why;
    kv::ui::script().clear();
    kv::ui::script().parse(std::string("dialog DISKFIRST\n select 445 0\n press 1\n"
                                       "dialog DISKSEARCH\n set 544 AAAAAAAAAAAAAAAAAAAAAAAAAAAAAB\n check 545 ") +
                               (ignore_case ? "1" : "0") + "\n press 1\n",
                           why);
    const auto t0 = clock_type::now();
    kv::disk_search_command(9074);
    best = std::min(best, seconds_since(t0));
  }
  finds = finds_shown() - before;
  return best;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/kv_bench_disksearchXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  std::string why;
  auto formatter = [](const std::string& path, std::string& w) { return kv::dos::fat_format_image(path, 0, "A", w); };
  if (kv::setup::create_default_machine(root, formatter, why) != 0) return 1;
  // The data area (sector 33 on) filled with 'A'; boot sector, FATs and root stay.
  const std::string img = root + "/a.img";
  {
    std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
    const std::string fill((2880 - 33) * 512, 'A');
    f.seekp(33 * 512);
    f.write(fill.data(), std::streamsize(fill.size()));
    if (!f) return 1;
  }
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  g_screen = &screen;
  if (kv::startup() != 0) return 1;

  const std::string pattern = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAB";
  std::printf("raw-track search of a 1.44 MB disk filled with 'A' for 29 'A' and a 'B' (best of 5)\n");
  for (bool fold : {true, false}) {
    int finds = 0;
    const double ours = best_ours(fold, finds);
    std::string g;
    const double grep = best_tool(std::string("LC_ALL=C grep -c -a -F ") + (fold ? "-i " : "") + pattern + " '" + img + "'", g);
    while (!g.empty() && g.back() == '\n') g.pop_back();
    std::printf("  %-13s ours %7.1f ms (%s)   grep -c -a -F%s %7.1f ms (count %s)   ratio %.2f   %s\n",
                fold ? "ignore case" : "exact case", ours * 1e3, finds == 0 ? "no find" : "FINDS",
                fold ? " -i" : "   ", grep * 1e3, g.c_str(), ours / grep, ours < 1.0 ? "under 1 s" : "OVER 1 s");
  }
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  std::system(("rm -rf '" + root + "'").c_str());
  return 0;
}
