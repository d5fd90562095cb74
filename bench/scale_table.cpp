// The whole table of scale figures in one run, each beside a standard tool on the same data
// (ratio = our time / theirs; above 1 means slower):
//   - copy and delete of one flat directory of 1,000, 10,000 and 100,000 files (cp -r,
//     rm -r), with how our time grows from 10,000 to 100,000 files (linear: about 10);
//   - copy and delete of 10,000 files of 1 KiB in 100 directories (cp -r, rm -r);
//   - the walk list of a tree of about 101,200 entries (find -printf);
//   - a listing of 100,000 entries in a pane (ls -l), time and peak RSS of both processes;
//   - unpacking 2,000 files packed with the strong coding (tar xzf of the same files).
// Copy and delete figures are the best of two rounds that alternate which side goes first.
//   [KV_BENCH_DIR=/dev/shm] [KV_BENCH_MARK=1] scale_table [quick]
// "quick" runs the flat directory at 1,000 and 10,000 files only; "tree", "walk", "list"
// and "unpack" run those rows alone. KV_BENCH_MARK=1 puts marks
// into a system call trace (access of /kv-mark-*) around our copy and delete of the tree
// and around the first walk and the first unpack, for bench/syscall_counts.sh.
// Internal: scale_table --list DIR lists DIR in a pane and exits (the listing's own process,
// so that its peak RSS is its own).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fileops/copy_commands.h"
#include "fileops/driver.h"
#include "fileops/step_engine.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/dos/machine.h"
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

void sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

double timed_sh(const std::string& cmd) {
  double t = now();
  sh(cmd);
  return now() - t;
}

void run_steps() {
  while (kv::run_pending_step()) {
  }
}

void close_report() {
  if (kv::work_window_open()) kv::set_cancel();
  run_steps();
}

void answer(const std::string& text) {
  std::string why;
  kv::ui::script().clear();
  if (kv::ui::script().parse(text, why) != 0) std::fprintf(stderr, "script: %s\n", why.c_str());
}

void select_all() {
  kv::Pane& p = kv::source_pane();
  for (int i = 0; i < p.count; ++i)
    if (!kv::entry_is_blank(p.entries[size_t(i)])) kv::pane_set_selected(p, i, true);
}

bool g_mark = false;
void mark(const char* what) {
  if (g_mark) access((std::string("/kv-mark-") + what).c_str(), F_OK);
}

// Everything in C:<from> copied into C:<to> through the copy command; seconds.
double our_copy(const std::string& from, const std::string& to) {
  kv::pane_reload(kv::source_pane(), 'C', from.c_str(), false);
  kv::pane_reload(kv::target_pane(), 'C', to.c_str(), false);
  select_all();
  answer("dialog COPYMODE\n press 1\n");
  mark("copy");
  double t0 = now();
  kv::copy_command(9082);
  run_steps();
  double t = now() - t0;
  close_report();
  mark("copied");
  return t;
}

double our_delete(const std::string& in) {
  kv::pane_reload(kv::source_pane(), 'C', in.c_str(), false);
  kv::pane_reload(kv::target_pane(), 'C', "\\", false);
  select_all();
  answer("dialog DELETE\n check 335 0\n press 1\ndialog DELETE3\n press 1\n");
  mark("delete");
  double t0 = now();
  kv::delete_command(9084);
  run_steps();
  double t = now() - t0;
  close_report();
  mark("deleted");
  return t;
}

bool write_file(const std::string& path, const char* data, size_t n) {
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, data, n) == static_cast<ssize_t>(n);
  return close(fd) == 0 && ok;
}

size_t count_files(const std::string& dir) {
  size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) ++n;
  return n;
}

void row(const char* what, double ours, const char* peer, double theirs, const std::string& extra = "") {
  std::printf("%-44s ours %8.3f s  %-14s %8.3f s  ratio %5.2f%s\n", what, ours, peer, theirs, ours / theirs,
              extra.c_str());
}

std::string g_c;  // the host directory of drive C:

