// The file view's formatting: a 100 MB text file as text lines (against expand -t 8) and a
// 10 MB binary file as dump lines (against xxd), from the page cache, best of three rounds.
// Then the view as it runs: the first screen (file opened, 200 lines into the view store,
// one page read back), the wait for a page while the rest is made in the view's own slices
// (a page asked for as a slice starts waits for all of it), and paging through the finished
// store page by page. Goal: under 16 ms a page also while formatting.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fileops/view_store.h"
#include "platform/dos/machine.h"

#include "viewing/file_analysis.h"
#include "viewing/view_format.h"
#include "viewing/view_slice.h"
#include "bench_clock.h"

namespace {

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

struct StoreLines : kv::LineSink {
  int line(const std::string& s) override { return kv::add_view_text(s); }
};

// The view's own steps over one file: first screen, worst page wait while formatting, worst
// and mean page read once finished (50 lines a page).
template <class Fmt>
void view_run(const char* what, const std::string& path, Fmt fmt) {
  constexpr uint32_t kPage = 50;
  if (kv::view_store_open() != 0) {
    std::printf("%s: no view store\n", what);
    return;
  }
  StoreLines sink;
  std::vector<std::string> page;
  const double t0 = now();
  const int fd = open(path.c_str(), O_RDONLY);
  PosixSource src(fd);
  fmt.run(src, sink, 200);
  kv::view_read_lines(0, kPage, page);
  const double first = now() - t0;
  std::vector<double> waits;
  uint32_t top = 0;
  while (!fmt.done()) {
    const double t = now();
    kv::format_slice([&](size_t n) { return fmt.run(src, sink, n); }, [&] { return fmt.done(); });
    top = std::min(top + kPage, kv::view_line_count() - 1);
    kv::view_read_lines(top, kPage, page);
    waits.push_back(now() - t);
  }
  std::sort(waits.begin(), waits.end());
  const double worst_busy = waits.empty() ? 0 : waits.back();
  const double p99 = waits.empty() ? 0 : waits[waits.size() * 99 / 100];
  size_t over = 0;
  for (double w : waits) over += w >= 0.016;
  const double last = now() - t0;
  close(fd);
  kv::view_store_finish();
  const uint32_t n = kv::view_line_count();
  double worst_page = 0, sum = 0;
  uint32_t pages = 0;
  for (uint32_t at = 0; at < n; at += kPage, ++pages) {
    const double t = now();
    kv::view_read_lines(at, kPage, page);
    const double d = now() - t;
    worst_page = std::max(worst_page, d);
    sum += d;
  }
  std::printf("%s view: first screen %.2f ms, last line %.3f s, page wait while formatting in %lld ms slices: "
              "worst %.2f ms, 99%% %.2f ms, %zu of %zu slices over 16 ms (ratio worst/16 ms %.2f); "
              "paging %u pages: worst %.3f ms, mean %.4f ms\n",
              what, first * 1e3, last, (long long)std::chrono::milliseconds(kv::kFormatSlice).count(),
              worst_busy * 1e3, p99 * 1e3, over, waits.size(), worst_busy / 0.016, pages, worst_page * 1e3,
              sum / pages * 1e3);
  kv::view_store_free();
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
  // The analysis reads the file in the view's 2048-byte pieces; wc -L measures the longest
  // line (tabs to multiples of 8) of the same file.
  double t_an = 1e9;
  uint64_t longest = 0;
  for (int r = 0; r < 3; ++r) {
    const int fd = open(text.c_str(), O_RDONLY);
    std::vector<uint8_t> buf(kv::kViewBuffer);
    const double t = now();
    kv::FileAnalysis a;
    for (long long got; (got = ::read(fd, buf.data(), buf.size())) > 0;) a.add(buf.data(), size_t(got));
    a.finish();
    const std::vector<std::string> report = a.report();
    t_an = std::min(t_an, now() - t);
    longest = report.empty() ? 0 : a.longest_line;
    close(fd);
  }
  const double e_an = tool("wc -L '" + text + "' > /dev/null");
  std::printf("analysis 100 MB: longest line %llu, ours %.3f s, wc -L %.3f s, ratio %.2f\n",
              (unsigned long long)longest, t_an, e_an, t_an / e_an);
  kv::dos::Machine m;
  std::string why;
  const std::string mdir = dir + "/machine";
  std::filesystem::create_directories(mdir);
  if (FILE* ini = std::fopen((mdir + "/machine.ini").c_str(), "w")) {
    std::fprintf(ini, "[drives]\nC=dir:%s\n", mdir.c_str());
    std::fclose(ini);
  }
  if (m.load(mdir, why) != 0) {
    std::fprintf(stderr, "machine: %s\n", why.c_str());
    return 1;
  }
  kv::dos::Machine::set_current(&m);
  view_run("text 100 MB", text, kv::TextLines(kv::kViewText | kv::kViewTabs, 8));
  view_run("dump 10 MB", bin, kv::DumpLines(kv::kViewDump));
  std::filesystem::remove_all(dir);
  return 0;
}
