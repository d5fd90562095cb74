// The file view's formatting: a 100 MB text file as text lines (against expand -t 8) and a
// 10 MB binary file as dump lines (against xxd), from the page cache, best of three rounds.
// The view formats a file whole before its first screen, so the first figure is also the
// time to the first screen.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "viewing/view_format.h"

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class PosixSource : public kv::ByteSource {
 public:
  explicit PosixSource(int fd) : fd_(fd) {}
  long long read(uint8_t* b, size_t n) override { return ::read(fd_, b, n); }

 private:
  int fd_;
};

struct Count : kv::LineSink {
  int line(const std::string& s) override {
    ++n;
    bytes += s.size();
    return 0;
  }
  uint64_t n = 0, bytes = 0;
};

double tool(const std::string& cmd) {
  double best = 1e9;
  for (int r = 0; r < 3; ++r) {
    const double t = now();
    if (std::system(cmd.c_str()) != 0) return -1;
    best = std::min(best, now() - t);
  }
  return best;
}

template <class F>
double ours(const std::string& path, F run, Count& c) {
  double best = 1e9;
  for (int r = 0; r < 3; ++r) {
    const int fd = open(path.c_str(), O_RDONLY);
    PosixSource src(fd);
    c = Count{};
    const double t = now();
    run(src, c);
    best = std::min(best, now() - t);
    close(fd);
  }
  return best;
}

}  // namespace

int main() {
  const std::string dir = std::filesystem::temp_directory_path() / "kv_bench_view";
  std::filesystem::create_directories(dir);
  const std::string text = dir + "/text.txt", bin = dir + "/bin.dat";
  {
    std::mt19937 rng(7);
    FILE* f = std::fopen(text.c_str(), "wb");
    std::string line;
    size_t total = 0;
    while (total < 100u << 20) {
      line.assign(10 + rng() % 90, 'a');
      for (auto& ch : line) ch = char('a' + rng() % 26);
      line[rng() % line.size()] = '\t';
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), f);
      total += line.size();
    }
    std::fclose(f);
    f = std::fopen(bin.c_str(), "wb");
    for (size_t i = 0; i < (10u << 20); ++i) std::fputc(int(rng() & 0xFF), f);
    std::fclose(f);
  }
  Count c;
  const double t_text = ours(text, [](PosixSource& s, Count& k) { kv::view_text_lines(s, kv::kViewText | kv::kViewTabs, 8, k); }, c);
  const uint64_t lines = c.n;
  const double e_text = tool("expand -t 8 '" + text + "' > /dev/null");
  const double t_dump = ours(bin, [](PosixSource& s, Count& k) { kv::view_dump_lines(s, kv::kViewDump, k); }, c);
  const double e_dump = tool("xxd -g 1 '" + bin + "' > /dev/null");
  std::printf("text 100 MB: %llu lines, ours %.3f s, expand %.3f s, ratio %.2f\n", (unsigned long long)lines, t_text,
              e_text, t_text / e_text);
  std::printf("dump 10 MB: %llu lines, ours %.3f s, xxd %.3f s, ratio %.2f\n", (unsigned long long)c.n, t_dump, e_dump,
              t_dump / e_dump);
  std::filesystem::remove_all(dir);
  return 0;
}
