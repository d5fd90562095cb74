// A sparse host file of 5 GiB (three small stretches of data, holes between): our copy
// against cp(1), our compare against cmp(1), our verify against a plain read of the file
// (cat to /dev/null) and our SHA-256 list against sha256sum(1), on the same files in the
// same run. Times and our/peer ratios (below 1: we are faster); the disk the copies take.
//   big_sparse [size_in_GiB]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "fileops/byte_compare.h"
#include "fileops/fileops_commands.h"
#include "platform/dos/machine.h"
#include "search/checksum_command.h"
#include "services/fs.h"
#include "bench_clock.h"

namespace {

bool make_sparse(const std::string& path, uint64_t size) {
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0 || ftruncate(fd, off_t(size)) != 0) return false;
  const char* text = "a stretch of data";
  const uint64_t middle = size > 0x100000000ull ? 0xFFFFFFF0ull : size / 2;   // across 4 GiB where it reaches
  for (uint64_t at : {uint64_t(0), middle, size - 17})
    if (pwrite(fd, text, 17, off_t(at)) != 17) return false;
  close(fd);
  return true;
}

uint64_t disk_bytes(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : 0;
}

template <class F>
double timed(F fn, bool& ok) {
  double t0 = now();
  ok = fn() && ok;
  return now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t gib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 5;
  const uint64_t size = gib << 30;
  char tmpl[] = "/tmp/kv_bench_sparse.XXXXXX";
  if (!mkdtemp(tmpl)) return std::perror("mkdtemp"), 1;
  const std::string dir = tmpl, src = dir + "/SRC.BIN", ours = dir + "/OURS.BIN", cp = dir + "/CP.BIN";
  FILE* f = std::fopen((dir + "/machine.ini").c_str(), "w");
  std::fprintf(f, "[drives]\nC=dir:%s\n", dir.c_str());
  std::fclose(f);
  if (!make_sparse(src, size) || disk_bytes(src) > (64u << 20)) {
    std::fprintf(stderr, "%s cannot hold a sparse file\n", dir.c_str());
    return 1;
  }
  kv::dos::Machine m;
  std::string why;
  if (m.load(dir, why) != 0) return std::fprintf(stderr, "machine: %s\n", why.c_str()), 1;
  kv::dos::Machine::set_current(&m);

  bool ok = true;
  const double t_cp = timed([&] { return std::system(("cp " + src + " " + cp).c_str()) == 0; }, ok);
  const double t_ours = timed([&] { return kv::fs_copy_file(false, "C:\\SRC.BIN", "C:\\OURS.BIN", nullptr) == 0; }, ok);
  // Ours first: a peer that reads the holes leaves their zeros in the page cache, which a
  // read from the medium drops first.
  const double t_verify = timed([&] { return kv::read_test("C:\\SRC.BIN", true) == 0; }, ok);
  const std::string sums = dir + "/SUMS.TXT", peer_sums = dir + "/PEER.TXT";
  kv::remember_checked_file("C:\\SRC.BIN", "SRC.BIN");
  kv::checked_files_complete();
  const double t_list = timed([&] { return kv::save_sha256_list("C:\\SUMS.TXT") == 0; }, ok);
  const double t_cmpo = timed([&] { return kv::byte_compare("C:\\SRC.BIN", "C:\\OURS.BIN", true) == 0; }, ok);
  const double t_cmp = timed([&] { return std::system(("cmp " + src + " " + ours).c_str()) == 0; }, ok);
  const double t_cat = timed([&] { return std::system(("cat " + src + " > /dev/null").c_str()) == 0; }, ok);
  const double t_sum = timed([&] {
    return std::system(("cd " + dir + " && sha256sum SRC.BIN > " + peer_sums).c_str()) == 0;
  }, ok);
  FILE* a = std::fopen(sums.c_str(), "r");
  FILE* b = std::fopen(peer_sums.c_str(), "r");
  char la[256] = {}, lb[256] = {};
  const bool same = a && b && std::fgets(la, sizeof la, a) && std::fgets(lb, sizeof lb, b) && std::strcmp(la, lb) == 0;
  if (a) std::fclose(a);
  if (b) std::fclose(b);
  if (!same) std::fprintf(stderr, "the SHA-256 lists differ:\n  %s  %s", la, lb);
  ok = ok && same;
  std::printf("sparse file of %llu GiB\n", static_cast<unsigned long long>(gib));
  std::printf("copy   : ours %.3f s (%llu KiB on disk)  cp %.3f s (%llu KiB)  ratio %.2f\n", t_ours,
              static_cast<unsigned long long>(disk_bytes(ours) >> 10), t_cp,
              static_cast<unsigned long long>(disk_bytes(cp) >> 10), t_ours / t_cp);
  std::printf("compare: ours %.3f s  cmp %.3f s  ratio %.3f\n", t_cmpo, t_cmp, t_cmpo / t_cmp);
  std::printf("verify : ours %.3f s  cat > /dev/null %.3f s  ratio %.4f\n", t_verify, t_cat, t_verify / t_cat);
  std::printf("SHA-256: ours %.3f s  sha256sum %.3f s  ratio %.3f\n", t_list, t_sum, t_list / t_sum);
  for (const std::string& p : {src, ours, cp, sums, peer_sums, dir + "/machine.ini"}) unlink(p.c_str());
  rmdir(dir.c_str());
  if (!ok) std::fprintf(stderr, "a step failed\n");
  return ok ? 0 : 1;
}
