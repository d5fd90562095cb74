// Building the walk list of a 100,000-entry tree on a host directory: time and the memory
// the list takes, beside `find` listing the same tree.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fileops/walk.h"
#include "panes/pane_model.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "shell/startup.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

static double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Reads the process's resident high-water mark, which the kernel never lowers by itself, so the
// difference of two calls shows only growth past the earlier peak. atol skips the blanks after the
// label and stops at the unit. 0 when the line is not found.
static long peak_kb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

int main() {
  char tmpl[] = "/tmp/kv_bench_walkXXXXXX";
  // mkdtemp writes the final name over the X characters, so the template has to be a writable
  // array.
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  std::string why;
  if (kv::setup::create_default_machine(root, nullptr, why) != 0) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  // 100 directories of 10 subdirectories of 99 files: 100 + 1000 + 99000 = 100,100 entries.
  const std::string tree = root + "/c/TREE";
  for (int d = 0; d < 100; ++d) {
    for (int s = 0; s < 10; ++s) {
      char dir[64];
      std::snprintf(dir, sizeof dir, "/D%03d/S%02d", d, s);
      // This makes the D level too, on the first S of each directory. File numbers start again at
      // 0 in every subdirectory.
      fs::create_directories(tree + dir);
      for (int f = 0; f < 99; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "/F%05d.TXT", f);
        std::ofstream(tree + dir + name);
      }
    }
  }
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  if (kv::startup() != 0) return 1;
  kv::pane_reload(kv::source_pane(), 'C', "\\TREE", false);
  kv::Pane& p = kv::source_pane();
  // The walk is asked for with kWalkSelected, so the pane's entries have to be selected before it
  // is built.
  for (int i = 0; i < p.count; ++i) kv::pane_set_selected(p, i, true);

  // Warm the host's directory caches for both contenders.
  std::system(("find " + tree + " > /dev/null").c_str());
  // Taken after the reload, the selection and the warm-up, so that their memory is already in the
  // peak and is not counted for the walk.
  long before_kb = peak_kb();
  auto t0 = clock_type::now();
  int r = kv::build_walk(true, kv::kWalkSelected, false);
  double ours = ms_since(t0);
  long after_kb = peak_kb();
  size_t records = kv::walk_count();
  const kv::WalkList& w = kv::walk_list();
  // Capacity, not size: the spare room left by vector growth is memory the list holds as well.
  size_t list_bytes = w.records.capacity() * sizeof(kv::DirEntry) + w.pane_index.capacity() * sizeof(int32_t);

  auto t1 = clock_type::now();
  // Printing the size makes find query each entry rather than only read names. Its time also
  // includes starting the shell and the process.
  std::system(("find " + tree + " -printf '%s %p\\n' > /dev/null").c_str());
  double theirs = ms_since(t1);

  std::printf("walk of %zu records (result %d, aborted %d)\n", records, r, kv::walk_aborted() ? 1 : 0);
  std::printf("  build_walk      %8.1f ms\n", ours);
  std::printf("  find -printf    %8.1f ms\n", theirs);
  std::printf("  ratio ours/find %8.2f\n", ours / theirs);
  std::printf("  list memory     %8.1f KiB (%.1f bytes a record), peak RSS grew %ld KiB\n", list_bytes / 1024.0,
              double(list_bytes) / double(records ? records : 1), after_kb - before_kb);
  // The backend is a local of main, so the pointer to it is cleared after shutdown and before the
  // object goes.
  kv::free_walk();
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  fs::remove_all(root);
  return 0;
}
