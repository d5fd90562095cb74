// The strong-coding engine on one corpus made from this machine's files: compression and
// expansion speed and ratio, beside gzip -6 (the command) and liblhasa's "-lh1-" decoder
// (the same code stream, so the same ratio).
//   packer_engine [expand]
// "expand" times the decoder alone: best of five expansions of each row beside liblhasa's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "packer/data_tables.h"
#include "packer/lzhuf.h"

extern "C" {
#include <lha_decoder.h>
#include "bench_clock.h"
}

namespace fs = std::filesystem;
using namespace kv::packer;

namespace {

// Up to `limit` bytes from regular files under dir (sorted walk, files up to 1 MB).
std::vector<uint8_t> gather(const char* dir, std::size_t limit, bool text_only) {
  // The paths are collected and sorted before reading, because a directory walk has no fixed
  // order; the same files on disk then give the same bytes.
  std::vector<fs::path> files;
  std::error_code ec;
  // increment(ec) reports an error through ec where ++ would throw, so a failing walk ends early
  // and keeps the files found so far.
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // is_regular_file follows links, so links are excluded on their own; otherwise a file could
    // come in twice.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    auto ext = it->path().extension().string();
    if (text_only && (ext == ".gz" || ext == ".xz" || ext == ".bz2" || ext == ".png" || ext == ".jpg" ||
                      ext == ".zip" || ext == ".pdf"))
      continue;
    auto sz = it->file_size(ec);
    // Empty files and those over 1,048,576 bytes are left out, so no single file can fill the 8
    // MiB that main asks for.
    if (ec || sz == 0 || sz > (1u << 20)) continue;
    files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::vector<uint8_t> out;
  for (const auto& p : files) {
    // The last file may overshoot the limit by nearly 1 MiB; the surplus is cut after the loop. A
    // small directory gives fewer bytes than the limit.
    if (out.size() >= limit) break;
    std::ifstream f(p, std::ios::binary);
    std::vector<char> buf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    out.insert(out.end(), buf.begin(), buf.end());
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

// Read position in a code buffer, passed to feed as its user pointer. It does not own the vector,
// which must outlive the decoder.
struct Feed {
  const std::vector<uint8_t>* code;
  std::size_t pos = 0;
};
// Callback through which liblhasa pulls its input. len is cut to what is left: with 10 bytes left
// and 64 asked for, it copies 10, and the next call returns 0 for the end.
size_t feed(void* buf, size_t len, void* user) {
  Feed* f = static_cast<Feed*>(user);
  std::size_t left = f->code->size() - f->pos;
  if (len > left) len = left;
  std::memcpy(buf, f->code->data() + f->pos, len);
  f->pos += len;
  return len;
}

// out must come in at its full expanded size: that length is given to the decoder and also ends
// the loop. Data arrives in pieces, and a read of 0 means no more will come, so a result below
// out.size() tells the caller of a failure.
std::size_t lhasa_decode(const std::vector<uint8_t>& code, std::vector<uint8_t>& out) {
  char name[] = "-lh1-";
  Feed f{&code};
  LHADecoder* d = lha_decoder_new(lha_decoder_for_name(name), feed, &f, out.size());
  std::size_t got = 0;
  while (got < out.size()) {
    std::size_t n = lha_decoder_read(d, out.data() + got, out.size() - got);
    if (!n) break;
    got += n;
  }
  lha_decoder_free(d);
  return got;
}

struct Row {
  const char* name;
  std::vector<uint8_t> data;
};

// The decoder alone, best of five runs on each side.
int expand_only(const uint8_t* tables, const std::vector<Row>& rows) {
  std::printf("%-9s %9s | %8s %8s | %7s\n", "data", "MB", "expand", "lhasa", "ratio");
  bool ok = true;
  for (const auto& r : rows) {
    double mb = double(r.data.size()) / 1e6;
    std::vector<uint8_t> code, back, theirs(r.data.size());
    // Packed once, outside the clock; the five rounds expand the same code.
    if (lzhuf_compress_buffer(tables, r.data.data(), r.data.size(), code)) return 1;
    double ours = 1e9, lh = 1e9;
    for (int round = 0; round < 5; ++round) {
      double t0 = now();
      int rc = lzhuf_expand_buffer(tables, code.data(), code.size(), r.data.size(), back);
      double t1 = now();
      std::size_t got = lhasa_decode(code, theirs);
      double t2 = now();
      // A mismatch only clears ok: the table is still printed in full, and the exit status becomes
      // 1.
      if (rc || back != r.data || got != r.data.size() || theirs != r.data) ok = false;
      ours = std::min(ours, t1 - t0);
      lh = std::min(lh, t2 - t1);
    }
    // The speed ratio is the inverse of the time ratio: 0.02 s against liblhasa's 0.03 s gives lh
    // / ours = 1.50.
    std::printf("%-9s %9.2f | %8.1f %8.1f | %7.2f\n", r.name, mb, mb / ours, mb / lh, lh / ours);
  }
  // Small files, each its own code (a fresh tree every time), as an unpack of many files.
  {
    // Relies on main adding the text row first.
    const std::vector<uint8_t>& text = rows[0].data;
    std::mt19937 g(42);
    std::vector<std::vector<uint8_t>> plain, codes;
    std::size_t at = 0, total = 0;
    for (int i = 0; i < 2000 && at < text.size(); ++i) {
      // Consecutive slices of 200 to 3199 bytes, clipped where the text runs out; a short text
      // gives fewer than 2000 files.
      std::size_t n = std::min<std::size_t>(200 + g() % 3000, text.size() - at);
      plain.emplace_back(text.begin() + long(at), text.begin() + long(at + n));
      at += n;
      total += n;
      codes.emplace_back();
      if (lzhuf_compress_buffer(tables, plain.back().data(), n, codes.back(), nullptr, 0)) return 1;
    }
    double ours = 1e9, lh = 1e9;
    std::vector<uint8_t> back;
    for (int round = 0; round < 5; ++round) {
      double t0 = now();
      for (std::size_t i = 0; i < codes.size(); ++i) {
        // The comparison is inside the clock here and in the liblhasa loop, so both sides carry
        // it.
        if (lzhuf_expand_buffer(tables, codes[i].data(), codes[i].size(), plain[i].size(), back) ||
            back != plain[i])
          ok = false;
      }
      double t1 = now();
      for (std::size_t i = 0; i < codes.size(); ++i) {
        std::vector<uint8_t> theirs(plain[i].size());
        if (lhasa_decode(codes[i], theirs) != plain[i].size() || theirs != plain[i]) ok = false;
      }
      double t2 = now();
      ours = std::min(ours, t1 - t0);
      lh = std::min(lh, t2 - t1);
    }
    double mb = double(total) / 1e6;
    std::printf("%-9s %9.2f | %8.1f %8.1f | %7.2f\n", "2000 text", mb, mb / ours, mb / lh, lh / ours);
  }
  std::printf("expand in MB/s; ratio = our speed / liblhasa's (above 1: faster).\n");
  if (!ok) std::printf("round trip FAILED\n");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  uint8_t tables[kDataFileSize];
  // The compressor and the expander both take these tables, so they are built before any row is
  // coded.
  build_kstdata(tables);
  std::vector<Row> rows;
  rows.push_back({"text", gather("/usr/share/doc", 8u << 20, true)});
  rows.push_back({"binaries", gather("/usr/bin", 8u << 20, false)});
  // Zeros and random bytes are the two extremes: one long repeat, and data with next to nothing to
  // gain.
  rows.push_back({"zeros", std::vector<uint8_t>(4u << 20, 0)});
  std::vector<uint8_t> rnd(4u << 20);
  std::mt19937 g(1);
  for (auto& b : rnd) b = uint8_t(g());
  rows.push_back({"random", rnd});
  std::vector<uint8_t> all;
  // Joined before it is pushed, so the row holds the four above and not itself: at most 8 + 8 + 4
  // + 4 = 24 MiB.
  for (auto& r : rows) all.insert(all.end(), r.data.begin(), r.data.end());
  rows.push_back({"corpus", all});
  if (argc > 1 && std::strcmp(argv[1], "expand") == 0) return expand_only(tables, rows);

  fs::path tmp = fs::temp_directory_path() / ("kv_bench_packer_" + std::to_string(std::random_device{}()));
  fs::create_directories(tmp);
  std::printf("%-9s %9s | %8s %8s %8s %7s | %8s %7s | %8s %7s | %7s %7s\n", "data", "MB", "comp",
              "1 thread", "gz-6", "ratio", "expand", "lhasa", "ratio", "gzip", "ours%", "gz%");
  bool ok = true;
  for (auto& r : rows) {
    double mb = double(r.data.size()) / 1e6;
    std::vector<uint8_t> code, back;
    LzhufStats st;
    double t0 = now();
    int rc = lzhuf_compress_buffer(tables, r.data.data(), r.data.size(), code, &st);
    double t1 = now();
    // The same input searched by the coder's own thread: the code must not change.
    std::vector<uint8_t> code1;
    double s0 = now();
    int rc1 = lzhuf_compress_buffer(tables, r.data.data(), r.data.size(), code1, nullptr, 0);
    double s1 = now();
    if (rc1 || code1 != code) {
      std::printf("%s: one-thread code DIFFERS\n", r.name);
      ok = false;
    }
    double e0 = now();
    int rc2 = lzhuf_expand_buffer(tables, code.data(), code.size(), r.data.size(), back);
    double t2 = now();
    std::vector<uint8_t> theirs(r.data.size());
    std::size_t got = lhasa_decode(code, theirs);
    double t3 = now();
    // Both expansions must match the input: ours shows the round trip, and liblhasa's shows that
    // the code can be read as -lh1- by another decoder.
    if (rc || rc2 || back != r.data || got != r.data.size() || theirs != r.data) {
      std::printf("%s: round trip FAILED (%d %d)\n", r.name, rc, rc2);
      ok = false;
    }
    // gzip -6 on the same bytes, through the command.
    fs::path in = tmp / "in.bin", out = tmp / "in.gz";
    {
      // The block closes the stream, so gzip finds the whole file.
      std::ofstream f(in, std::ios::binary);
      f.write(reinterpret_cast<const char*>(r.data.data()), std::streamsize(r.data.size()));
    }
    double g0 = now();
    // gzip's time includes starting the process and reading the file, while ours runs from memory
    // to memory.
    std::string cmd = "gzip -6 -c '" + in.string() + "' > '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0) ok = false;
    double g1 = now();
    double gz_size = double(fs::file_size(out));
    cmd = "gzip -d -c '" + out.string() + "' > /dev/null";
    double g2 = now();
    if (std::system(cmd.c_str()) != 0) ok = false;
    double g3 = now();
    double comp = mb / (t1 - t0), exp = mb / (t2 - e0), lh = mb / (t3 - t2);
    std::printf("%-9s %9.2f | %8.1f %8.1f %8.1f %7.2f | %8.1f %7.1f | %8.2f %7.1f | %7.1f %7.1f\n",
                r.name, mb, comp, mb / (s1 - s0), mb / (g1 - g0), comp / (mb / (g1 - g0)), exp, lh,
                exp / lh, mb / (g3 - g2),
                100.0 * double(code.size()) / double(r.data.size()), 100.0 * gz_size / double(r.data.size()));
  }
  std::printf("comp/expand in MB/s (comp: the search on worker threads, %u cores here; 1 thread:\n"
              "the coder's thread only, same code); comp ratio = ours / gzip -6; expand ratio = ours / liblhasa "
              "(same stream); ours%% and gz%% = output size in %% of input.\n"
              "goals: compress > 23 MB/s, expand faster than liblhasa.\n",
              std::thread::hardware_concurrency());
  fs::remove_all(tmp);
  // The exit status covers the round trips, the equal one-thread code and the gzip commands;
  // missing a speed goal does not change it.
  return ok ? 0 : 1;
}
