// Listing a big host directory through the DOS machine (find first/next, mask 0x37, half
// the names needing aliases) and then looking up every entry by its DOS name, against
// `ls -l` listing the same directory, in the same run. Prints both times and the ratio
// ls / ours (higher is better for us).
//   host_list [files]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/machine.h"
#include "services/fs.h"
#include "bench_clock.h"

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 20000;
  char tmpl[] = "/tmp/kv_bench_list.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl, c = dir + "/c";
  mkdir(c.c_str(), 0755);
  for (int i = 0; i < files; ++i) {
    char name[64];
    if (i % 2)
      std::snprintf(name, sizeof name, "F%07d.DAT", i);
    else
      std::snprintf(name, sizeof name, "a long file name %d.text", i);
    int fd = open((c + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) close(fd);
  }
  FILE* f = std::fopen((dir + "/machine.ini").c_str(), "w");
  std::fprintf(f, "[drives]\nC=dir:c\n");
  std::fclose(f);
  kv::dos::Machine m;
  std::string why;
  if (m.load(dir, why) != 0) return 1;
  kv::dos::Machine::set_current(&m);

  double best_ours = 1e9, best_ls = 1e9;
  long listed = 0;
  for (int round = 0; round < 3; ++round) {
    double t0 = now();
    std::vector<std::string> names;
    kv::FindRecord rec{};
    for (int r = kv::fs_find_first("C:\\*.*", 0x37, &rec); r == 0; r = kv::fs_find_next(&rec))
      names.emplace_back(rec.name);
    for (const std::string& n : names) {
      kv::FindRecord one{};
      if (kv::fs_find_first(("C:\\" + n).c_str(), 0x37, &one) != 0) {
        std::fprintf(stderr, "lookup of %s failed\n", n.c_str());
        return 1;
      }
    }
    double t1 = now();
    std::string cmd = "ls -l " + c + " > /dev/null";
    if (std::system(cmd.c_str()) != 0) return 1;
    double t2 = now();
    listed = static_cast<long>(names.size());
    best_ours = std::min(best_ours, t1 - t0);
    best_ls = std::min(best_ls, t2 - t1);
  }
  std::system(("rm -rf " + dir).c_str());
  if (listed != files) {
    std::fprintf(stderr, "listed %ld of %d files\n", listed, files);
    return 1;
  }
  std::printf("DOS listing + %ld lookups: %.3f s\n", listed, best_ours);
  std::printf("ls -l                   : %.3f s\n", best_ls);
  std::printf("ratio (ls / ours): %.2f\n", best_ls / best_ours);
  return 0;
}