// Copies C:\<src> to C:\<out> and deletes the copy, beside cp -r / rm -r on the same tree;
// best of `rounds` rounds that alternate the order. Returns our copy time.
double copy_and_delete(const std::string& label, const std::string& src, size_t files, int rounds) {
  const std::string out = "O" + src, peer = g_c + "/P" + src;
  double ours_c = 1e9, cp = 1e9, ours_d = 1e9, rm = 1e9;
  for (int round = 0; round < rounds; ++round) {
    mkdir((g_c + "/" + out).c_str(), 0755);
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0) {
        cp = std::min(cp, timed_sh("cp -r " + g_c + "/" + src + " " + peer));
      } else {
        ours_c = std::min(ours_c, our_copy("\\" + src, "\\" + out));
        if (count_files(g_c + "/" + out) != files) std::fprintf(stderr, "%s: the copy is incomplete!\n", label.c_str());
      }
    }
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0) {
        rm = std::min(rm, timed_sh("rm -r " + peer));
      } else {
        ours_d = std::min(ours_d, our_delete("\\" + out));
        if (count_files(g_c + "/" + out) != 0) std::fprintf(stderr, "%s: the delete left files!\n", label.c_str());
      }
    }
    rmdir((g_c + "/" + out).c_str());
  }
  row(("copy " + label).c_str(), ours_c, "cp -r", cp);
  row(("delete " + label).c_str(), ours_d, "rm -r", rm);
  return ours_c;
}

void flat_rows(bool quick) {
  char blob[100];
  for (size_t i = 0; i < sizeof blob; ++i) blob[i] = char('a' + i % 26);
  double t10k = 0;
  for (int n : {1000, 10000, 100000}) {
    if (quick && n > 10000) break;
    const std::string dn = "F" + std::to_string(n);
    mkdir((g_c + "/" + dn).c_str(), 0755);
    for (int i = 0; i < n; ++i) {
      char fn[32];
      std::snprintf(fn, sizeof fn, "/F%06d.DAT", i);
      if (!write_file(g_c + "/" + dn + fn, blob, sizeof blob)) std::exit(1);
    }
    double t = copy_and_delete(std::to_string(n) + " files, one flat directory", dn, size_t(n), n > 10000 ? 1 : 2);
    if (n == 10000) t10k = t;
    if (n == 100000)
      std::printf("%-44s copy 100k / 10k  x%.1f (goal < 12)\n", "growth of the flat directory", t / t10k);
    fs::remove_all(g_c + "/" + dn);
  }
}

void tree_rows() {
  std::vector<char> kib(1024);
  for (int d = 0; d < 100; ++d) {
    char dn[32];
    std::snprintf(dn, sizeof dn, "/TREE/D%03d", d);
    fs::create_directories(g_c + dn);
    for (int f = d; f < 10000; f += 100) {
      char fn[64];
      std::snprintf(fn, sizeof fn, "%s/F%05d.DAT", dn, f);
      kib[0] = char(f);
      if (!write_file(g_c + fn, kib.data(), kib.size())) std::exit(1);
    }
  }
  copy_and_delete("10,000 x 1 KiB in 100 directories", "TREE", 10000, 2);
  fs::remove_all(g_c + "/TREE");
}

void walk_row() {
  // 100 directories of 11 subdirectories of 91 files: 100 + 1,100 + 100,100 = 101,300 entries.
  for (int d = 0; d < 100; ++d)
    for (int s = 0; s < 11; ++s) {
      char dir[64];
      std::snprintf(dir, sizeof dir, "/WALK/D%03d/S%02d", d, s);
      fs::create_directories(g_c + dir);
      for (int f = 0; f < 91; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "/F%05d.TXT", f);
        if (!write_file(g_c + dir + name, "", 0)) std::exit(1);
      }
    }
  kv::pane_reload(kv::source_pane(), 'C', "\\WALK", false);
  select_all();
  sh("find " + g_c + "/WALK > /dev/null");  // the same warm caches for both
  double ours = 1e9, theirs = 1e9;
  size_t records = 0;
  for (int round = 0; round < 2; ++round) {
    if (round == 0) mark("walk");
    double t = now();
    kv::build_walk(true, kv::kWalkSelected, false);
    ours = std::min(ours, now() - t);
    if (round == 0) mark("walked");
    records = kv::walk_count();
    kv::free_walk();
    theirs = std::min(theirs, timed_sh("find " + g_c + "/WALK -printf '%s %p\\n' > /dev/null"));
  }
  row(("walk of 101,300 entries, " + std::to_string(records) + " records").c_str(), ours, "find -printf", theirs);
  fs::remove_all(g_c + "/WALK");
}

