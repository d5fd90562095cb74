// Searching a 512 MiB file for a rare literal (against grep -F -c) and for a hex pattern with
// wildcards (against grep -P -c), and the table checksum of 1 GiB (against cksum and zlib's
// crc32 through Python), all from the page cache, best of three rounds each.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "search/char_rules.h"
#include "search/checksum.h"
#include "search/pattern_scan.h"
#include "bench_clock.h"

namespace {

// Measures search speed on a generated text file and checksum speed on a generated binary one,
// each beside command-line tools. make_file plants the literal; ours_search compiles a pattern and
// lets scan_file pull bytes through PosixFile and report finds to Count, while tool() times a
// shell command and keeps its output. Both keep the fastest of three rounds. Each data file is
// read once with cat before the timing starts, so the first side measured doesn't pay for the
// disk.
class PosixFile : public kv::ScanFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  int seek(uint64_t off) override { return lseek(fd_, off_t(off), SEEK_SET) < 0 ? -1 : 0; }
  // Repeats read() until n bytes are in, so a short count means the end of the file. An error
  // gives -1 even if some bytes had already arrived.
  long read(uint8_t* b, size_t n) override {
    size_t done = 0;
    while (done < n) {
      const ssize_t r = ::read(fd_, b + done, n - done);
      if (r < 0) return -1;
      if (r == 0) break;
      done += size_t(r);
    }
    return long(done);
  }
  long write(const uint8_t*, size_t) override { return -1; }

 private:
  int fd_;
};

// Only tallies the finds; the context and the buffer passed to found() are left untouched.
struct Count : kv::ScanHandler {
  int poll() override { return 0; }
  int found(uint64_t, const kv::MatchContext&, uint8_t*) override {
    ++n;
    return 0;
  }
  long n = 0;
};

// Random text lines: letters, blanks and line ends, with `needle` put in `times` places.
void make_file(const std::string& path, size_t size, const std::string& needle, int times, unsigned seed) {
  std::string d(size, ' ');
  std::mt19937 rng(seed);
  for (size_t i = 0; i < size; ++i) {
    const unsigned r = rng() % 64;
    // Of the 64 values, 0-25 give small letters, 26-51 capitals, 52-61 a blank and 62-63 a line
    // end. So 30 becomes 'E', and a line ends about every 32 characters.
    d[i] = r < 52 ? char(r < 26 ? 'a' + r : 'A' + r - 26) : r < 62 ? ' ' : '\n';
  }
  // Each needle replaces as many bytes as it has, so the size stays the same, and the modulus
  // keeps it from running past the end. The fixed seed puts the needles in the same places on each
  // run.
  for (int k = 0; k < times; ++k) d.replace(size_t(rng() % (size - needle.size())), needle.size(), needle);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(d.data(), 1, d.size(), f);
  std::fclose(f);
}

// Lowers `best` only when a round beats it, so callers start it high. Returns the finds of the
// last round, or -1 if the pattern doesn't compile. Compiling and building the finder stay outside
// the timing.
long ours_search(const std::string& path, const std::string& text, double& best) {
  kv::SearchPattern p;
  if (kv::compile_search_pattern(text, false, false, kv::windows_char_rules(), p, nullptr)) return -1;
  const kv::PatternFinder finder(p);
  long n = 0;
  for (int r = 0; r < 3; ++r) {
    const int fd = open(path.c_str(), O_RDONLY);
    PosixFile f(fd);
    Count c;
    const double t0 = now();
    kv::scan_file(f, finder, c);
    best = std::min(best, now() - t0);
    close(fd);
    n = c.n;
  }
  return n;
}

