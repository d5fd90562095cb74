// Reading, filtering and sorting a host directory of 15,000 entries into a pane and making
// every entry line, against `ls -l` on the same directory.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "panes/pane_model.h"
#include "platform/dos/machine.h"
#include "services/fs.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/kv_bench_listing_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  const int kEntries = 15000;
  // The fixed seed gives the same names, kinds and sizes on each run, so figures can be compared.
  std::mt19937 rng(7);
  const char* exts[] = {"DAT", "TXT", "EXE", "C", ""};
  for (int i = 0; i < kEntries; ++i) {
    char name[16];
    const char* ext = exts[rng() % 5];
    // One entry in fifty is a directory: i = 0, 50, up to 14950, 300 in all. The first letter, D
    // or F, later decides between create_directory and writing a file.
    if (i % 50 == 0)
      std::snprintf(name, sizeof name, "D%07u", unsigned(rng() % 10000000));
    else
      std::snprintf(name, sizeof name, "F%07u%s%s", unsigned(rng() % 10000000), *ext ? "." : "", ext);
    std::string p = dir + "/" + name;
    if (std::filesystem::exists(p)) {
      // A random number can repeat; stepping i back makes the loop try the same i again, so the
      // count stays at 15,000 and the share of directories holds.
      --i;
      continue;
    }
    if (name[0] == 'D') {
      std::filesystem::create_directory(p);
    } else {
      std::ofstream(p) << std::string(rng() % 200, 'x');
    }
  }

  kv::dos::Machine m;
  kv::dos::DriveSpec c;
  c.letter = 'C';
  c.kind = "dir";
  c.target = dir;
  std::string why;
  if (m.mount(c, why) != 0) {
    std::fprintf(stderr, "mount: %s\n", why.c_str());
    return 1;
  }
  // pane_reload is given just a drive letter, so the machine must be current before the first
  // read.
  kv::dos::Machine::set_current(&m);

  const int kRounds = 5;
  kv::Pane& p = kv::source_pane();
  size_t chars = 0;
  int listed = 0;
  // The first read hands out the drive's names; the rounds measure reading again.
  kv::pane_reload(p, 'C', "\\", false);
  auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r) {
    // Rounds 0 to 4 sort by name, date, name, date, name, and filter with D?T in rounds 0 and 3,
    // with * in the others. The last round is therefore unfiltered, and its count is the one
    // printed.
    kv::g_listing_options.sort_key = r % 2 ? kv::kSortDate : kv::kSortName;
    std::strcpy(kv::g_listing_options.ext_pattern, r % 3 ? "*" : "D?T");
    kv::pane_reload(p, 'C', "\\", false);
    char line[kv::kEntryLineMax];
    for (int i = 0; i < p.count; ++i) chars += std::strlen(kv::entry_line_text(0x07, p.entries[i], line));
    listed = p.count;
  }
  double ours = seconds_since(t0) / kRounds;

  std::string cmd = "ls -l '" + dir + "' > /dev/null";
  if (std::system(cmd.c_str()) != 0) return 1;  // warm the same caches
  t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r)
    if (std::system(cmd.c_str()) != 0) return 1;
  double ls = seconds_since(t0) / kRounds;

  std::printf("listing_read: %d entries in the directory, %d listed in the last round, %zu line characters\n",
              kEntries, listed, chars);
  std::printf("  ours (read + filter + sort + entry lines): %.4f s\n", ours);
  std::printf("  ls -l:                                      %.4f s\n", ls);
  std::printf("  ratio ours / ls -l: %.2f\n", ours / ls);
  // m is a local of main, so the global pointer is dropped before m goes.
  kv::dos::Machine::set_current(nullptr);
  std::filesystem::remove_all(dir);
  return 0;
}