struct Child {
  double seconds = 0;
  long peak_kib = 0;
};

std::string g_self;  // this program

// Runs argv to its end from a small process of its own (a child's peak RSS starts at what
// its parent held when it forked), with its output thrown away; wall time and peak RSS.
Child run_child(const std::vector<std::string>& args) {
  std::string cmd = "'" + g_self + "' --rss";
  for (const std::string& a : args) cmd += " '" + a + "'";
  Child c;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f || std::fscanf(f, "%lf %ld", &c.seconds, &c.peak_kib) != 2) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  if (f) pclose(f);
  return c;
}

// scale_table --rss CMD...: runs CMD, prints its wall time and peak RSS (KiB).
int rss_child(char** argv) {
  double t = now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return 1;
  std::printf("%.6f %ld\n", now() - t, ru.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

void list_row() {
  const std::string dir = g_c + "/LIST";
  fs::create_directories(dir);
  std::mt19937 rng(7);
  for (int i = 0; i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/F%06d.%s", i, i % 3 ? "DAT" : "TXT");
    std::string body(rng() % 200, 'x');
    if (!write_file(dir + name, body.data(), body.size())) std::exit(1);
  }
  run_child({"ls", "-l", dir});  // warm the caches
  Child ours{1e9, 0}, ls{1e9, 0};
  for (int round = 0; round < 2; ++round) {
    Child a = run_child({g_self, "--list", dir});
    Child b = run_child({"ls", "-l", dir});
    if (a.seconds < ours.seconds) ours.seconds = a.seconds;
    if (b.seconds < ls.seconds) ls.seconds = b.seconds;
    ours.peak_kib = std::max(ours.peak_kib, a.peak_kib);
    ls.peak_kib = std::max(ls.peak_kib, b.peak_kib);
  }
  char extra[128];
  std::snprintf(extra, sizeof extra, "   peak RSS ours %.1f MiB  ls -l %.1f MiB  ratio %.2f (goal <= 1.5)",
                ours.peak_kib / 1024.0, ls.peak_kib / 1024.0, double(ours.peak_kib) / double(ls.peak_kib));
  row("listing of 100,000 entries in a pane", ours.seconds, "ls -l", ls.seconds, extra);
  fs::remove_all(dir);
}

// The listing's own process: one host drive, one pane, every entry line made.
int list_child(const char* dir) {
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
  kv::dos::Machine::set_current(&m);
  kv::Pane& p = kv::source_pane();
  kv::pane_reload(p, 'C', "\\", false);
  size_t chars = 0;
  char line[kv::kEntryLineMax];
  for (int i = 0; i < p.count; ++i) chars += std::strlen(kv::entry_line_text(0x07, p.entries[size_t(i)], line));
  std::printf("%d entries, %zu characters\n", p.count, chars);
  kv::dos::Machine::set_current(nullptr);
  return p.count >= 100000 ? 0 : 1;
}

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

bool report_has_error() {
  for (const auto& l : kv::report_lines())
    if (l.text.find("ERREUR") != std::string::npos) return true;
  return false;
}

void unpack_row(const std::string& scratch) {
  std::mt19937 g(42);
  for (int d = 0; d < 20; ++d)
    for (int f = 0; f < 100; ++f) {
      char fn[64];
      std::snprintf(fn, sizeof fn, "/PACK/TREE/D%03d/F%04d.TXT", d, f);
      fs::create_directories(fs::path(g_c + fn).parent_path());
      std::string body = words(g, 200 + g() % 3000);
      if (!write_file(g_c + fn, body.data(), body.size())) std::exit(1);
    }
  fs::create_directories(g_c + "/PACKOUT");
  kv::pane_reload(kv::source_pane(), 'C', "\\PACK", false);
  kv::pane_reload(kv::target_pane(), 'C', "\\PACKOUT", false);
  kv::Pane& p = kv::source_pane();
  kv::pane_set_selected(p, kv::pane_find_entry(p, "TREE", ""), true);
  answer("dialog PACK\n  check 476 1\n  check 512 1\n  set 475 SCAL\n  press 1\ndialog PACKFZ\n  press 1\n");
  kv::dispatch_command(9087);
  run_steps();
  if (report_has_error()) std::fprintf(stderr, "packing failed\n");
  close_report();
  const std::string tgz = scratch + "/t.tgz", x = scratch + "/x";
  sh("tar czf " + tgz + " -C " + g_c + "/PACK TREE");
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < 2; ++round) {
    fs::remove_all(g_c + "/BACK");
    fs::create_directories(g_c + "/BACK");
    kv::pane_reload(kv::source_pane(), 'C', "\\PACKOUT", false);
    kv::pane_reload(kv::target_pane(), 'C', "\\BACK", false);
    kv::Pane& s = kv::source_pane();
    kv::pane_set_selected(s, kv::pane_find_entry(s, "SCAL0000", "KVC"), true);
    answer("dialog UNPACK2\n  press 1\n");
    mark("unpack");
    double t = now();
    kv::dispatch_command(9089);
    run_steps();
    ours = std::min(ours, now() - t);
    if (report_has_error()) std::fprintf(stderr, "unpacking failed\n");
    close_report();
    mark("unpacked");
    if (count_files(g_c + "/BACK") != 2000) std::fprintf(stderr, "the unpacked tree is incomplete!\n");
    fs::remove_all(x);
    fs::create_directories(x);
    theirs = std::min(theirs, timed_sh("tar xzf " + tgz + " -C " + x));
  }
  sh("diff -rq " + g_c + "/PACK/TREE " + g_c + "/BACK/TREE");
  row("unpack of 2,000 files, strong coding", ours, "tar xzf", theirs);
  for (const char* d : {"/PACK", "/PACKOUT", "/BACK"}) fs::remove_all(g_c + d);
  fs::remove_all(x);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return list_child(argv[2]);
  if (argc > 2 && std::strcmp(argv[1], "--rss") == 0) return rss_child(argv + 2);
  g_self = fs::canonical("/proc/self/exe").string();
  const std::string only = argc > 1 ? argv[1] : "";
  const bool quick = only == "quick";
  g_mark = getenv("KV_BENCH_MARK") != nullptr;
  const char* base = getenv("KV_BENCH_DIR");
  std::string where = std::string(base && *base ? base : (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp")) +
                      "/kv_bench_scale.XXXXXX";
  std::vector<char> tmpl(where.begin(), where.end());
  tmpl.push_back('\0');
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string root = tmpl.data();
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  std::string why;
  if (kv::setup::create_default_machine(root, nullptr, why) != 0 || kv::startup() != 0) {
    std::fprintf(stderr, "machine: %s\n", why.c_str());
    return 1;
  }
  g_c = root + "/c";
  std::printf("scale table in %s (ratio = ours / theirs, goal <= 1.0)\n", root.c_str());
  if (only == "tree") {
    tree_rows();
  } else if (only == "list") {
    list_row();
  } else if (only == "walk") {
    walk_row();
  } else if (only == "unpack") {
    unpack_row(root);
  } else {
    flat_rows(quick);
    tree_rows();
    walk_row();
    list_row();
    unpack_row(root);
  }
  kv::clear_steps();
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  fs::remove_all(root);
  return 0;
}
