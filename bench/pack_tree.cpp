// The packing and unpacking commands, run whole through the step engine on a temporary
// machine: 10,000 small files in 100 directories, and one 100 MB file, in both codings,
// beside `tar czf` / `tar xzf` on the same trees, as ratios.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fileops/driver.h"
#include "fileops/step_engine.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "platform/ui.h"
#include "services/messages.h"
#include "shell/main_handler.h"
#include "shell/startup.h"
#include "bench_clock.h"

namespace fs = std::filesystem;

namespace {

// Appends random fragments until n is reached, with a capital letter after about one in seven to
// break up repeats, then cuts the overshoot, which can split the last word. The 16 spare bytes
// hold that overshoot without a reallocation.
std::string words(std::mt19937& g, size_t n) {
  static const char* w[] = {"kestrel ", "vane ", "archive ", "disque ", "fichier ", "compactage ",
                            "0123 ", "\r\n", "répertoire ", "ZZ "};
  std::string s;
  s.reserve(n + 16);
  while (s.size() < n) {
    s += w[g() % 10];
    if (g() % 7 == 0) s.push_back(char('A' + g() % 26));
  }
  s.resize(n);
  return s;
}

std::string g_root;
// Host path of a file on drive C, written with forward slashes and no leading one: OUT becomes
// c/OUT under the temporary root.
std::string c(const std::string& rel) { return g_root + "/c/" + rel; }

void run_steps() {
  while (kv::run_pending_step()) {
  }
}

void answer(const std::string& text) {
  std::string why;
  if (kv::ui::script().parse(text, why) != 0) {
    std::fprintf(stderr, "script: %s\n", why.c_str());
    std::exit(1);
  }
}

void close_report() {
  if (kv::work_window_open()) kv::set_cancel();
  run_steps();
}

// dispatch_command's outcome is not read directly, so an error line in the report is how pack and
// unpack learn of a failure. They look here before close_report.
bool report_has_error() {
  for (const auto& l : kv::report_lines())
    if (l.text.find("ERREUR") != std::string::npos) return true;
  return false;
}

// Packs C:\<dir>\<entry> into C:\OUT as prefix; seconds.
double pack(const char* dir, const char* name, const char* ext, const char* prefix, bool strong) {
  // Emptied first, because compare adds up everything in OUT as the size of this one archive.
  fs::remove_all(c("OUT"));
  fs::create_directories(c("OUT"));
  kv::pane_reload(kv::source_pane(), 'C', dir, false);
  kv::pane_reload(kv::target_pane(), 'C', "\\OUT", false);
  kv::Pane& p = kv::source_pane();
  kv::pane_set_selected(p, kv::pane_find_entry(p, name, ext), true);
  // Two dialogs are answered, PACK and then PACKFZ. Control 512 is ticked for strong coding and
  // 511 for normal; 475 takes the name prefix, such as SMAL.
  answer(std::string("dialog PACK\n  check 476 1\n  check ") + (strong ? "512" : "511") + " 1\n  set 475 " +
         prefix + "\n  press 1\ndialog PACKFZ\n  press 1\n");
  // Loading the panes and queuing the answers stay outside the clock; it covers the command and
  // its steps until none is left.
  double t = now();
  kv::dispatch_command(9087);
  run_steps();
  t = now() - t;
  if (report_has_error()) {
    std::fprintf(stderr, "packing failed\n");
    std::exit(1);
  }
  close_report();
  return t;
}

double unpack(const char* prefix) {
  fs::remove_all(c("BACK"));
  fs::create_directories(c("BACK"));
  kv::pane_reload(kv::source_pane(), 'C', "\\OUT", false);
  kv::pane_reload(kv::target_pane(), 'C', "\\BACK", false);
  kv::Pane& p = kv::source_pane();
  // The archive is looked up by its prefix and a number: SMAL gives SMAL0000.KVC, so a four-letter
  // prefix fills the eight characters of a DOS name.
  std::string n = std::string(prefix) + "0000";
  kv::pane_set_selected(p, kv::pane_find_entry(p, n.c_str(), "KVC"), true);
  answer("dialog UNPACK2\n  press 1\n");
  double t = now();
  kv::dispatch_command(9089);
  run_steps();
  t = now() - t;
  if (report_has_error()) {
    std::fprintf(stderr, "unpacking failed\n");
    std::exit(1);
  }
  close_report();
  return t;
}

// Returns seconds, with the start of the shell and of the program included.
double shell(const std::string& cmd) {
  double t = now();
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::exit(1);
  }
  return now() - t;
}

