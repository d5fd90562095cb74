// Inputs shared by the packer tests.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "packer/data_tables.h"

namespace kvtest::pk {

// The first call builds the tables in a static buffer and later calls return the same pointer, so
// callers must not free it.
inline const uint8_t* tables() {
  static uint8_t t[kv::packer::kDataFileSize];
  static bool made = false;
  if (!made) {
    kv::packer::build_kstdata(t);
    made = true;
  }
  return t;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes
// everywhere. Each byte is the low eight bits of one draw.
inline std::vector<uint8_t> random_bytes(uint32_t seed, std::size_t n) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(g());
  return v;
}

// Text-like data: words from a small vocabulary, so there are matches of every length.
inline std::vector<uint8_t> text_bytes(uint32_t seed, std::size_t n) {
  static const char* words[] = {"le ", "fichier ", "disque ", "compactage ", "de ", "la ",
                                "répertoire ", "et ", "une ", "erreur ", "\r\n", "KVC ",
                                "série ", "0123456789 ", "abcdefghijklmnopqrstuvwxyz "};
  std::mt19937 g(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    std::string w = words[g() % (sizeof words / sizeof *words)];
    v.insert(v.end(), w.begin(), w.end());
  }
  // Whole words are added until n is reached or passed, so the last one may be cut here to give
  // exactly n bytes.
  v.resize(n);
  return v;
}

inline std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace kvtest::pk
