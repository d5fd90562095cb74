// fs_copy_file of a 1 GiB file on a host-directory drive against cp(1) on the same file in
// the same run. Prints both throughputs and our/cp ratio (higher is better for us).
//   fs_copy [size_in_MiB]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/machine.h"
#include "services/fs.h"
#include "bench_clock.h"

namespace {

bool make_file(const std::string& path, size_t bytes) {
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  std::vector<char> buf(1 << 20);
  uint32_t x = 12345;
  for (char& c : buf) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  size_t done = 0;
  while (done < bytes) {
    size_t n = std::min(buf.size(), bytes - done);
    buf[0] = static_cast<char>(done >> 20);  // no two MiB alike
    if (write(fd, buf.data(), n) != static_cast<ssize_t>(n)) {
      close(fd);
      return false;
    }
    done += n;
  }
  fsync(fd);
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  size_t bytes = mib << 20;
  char tmpl[] = "/tmp/kv_bench_copy.XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string dir = tmpl;
  std::string src = dir + "/SRC.BIN", dst = dir + "/DST.BIN";
  std::string ini = dir + "/machine.ini";
  FILE* f = std::fopen(ini.c_str(), "w");
  std::fprintf(f, "[drives]\nC=dir:%s\n", dir.c_str());
  std::fclose(f);
  if (!make_file(src, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", src.c_str());
    return 1;
  }
  kv::dos::Machine m;
  std::string why;
  if (m.load(dir, why) != 0) {
    std::fprintf(stderr, "machine: %s\n", why.c_str());
    return 1;
  }
  kv::dos::Machine::set_current(&m);

  // Each copy starts from the same state: no target, nothing dirty waiting to be written;
  // the order alternates so that neither side always runs first.
  auto run_cp = [&]() {
    std::string cmd = "cp " + src + " " + dst;
    return std::system(cmd.c_str()) == 0;
  };
  auto run_ours = [&]() {
    return kv::fs_copy_file(false, "C:\\SRC.BIN", "C:\\DST.BIN", nullptr) == 0;
  };
  auto timed = [&](auto fn, double& best) {
    unlink(dst.c_str());
    sync();
    double t0 = now();
    bool ok = fn();
    double t = now() - t0;
    struct stat st {};
    if (!ok || stat(dst.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != bytes) return false;
    best = std::min(best, t);
    return true;
  };
  double best_ours = 1e9, best_cp = 1e9;
  for (int round = 0; round < 4; ++round) {
    bool ok = round % 2 ? timed(run_ours, best_ours) && timed(run_cp, best_cp)
                        : timed(run_cp, best_cp) && timed(run_ours, best_ours);
    if (!ok) {
      std::fprintf(stderr, "a copy failed\n");
      return 1;
    }
  }
  unlink(dst.c_str());
  unlink(src.c_str());
  unlink(ini.c_str());
  rmdir(dir.c_str());

  double ours = static_cast<double>(mib) / best_ours, cp = static_cast<double>(mib) / best_cp;
  std::printf("fs_copy_file: %zu MiB in %.3f s = %.0f MiB/s\n", mib, best_ours, ours);
  std::printf("cp          : %zu MiB in %.3f s = %.0f MiB/s\n", mib, best_cp, cp);
  std::printf("ratio (ours / cp): %.2f\n", ours / cp);
  return 0;
}
