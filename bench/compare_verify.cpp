// The byte compare of an identical pair against cmp(1), the read test (verify) of a file
// whose pages were dropped from the cache against cat FILE > /dev/null, and attributes set
// on 10,000 files against chmod -R, all on a host-directory drive in the same run.
//   compare_verify [size_in_MiB] [files]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fileops/byte_compare.h"
#include "fileops/fileops_commands.h"
#include "platform/dos/machine.h"
#include "services/fs.h"
#include "bench_clock.h"

namespace {

// The bytes come from a generator with a fixed seed, so two calls with the same size write
// identical files, which the compare in main depends on. One 1 MiB buffer is written again and
// again, the last time cut to what remains; a short write counts as a failure.
bool make_file(const std::string& path, size_t bytes) {
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  std::vector<char> buf(1 << 20);
  uint32_t x = 12345;
  for (char& c : buf) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  for (size_t done = 0; done < bytes;) {
    size_t n = std::min(buf.size(), bytes - done);
    // Stamps each block with its MiB number so that neighbouring blocks differ: at done = 3 MiB
    // the first byte is 3. The value wraps after 256 blocks.
    buf[0] = static_cast<char>(done >> 20);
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

void drop_cache(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  // POSIX_FADV_DONTNEED leaves dirty pages in the cache, so the file is synced first. Length 0
  // means up to the end of the file.
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

// Gives the shortest round in seconds, or -1 as soon as one round fails, so a negative time in the
// report marks a failed step. Everything fn does is timed, including the cache dropping of cold(),
// on both sides alike.
template <class Fn>
double best_of(int rounds, Fn fn) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    double t0 = now();
    if (!fn()) return -1;
    best = std::min(best, now() - t0);
  }
  return best;
}

// Divides the tool's time by ours: 2.0 s against our 0.5 s prints 4.00, so above 1 we are faster.
void ratio(const char* what, const char* tool, double ours, double theirs) {
  std::printf("%-28s ours %.3f s, %s %.3f s, ratio (%s time / ours) %.2f\n", what, ours, tool, theirs, tool,
              theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const int files = argc > 2 ? std::atoi(argv[2]) : 10000;
  char tmpl[] = "/var/tmp/kv_bench_cmp.XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = tmpl;
  const std::string a = dir + "/A.BIN", b = dir + "/B.BIN", ini = dir + "/machine.ini";
  // Maps C: to the temporary directory, so C:\A.BIN and the host path in a are one file. It has to
  // be written before load() is given the directory.
  FILE* f = std::fopen(ini.c_str(), "w");
  std::fprintf(f, "[drives]\nC=dir:%s\n", dir.c_str());
  std::fclose(f);
  if (!make_file(a, mib << 20) || !make_file(b, mib << 20)) {
    std::fprintf(stderr, "cannot write the files\n");
    return 1;
  }
  kv::dos::Machine m;
  std::string why;
  if (m.load(dir, why) != 0) {
    std::fprintf(stderr, "machine: %s\n", why.c_str());
    return 1;
  }
  kv::dos::Machine::set_current(&m);

  // Compare: both read past the cache on our side; cmp is given the same cold start.
  auto cold = [&] {
    drop_cache(a);
    drop_cache(b);
    return true;
  };
  double ours = best_of(2, [&] { return cold() && kv::byte_compare("C:\\A.BIN", "C:\\B.BIN", true) == 0; });
  double cmp = best_of(2, [&] { return cold() && std::system(("cmp " + a + " " + b).c_str()) == 0; });
  ratio("compare (identical pair)", "cmp", ours, cmp);

  ours = best_of(2, [&] { return cold() && kv::read_test("C:\\A.BIN", true) == 0; });
  double cat = best_of(2, [&] { return cold() && std::system(("cat " + a + " > /dev/null").c_str()) == 0; });
  ratio("verify (cache dropped)", "cat", ours, cat);
  unlink(a.c_str());
  unlink(b.c_str());

  // Attributes: read-only set on every file of a tree of 100 directories.
  const std::string tree = dir + "/T";
  mkdir(tree.c_str(), 0755);
  std::vector<std::string> dos_paths;
  // A directory is made when its first file comes up: i = 250 gives D2/F50.TXT, inside the D2 made
  // at i = 200.
  for (int i = 0; i < files; ++i) {
    const std::string sub = tree + "/D" + std::to_string(i / 100);
    if (i % 100 == 0) mkdir(sub.c_str(), 0755);
    const std::string name = "F" + std::to_string(i % 100) + ".TXT";
    close(open((sub + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
    dos_paths.push_back("C:\\T\\D" + std::to_string(i / 100) + "\\" + name);
  }
  // One round only, since a second would set an attribute the files already have.
  ours = best_of(1, [&] {
    for (const std::string& p : dos_paths)
      if (kv::fs_set_attributes(p.c_str(), kv::dos::kAttrReadOnly) != 0) return false;
    return true;
  });
  double chmod = best_of(1, [&] { return std::system(("chmod -R u+w " + tree).c_str()) == 0; });
  ratio("attributes of 10,000 files", "chmod -R", ours, chmod);
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
