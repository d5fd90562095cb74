// The worst cases of the raw-track text search: a 1.44 MB floppy whose data area repeats the
// start of the pattern, which ends in a byte that is nowhere (every position matches up to
// that byte): a one-byte fill, and a two-byte fill that the two anchors of the finder both
// pass. The whole command runs as a user would start it (DISKFIRST,
// DISKSEARCH, the work window over all 160 tracks), best of five, beside grep -c -a -F on
// the same image, with and without case folding.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "disk/disk_search.h"
#include "disk/disk_work.h"
#include "disk/floppy_commands.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"
#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"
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

double best_ours(const std::string& pattern, bool ignore_case, int& finds) {
  finds = 0;
  const int before = finds_shown();
  double best = 1e9;
  for (int r = 0; r < 5; ++r) {
    std::string why;
    kv::ui::script().clear();
    kv::ui::script().parse("dialog DISKFIRST\n select 445 0\n press 1\ndialog DISKSEARCH\n set 544 " + pattern +
                               "\n check 545 " + (ignore_case ? "1" : "0") + "\n press 1\n",
                           why);
    const auto t0 = clock_type::now();
    kv::disk_search_command(9074);
    best = std::min(best, seconds_since(t0));
    if (kv::g_disk_work.track(1, 79) != kv::kTrackDone) finds = -1000;  // not every track read
  }
  finds += finds_shown() - before;
  return best;
}

// The data area (sector 33 on) filled with `unit` over and over; boot sector, FATs and
// root stay. The disk is put into A: again.
bool fill_disk(const std::string& img, const std::string& unit) {
  std::string fill;
  while (fill.size() < (2880 - 33) * 512) fill += unit;
  fill.resize((2880 - 33) * 512);
  std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(33 * 512);
  f.write(fill.data(), std::streamsize(fill.size()));
  f.close();
  if (!f) return false;
  auto* a = static_cast<kv::dos::FatDrive*>(kv::dos::Machine::current()->drive(0));
  std::string why;
  return a && a->floppy()->insert(img, false, why) == 0;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/kv_bench_disksearchXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  std::string why;
  auto formatter = [](const std::string& path, std::string& w) { return kv::dos::fat_format_image(path, 0, "A", w); };
  if (kv::setup::create_default_machine(root, formatter, why) != 0) return 1;
  const std::string img = root + "/a.img";
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  g_screen = &screen;
  if (kv::startup() != 0) return 1;

  struct Case {
    const char* what;
    std::string fill, pattern;
  };
  const Case cases[] = {
      {"fill 'A', 29 'A' and a 'B'", "A", std::string(29, 'A') + "B"},
      // Both bytes of the pattern fill the disk: every other position is tried in full.
      {"fill \"AB\", 14 \"AB\", 'A' and 'C'", "AB", "ABABABABABABABABABABABABABABAC"},
  };
  std::printf("raw-track search of a whole 1.44 MB disk whose data area repeats the pattern's start (best of 5)\n");
  for (const Case& c : cases) {
    if (!fill_disk(img, c.fill)) return 1;
    for (bool fold : {true, false}) {
      int finds = 0;
      const double ours = best_ours(c.pattern, fold, finds);
      std::string g;
      const double grep =
          best_tool(std::string("LC_ALL=C grep -c -a -F ") + (fold ? "-i " : "") + c.pattern + " '" + img + "'", g);
      while (!g.empty() && g.back() == '\n') g.pop_back();
      std::printf("  %-32s %-11s ours %6.1f ms (%s)  grep -c -a -F%s %6.1f ms (count %s)  ratio %5.2f  %s\n", c.what,
                  fold ? "ignore case" : "exact case", ours * 1e3, finds == 0 ? "no find" : finds < 0 ? "TRACKS LEFT" : "FINDS", fold ? " -i" : "   ",
                  grep * 1e3, g.c_str(), ours / grep, ours < 1.0 ? "under 1 s" : "OVER 1 s");
    }
  }
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  std::system(("rm -rf '" + root + "'").c_str());
  return 0;
}
