// Copy and delete of one flat directory through the real commands on a host directory
// drive, against cp -r and rm -r on the same data, at growing sizes (default 1,000, 10,000
// and 100,000 files of 100 bytes). Prints time ours / peer (above 1 means slower) and how
// our time grows from one size to the next (linear: about 10 for ten times the files).
//   [KV_BENCH_DIR=/dev/shm] [KV_BENCH_MARK=1] flat_dir [files...]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fileops/copy_commands.h"
#include "fileops/driver.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "platform/ui.h"
#include "services/messages.h"
#include "shell/startup.h"
#include "bench_clock.h"

namespace {

// Drives the copy and delete commands without a user: the panes are loaded and their files
// selected, a script answers the dialogs, and the queued steps run until none is left. For each
// size, main builds a source directory, times cp -r and our copy of it, then rm -r on the peer's
// copy and our delete on our own copy. The commands act on the shared source and target panes and
// the one shared script, so these must be set up before each command.
int sh(const std::string& cmd) { return std::system(cmd.c_str()); }

// Calls the step function until it reports that nothing is pending; the timed functions count this
// as part of the command.
void run_steps() {
  while (kv::run_pending_step()) {
  }
}

// Sets cancel and then runs the steps that react to it. It is called after the time is taken, so
// closing does not count.
void close_report() {
  kv::set_cancel();
  run_steps();
}

// Clears the script first, so that answers left from an earlier command cannot reach the next one.
void answer(const char* text) {
  std::string why;
  kv::ui::script().clear();
  kv::ui::script().parse(text, why);
}

void select_all() {
  kv::Pane& p = kv::source_pane();
  for (int i = 0; i < p.count; ++i)
    if (!kv::entry_is_blank(p.entries[size_t(i)])) kv::pane_set_selected(p, i, true);
}

// Only the command and its steps are timed, not the reading of the panes. The selection must
// follow the reload, since it marks the entries then in the pane.
double our_copy(const char* from, const char* to) {
  kv::pane_reload(kv::source_pane(), 'C', from, false);
  kv::pane_reload(kv::target_pane(), 'C', to, false);
  select_all();
  answer("dialog COPYMODE\n press 1\n");
  double t0 = now();
  kv::copy_command(9082);
  run_steps();
  double t = now() - t0;
  close_report();
  return t;
}

double our_delete(const char* in) {
  kv::pane_reload(kv::source_pane(), 'C', in, false);
  kv::pane_reload(kv::target_pane(), 'C', "\\", false);
  select_all();
  // The delete goes through two dialogs, and the script answers both in the order listed.
  answer("dialog DELETE\n check 335 0\n press 1\ndialog DELETE3\n press 1\n");
  double t0 = now();
  kv::delete_command(9084);
  run_steps();
  double t = now() - t0;
  close_report();
  return t;
}

// Returns -1 when find cannot be started or prints no number, which matches neither the full count
// nor 0, so both checks in main report it.
int count_files(const std::string& dir) {
  std::string cmd = "find " + dir + " -type f | wc -l";
  FILE* f = popen(cmd.c_str(), "r");
  int n = -1;
  if (f) {
    if (std::fscanf(f, "%d", &n) != 1) n = -1;
    pclose(f);
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  // With line buffering each finished row shows at once, even through a pipe; the large sizes can
  // take long.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  // KV_BENCH_DIR: where the data goes (default /tmp; /dev/shm leaves the disk out).
  const char* base = getenv("KV_BENCH_DIR");
  std::string where = std::string(base && *base ? base : "/tmp") + "/kv_bench_flat.XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a zero
  // byte.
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
  if (kv::setup::create_default_machine(root, nullptr, why) != 0) {
    std::fprintf(stderr, "machine: %s\n", why.c_str());
    return 1;
  }
  if (kv::startup() != 0) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  const std::string c = root + "/c";
  char blob[100];
  for (size_t i = 0; i < sizeof blob; ++i) blob[i] = char('a' + i % 26);
  double prev_copy = 0, prev_del = 0;
  int prev_n = 0;
  for (int n : sizes) {
    char dn[32];
    std::snprintf(dn, sizeof dn, "F%d", n);
    // For n = 100000 the names are F100000 and OF100000; the second just fills the eight
    // characters of a DOS name.
    const std::string src = c + "/" + dn, out = c + "/O" + dn, peer = c + "/PEER" + dn;
    mkdir(src.c_str(), 0755);
    mkdir(out.c_str(), 0755);
    for (int i = 0; i < n; ++i) {
      char fn[32];
      std::snprintf(fn, sizeof fn, "/F%06d.DAT", i);
      int fd = open((src + fn).c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
      if (fd < 0 || write(fd, blob, sizeof blob) != ssize_t(sizeof blob)) return 1;
      close(fd);
    }
    // Writes out the new files now, so that their disk traffic does not fall into the timed
    // copies.
    sh("sync");
    // KV_BENCH_MARK=1: marks in a system call trace (access of /kv-mark-*) around our copy
    // and delete, for counting the calls per file with strace.
    const bool mark = getenv("KV_BENCH_MARK") != nullptr;
    double t0 = now();
    sh("cp -r " + src + " " + peer);
    double cp = now() - t0;
    sh("sync");
    // The call is made only to show up in the trace, so its result does not matter.
    if (mark) access("/kv-mark-copy", F_OK);
    double ours_copy = our_copy(("\\" + std::string(dn)).c_str(), ("\\O" + std::string(dn)).c_str());
    if (count_files(out) != n) std::fprintf(stderr, "the copy of %d files is incomplete!\n", n);
    sh("sync");
    t0 = now();
    sh("rm -r " + peer);
    double rm = now() - t0;
    if (mark) access("/kv-mark-delete", F_OK);
    double ours_del = our_delete(("\\O" + std::string(dn)).c_str());
    if (mark) access("/kv-mark-end", F_OK);
    if (count_files(out) != 0) std::fprintf(stderr, "the delete of %d files left some!\n", n);
    std::printf("%6d files: copy ours %.3f s  cp -r %.3f s  ratio %.2f   delete ours %.3f s  rm -r %.3f s  ratio %.2f",
                n, ours_copy, cp, ours_copy / cp, ours_del, rm, ours_del / rm);
    // The first size has nothing to compare with. If 1,000 files take 0.2 s and 10,000 take 2.4 s,
    // the row shows x10.0 files and x12.0 time.
    if (prev_n)
      std::printf("   growth x%.1f files: copy x%.1f delete x%.1f", double(n) / prev_n,
                  ours_copy / prev_copy, ours_del / prev_del);
    std::printf("   (ratios: ours / peer, goal <= 1.0)\n");
    prev_n = n;
    prev_copy = ours_copy;
    prev_del = ours_del;
    sh("rm -rf " + src + " " + out);
  }
  kv::shutdown();
  // The backend is a local of main, so the pointer to it is cleared before it goes away, and after
  // the shutdown.
  kv::ui::set_backend(nullptr);
  sh("rm -rf " + root);
  return 0;
}
