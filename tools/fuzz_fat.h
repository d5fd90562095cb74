// Fuzz target of the FAT driver: seeded mutations of a sound image (boot sector fields,
// FAT links, directory entries, truncation), each mounted, walked, read whole and written
// to. Nothing may crash, hang or touch bytes past the image. Header-only: the suite runs a
// short loop (tests/fat), bench/fat_fuzz.cpp a long one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/fat/fat_drive.h"

namespace fatfuzz {

struct Stats {
  int iterations = 0;
  int mounted = 0;     // mutated images the driver accepted
  int refused = 0;     // images refused with a reason
  long entries = 0;    // directory entries seen
  long bytes_read = 0;
};

inline void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string get_file(const std::string& path) {
  std::ifstream i(path, std::ios::binary);
  std::stringstream ss;
  ss << i.rdbuf();
  return ss.str();
}

// Walks a directory tree (depth and entry count bounded: a damaged volume may hold loops).
inline void walk(kv::dos::FatDrive& d, const std::string& dir, int depth, Stats& st, long& budget) {
  std::vector<kv::dos::DirItem> items;
  if (d.list(dir, items) != 0) return;
  for (auto& it : items) {
    if (--budget < 0) return;
    ++st.entries;
    if (it.name == "." || it.name == ".." || (it.attr & kv::dos::kAttrVolume)) continue;
    // Names with characters no path can carry are skipped (the machine shows them as errors).
    if (it.name.find_first_of("\\:") != std::string::npos || it.name.empty()) continue;
    std::string p = dir == "\\" ? "\\" + it.name : dir + "\\" + it.name;
    kv::dos::DirItem s;
    d.stat(p, s);
    if (it.attr & kv::dos::kAttrDirectory) {
      if (depth < 6) walk(d, p, depth + 1, st, budget);
      continue;
    }
    int fh = -1;
    if (d.open(p, kv::dos::OpenMode::Read, fh) != 0) continue;
    char buf[8192];
    for (int rounds = 0; rounds < 64; ++rounds) {
      size_t got = 0;
      if (d.read(fh, buf, sizeof buf, got) != 0 || got == 0) break;
      st.bytes_read += static_cast<long>(got);
    }
    d.close(fh);
  }
}

inline void mutate(std::string& img, std::mt19937& rng) {
  auto uni = [&](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
  size_t hot = std::min<size_t>(img.size(), 40 * 512);  // boot, FATs, root, first clusters
  int kind = static_cast<int>(uni(0, 5));
  int n = static_cast<int>(uni(1, 12));
  for (int i = 0; i < n && !img.empty(); ++i) {
    switch (kind) {
      case 0:  // boot sector fields
        img[uni(11, 40)] = static_cast<char>(rng());
        break;
      case 1: {  // interesting values in boot sector words
        static const uint16_t v[] = {0, 1, 2, 3, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 512, 4085, 4086};
        size_t at = uni(11, 36);
        uint16_t x = v[uni(0, 11)];
        img[at] = static_cast<char>(x);
        if (at + 1 < img.size()) img[at + 1] = static_cast<char>(x >> 8);
        break;
      }
      case 2:  // anywhere in the metadata
        img[uni(0, hot - 1)] = static_cast<char>(rng());
        break;
      case 3:  // FAT links: loops and links outside the volume
        img[uni(512, std::min<size_t>(hot, 19 * 512) - 1)] = static_cast<char>(uni(0, 255));
        break;
      case 4:  // directory entries: names, attributes, clusters, sizes
        img[uni(19 * 512, std::min<size_t>(hot, 40 * 512) - 1)] = static_cast<char>(rng());
        break;
      default:  // a truncated image
        img.resize(uni(0, img.size()));
        return;
    }
  }
}

// One iteration on the file `path` holding a mutated copy of `base`.
inline std::string one(const std::string& base, const std::string& path, std::mt19937& rng,
                       Stats& st) {
  std::string img = base;
  mutate(img, rng);
  put_file(path, img);
  ++st.iterations;
  kv::dos::FatDrive d(kv::dos::DriveKind::Image);
  std::string why;
  if (d.open_image(path, false, why) != 0) {
    ++st.refused;
    if (why.empty()) return "refused without a reason";
    return {};
  }
  ++st.mounted;
  long budget = 3000;
  walk(d, "\\", 0, st, budget);
  kv::dos::DiskFree df;
  d.disk_free(df);
  std::string lab;
  d.label(lab);
  // Writes on a damaged volume may fail, but must stay inside the image.
  int fh = -1;
  if (d.create("\\FUZZ.TMP", 0, false, fh) == 0) {
    std::string data(3000, 'z');
    size_t put = 0;
    d.write(fh, data.data(), data.size(), put);
    d.close(fh);
    d.remove("\\FUZZ.TMP");
  }
  d.make_dir("\\FUZZDIR");
  d.remove_dir("\\FUZZDIR");
  d.close_image();
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) != img.size()) return "the image changed size";
  return {};
}

// Returns an empty string, or what went wrong with the image file itself.
inline std::string run(const std::string& base, const std::string& path, uint32_t seed, int iterations,
                       Stats& st) {
  std::mt19937 rng(seed);
  for (int i = 0; i < iterations; ++i) {
    std::string e = one(base, path, rng, st);
    if (!e.empty()) return "iteration " + std::to_string(i) + ": " + e;
  }
  return {};
}

}  // namespace fatfuzz