uint64_t bytes_in(const std::string& dir) {
  uint64_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) n += e.file_size();
  return n;
}

void compare(const char* what, const char* src_dir, const char* entry, const char* name, const char* ext,
             const char* prefix, bool strong) {
  // pack must come first: unpack reads the archive it leaves in OUT, found again by the same
  // prefix.
  double tp = pack(src_dir, name, ext, prefix, strong);
  uint64_t ours = bytes_in(c("OUT"));
  double tu = unpack(prefix);
  // src_dir + 1 skips the leading backslash, turning \SMALL into SMALL for the host path. The
  // trees are compared before tar is run, so no ratio is printed for a wrong round trip.
  std::string diff = "diff -rq " + c(std::string(src_dir + 1) + "/" + entry) + " " + c(std::string("BACK/") + entry);
  if (std::system(diff.c_str()) != 0) {
    std::fprintf(stderr, "%s: trees differ\n", what);
    std::exit(1);
  }
  std::string tgz = g_root + "/t.tgz", xdir = g_root + "/x";
  fs::remove_all(xdir);
  fs::create_directories(xdir);
  double tc = shell("tar czf " + tgz + " -C " + c(src_dir + 1) + " " + entry);
  uint64_t theirs = fs::file_size(tgz);
  double tx = shell("tar xzf " + tgz + " -C " + xdir);
  std::printf("%-34s pack %7.3f s  tar czf %7.3f s  ratio %5.2f | unpack %7.3f s  tar xzf %7.3f s  ratio %5.2f"
              " | size %10llu  tgz %10llu\n",
              what, tp, tc, tp / tc, tu, tx, tu / tx, static_cast<unsigned long long>(ours),
              static_cast<unsigned long long>(theirs));
}

}  // namespace

int main(int argc, char** argv) {
  // An argument "small" or "large" runs only those cases.
  const std::string only = argc > 1 ? argv[1] : "";
  char tmpl[] = "/tmp/kv_bench_pack_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_root = tmpl;
  setenv("KV_MACHINE", g_root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  std::string why;
  // The || keeps the order: startup runs only once the machine has been created.
  if (kv::setup::create_default_machine(g_root, nullptr, why) != 0 || kv::startup() != 0) {
    std::fprintf(stderr, "machine: %s\n", why.c_str());
    return 1;
  }
  std::mt19937 g(42);
  for (int d = 0; d < 100; ++d) {
    char dn[16];
    std::snprintf(dn, sizeof dn, "D%03d", d);
    fs::create_directories(c(std::string("SMALL/TREE/") + dn));
    for (int f = 0; f < 100; ++f) {
      char fn[40];
      std::snprintf(fn, sizeof fn, "SMALL/TREE/%s/F%04d.TXT", dn, f);
      // 100 directories of 100 files, each of 200 to 3199 bytes; the one generator seeded with 42
      // makes the same trees on each run.
      std::ofstream(c(fn), std::ios::binary) << words(g, 200 + g() % 3000);
    }
  }
  fs::create_directories(c("LARGE"));
  {
    // The inner block closes the stream, so the whole file is written out before packing starts.
    std::ofstream big(c("LARGE/BIG.DAT"), std::ios::binary);
    for (int i = 0; i < 100; ++i) big << words(g, 1000000);
  }
  std::printf("packer commands against tar + gzip (ratio = ours / theirs, lower is faster)\n");
  // The trees are built whatever the argument is; an argument other than the two words runs both
  // cases.
  if (only != "large") {
    compare("10000 small files, normal coding", "\\SMALL", "TREE", "TREE", "", "SMAL", false);
    compare("10000 small files, strong coding", "\\SMALL", "TREE", "TREE", "", "SMAS", true);
  }
  if (only != "small") {
    compare("one 100 MB file, normal coding", "\\LARGE", "BIG.DAT", "BIG", "DAT", "LRGN", false);
    compare("one 100 MB file, strong coding", "\\LARGE", "BIG.DAT", "BIG", "DAT", "LRGS", true);
  }
  kv::clear_steps();
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  fs::remove_all(g_root);
  return 0;
}
