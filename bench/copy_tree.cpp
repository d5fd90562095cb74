// Copy and delete through the real commands (walk list, steps, report lines) on a host
// directory drive, against cp(1) and rm(1) on the same data in the same run:
//   1. one large file (default 1 GiB) against cp            (ratio: cp time / our time)
//   2. 10,000 files of 1 KiB in 100 directories against cp -r (files per second, ratio)
//   3. deleting that tree against rm -r                       (files per second, ratio)
// Each figure is the best of two rounds that alternate which side runs first.
//   copy_tree [size_in_MiB] [files]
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

int sh(const std::string& cmd) { return std::system(cmd.c_str()); }

bool make_file(const std::string& path, size_t bytes, uint32_t seed) {
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  std::vector<char> buf(std::min<size_t>(bytes ? bytes : 1, 1 << 20));
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : buf) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  size_t done = 0;
  while (done < bytes) {
    size_t n = std::min(buf.size(), bytes - done);
    buf[0] = static_cast<char>(done >> 20);
    if (write(fd, buf.data(), n) != static_cast<ssize_t>(n)) {
      close(fd);
      return false;
    }
    done += n;
  }
  close(fd);
  return true;
}

void run_steps() {
  while (kv::run_pending_step()) {
  }
}

void close_report() {
  kv::set_cancel();
  run_steps();
}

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

// Copies everything in C:\<from> into C:\<to> through the copy command; seconds.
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
  answer("dialog DELETE\n check 335 0\n press 1\ndialog DELETE3\n press 1\n");
  double t0 = now();
  kv::delete_command(9084);
  run_steps();
  double t = now() - t0;
  close_report();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  int files = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int dirs = 100;
  char tmpl[] = "/tmp/kv_bench_tree.XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string root = tmpl;
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  std::string why;
  if (kv::setup::create_default_machine(root, nullptr, why) != 0) {
    std::fprintf(stderr, "machine: %s\n", why.c_str());
    return 1;
  }
  const std::string c = root + "/c";
  for (const char* d : {"/BIG", "/OUTBIG", "/TREE", "/OUTTREE", "/CPTREE"}) mkdir((c + d).c_str(), 0755);
  if (!make_file(c + "/BIG/BIG.BIN", mib << 20, 1)) {
    std::fprintf(stderr, "cannot write the large file\n");
    return 1;
  }
  for (int d = 0; d < dirs; ++d) {
    char dn[32];
    std::snprintf(dn, sizeof dn, "/TREE/D%03d", d);
    mkdir((c + dn).c_str(), 0755);
    for (int f = d; f < files; f += dirs) {
      char fn[64];
      std::snprintf(fn, sizeof fn, "%s/F%05d.DAT", dn, f);
      make_file(c + fn, 1024, static_cast<uint32_t>(f));
    }
  }
  if (kv::startup() != 0) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  sh("sync");

  // 1. The large file, alternating which side runs first; best of two each.
  double ours1 = 1e9, cp1 = 1e9;
  for (int round = 0; round < 2; ++round) {
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0) {
        double t0 = now();
        sh("cp " + c + "/BIG/BIG.BIN " + c + "/CPBIG.BIN");
        cp1 = std::min(cp1, now() - t0);
        unlink((c + "/CPBIG.BIN").c_str());
      } else {
        ours1 = std::min(ours1, our_copy("\\BIG", "\\OUTBIG"));
        if (sh("cmp -s " + c + "/BIG/BIG.BIN " + c + "/OUTBIG/BIG.BIN") != 0)
          std::fprintf(stderr, "the copy differs!\n");
        unlink((c + "/OUTBIG/BIG.BIN").c_str());
      }
      sh("sync");
    }
  }
  double mb = static_cast<double>(mib);
  std::printf("one %zu MiB file:   ours %.3f s (%.0f MiB/s)   cp %.3f s (%.0f MiB/s)   ratio %.2f (goal >= 1.0)\n",
              mib, ours1, mb / ours1, cp1, mb / cp1, cp1 / ours1);

  // 2 and 3. The tree of small files, copied and then deleted, in two rounds that alternate
  // which side goes first; the best time of each side counts (the machine is shared).
  double cp2 = 1e9, ours2 = 1e9, rm3 = 1e9, ours3 = 1e9;
  for (int round = 0; round < 2; ++round) {
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0) {
        double t0 = now();
        sh("cp -r " + c + "/TREE " + c + "/CPTREE/");
        cp2 = std::min(cp2, now() - t0);
      } else {
        ours2 = std::min(ours2, our_copy("\\TREE", "\\OUTTREE"));
        if (sh("diff -r " + c + "/TREE " + c + "/OUTTREE > /dev/null") != 0)
          std::fprintf(stderr, "the copied tree differs!\n");
      }
      sh("sync");
    }
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0) {
        double t0 = now();
        sh("rm -r " + c + "/CPTREE/TREE");
        rm3 = std::min(rm3, now() - t0);
      } else {
        ours3 = std::min(ours3, our_delete("\\OUTTREE"));
        struct stat st {};
        if (stat((c + "/OUTTREE/D000").c_str(), &st) == 0) std::fprintf(stderr, "the tree was not deleted!\n");
      }
      sh("sync");
    }
  }
  std::printf("%d files of 1 KiB:  ours %.3f s (%.0f files/s)   cp -r %.3f s (%.0f files/s)   ratio %.2f (goal >= 0.5)\n",
              files, ours2, files / ours2, cp2, files / cp2, cp2 / ours2);
  std::printf("deleting %d files: ours %.3f s (%.0f files/s)   rm -r %.3f s (%.0f files/s)   ratio %.2f\n",
              files, ours3, files / ours3, rm3, files / rm3, rm3 / ours3);

  kv::shutdown();
  kv::ui::set_backend(nullptr);
  sh("rm -rf " + root);
  return 0;
}