// The time includes starting the shell and draining its output. `out` ends up with the text of the
// last round only.
double tool(const std::string& cmd, std::string* out = nullptr) {
  double best = 1e9;
  for (int r = 0; r < 3; ++r) {
    const double t0 = now();
    FILE* p = popen(cmd.c_str(), "r");
    std::string s;
    char b[256];
    while (p && std::fgets(b, sizeof b, p)) s += b;
    if (p) pclose(p);
    best = std::min(best, now() - t0);
    if (out) *out = s;
  }
  return best;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const std::string dir = fs::temp_directory_path().string() + "/kv_bench_search";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = dir + "/big.txt";
  const size_t size = 512u << 20;
  make_file(file, size, "Kestrelvane", 5, 1);
  tool("cat " + file + " > /dev/null");   // into the page cache
  const double mb = double(size) / 1048576.0;

  double t_lit = 1e9;
  const long n_lit = ours_search(file, "Kestrelvane", t_lit);
  std::string g_lit;
  // -c counts matching lines, not matches, so it equals our count only while no line holds two.
  const double t_grep_f = tool("LC_ALL=C grep -F -c Kestrelvane " + file, &g_lit);
  std::printf("search of a 512 MiB text file for a rare literal (5 finds; best of 3)\n");
  std::printf("  ours         : %8.1f MB/s  %ld finds\n", mb / t_lit, n_lit);
  std::printf("  grep -F -c   : %8.1f MB/s  %s", mb / t_grep_f, g_lit.c_str());
  // Their time over ours, which is a ratio of speeds: above 1 means ours is faster.
  std::printf("  ratio        : %.2f of grep -F\n", t_grep_f / t_lit);

  double t_hex = 1e9;
  const long n_hex = ours_search(file, ".4B?.73?.72", t_hex);
  std::string g_hex;
  // grep's dot doesn't match a line end, and lines are counted here too, so this figure need not
  // equal our finds.
  const double t_grep_p = tool("LC_ALL=C grep -P -c '\\x4B.\\x73.\\x72' " + file, &g_hex);
  std::printf("search of the same file for the hex pattern .4B?.73?.72 (K?s?r)\n");
  std::printf("  ours         : %8.1f MB/s  %ld finds\n", mb / t_hex, n_hex);
  if (!g_hex.empty() && g_hex.back() == '\n') g_hex.pop_back();
  std::printf("  grep -P -c   : %8.1f MB/s  %s lines\n", mb / t_grep_p, g_hex.c_str());
  std::printf("  ratio        : %.2f of grep -P\n", t_grep_p / t_hex);
  fs::remove(file);

  // Checksums of 1 GiB.
  const std::string gig = dir + "/gig.bin";
  {
    // 2^20 words of 4 bytes make a 4 MiB block; 256 of them make 1 GiB without holding it all in
    // memory.
    std::vector<uint32_t> block(1 << 20);
    std::mt19937 rng(2);
    FILE* f = std::fopen(gig.c_str(), "wb");
    for (int i = 0; i < 256; ++i) {
      for (auto& x : block) x = rng();
      std::fwrite(block.data(), 4, block.size(), f);
    }
    std::fclose(f);
  }
  tool("cat " + gig + " > /dev/null");
  double t_sum = 1e9;
  uint32_t sum = 0;
  std::vector<uint8_t> buf(100 * kv::kChecksumPiece);
  for (int r = 0; r < 3; ++r) {
    // Opening and closing count here, unlike in ours_search.
    const double t0 = now();
    const int fd = open(gig.c_str(), O_RDONLY);
    kv::FileChecksum c;
    ssize_t got;
    while ((got = ::read(fd, buf.data(), buf.size())) > 0) c.add(buf.data(), size_t(got));
    close(fd);
    sum = c.value();
    t_sum = std::min(t_sum, now() - t0);
  }
  const double t_cksum = tool("cksum " + gig + " > /dev/null");
  // Each crc32 call starts from the previous result, so c covers the whole file and not just the
  // last piece.
  const double t_zlib = tool("python3 -c \"import zlib,sys\nf=open(sys.argv[1],'rb')\nc=0\nwhile True:\n"
                             " b=f.read(1<<20)\n if not b: break\n c=zlib.crc32(b,c)\n\" " + gig);
  // The size in MiB, so the figures below come out per second in the same unit as those of the
  // searches.
  const double gb = 1024.0;
  std::printf("checksum of 1 GiB (best of 3)\n");
  std::printf("  ours         : %8.1f MB/s  %08X\n", gb / t_sum, sum);
  std::printf("  cksum        : %8.1f MB/s\n", gb / t_cksum);
  std::printf("  zlib crc32   : %8.1f MB/s (Python, 1 MiB reads)\n", gb / t_zlib);
  std::printf("  ratio        : %.2f of cksum, %.2f of zlib crc32\n", t_cksum / t_sum, t_zlib / t_sum);
  fs::remove_all(dir);
  return 0;
}
