// Fuzz target of the archive reader and the LZHUF expander: seeded mutations of sound
// archives (every coding, with and without password, in two parts) and of sound code
// streams. Everything read is acted on in memory; nothing may crash, hang or give a
// result outside the messages the reader and the engine can return. Header-only: the
// suite runs a short loop (tests/packer), bench/packer_fuzz.cpp a long one.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "packer/data_tables.h"
#include "packer/lzhuf.h"
#include "packer/memory_parts.h"
#include "packer/sessions.h"

namespace packfuzz {

using namespace kv::packer;

struct Stats {
  int iterations = 0;
  int read_whole = 0;      // mutated archives read to their end record
  int refused = 0;         // stopped with a message
  long records = 0;
  long bytes_out = 0;
  int unexpected = 0;      // results outside the known messages
  int expand_ok = 0, expand_failed = 0;
};

inline const uint8_t* tables() {
  static uint8_t t[kDataFileSize];
  static bool made = false;
  if (!made) {
    build_kstdata(t);
    made = true;
  }
  return t;
}

inline bool known_result(int rc) {
  static const std::set<int> k = {0,    2017, 2018, 2020, 2022, 2023, 2051, 2054,
                                  2055, 2056, 2057, 2058, 2091, 3670};
  return k.count(rc) != 0;
}

inline std::vector<std::vector<uint8_t>> sound_archive(bool strong, bool password) {
  MemoryPartTarget target;
  PackSession s;
  WriterOptions o;
  o.strong = strong;
  o.limit = 4096;  // small parts: many cuts
  o.password = password ? "FUZZING1" : nullptr;
  o.stamp = {42, 2026, 1, 2};
  s.begin(target, tables(), o);
  std::mt19937 g(5);
  std::vector<uint8_t> text, noise(3000);
  const char* words[] = {"disque ", "fichier ", "KVC ", "\r\n", "aaaaaaaa", "      "};
  while (text.size() < 9000) {
    const char* w = words[g() % 6];
    text.insert(text.end(), w, w + std::strlen(w));
  }
  for (auto& b : noise) b = uint8_t(g());
  uint8_t stamp[4] = {1, 2, 3, 4};
  MemoryScratch scratch;
  std::string line;
  ArchiveRecord d = make_record("DOSSIER", "", kAttrDirectory, stamp, 0);
  s.begin_directory(d);
  ArchiveRecord f1 = make_record("TEXTE", "TXT", kAttrArchive, stamp, uint32_t(text.size()));
  MemoryContent c1(text);
  s.add_file(f1, c1, scratch, {}, &line);
  s.end_directory("DOSSIER", "");
  ArchiveRecord f2 = make_record("BRUIT", "BIN", kAttrArchive, stamp, uint32_t(noise.size()));
  MemoryContent c2(noise);
  s.add_file(f2, c2, scratch, {}, &line);
  s.finish();
  return target.parts;
}

inline void mutate(std::vector<std::vector<uint8_t>>& parts, std::mt19937& g) {
  int edits = 1 + int(g() % 6);
  for (int e = 0; e < edits && !parts.empty(); ++e) {
    auto& p = parts[g() % parts.size()];
    unsigned op = g() % 8;
    if (p.empty() && op < 5) op = 5;
    switch (op) {
      case 0: p[g() % p.size()] ^= uint8_t(1u << (g() % 8)); break;
      case 1: p[g() % p.size()] = uint8_t(g()); break;
      case 2: {  // a field of four bytes: sizes and lengths
        std::size_t at = g() % p.size();
        for (std::size_t i = at; i < at + 4 && i < p.size(); ++i) p[i] = uint8_t(g() % 3 == 0 ? 0xFF : g());
        break;
      }
      case 3: p.resize(g() % p.size()); break;
      case 4: p.erase(p.begin() + long(g() % p.size())); break;
      case 5: p.insert(p.begin() + long(p.empty() ? 0 : g() % p.size()), uint8_t(g())); break;
      case 6: if (parts.size() > 1) parts.erase(parts.begin() + long(g() % parts.size())); break;
      case 7: if (parts.size() > 1) std::swap(parts[0], parts[parts.size() - 1]); break;
    }
  }
}

// Reads an archive whole, extracting every file to memory.
inline int read_archive(const std::vector<std::vector<uint8_t>>& parts, Stats& st) {
  MemoryPartSource src;
  src.parts = parts;
  src.password = "FUZZING1";
  UnpackSession u;
  int rc = u.open(src, tables());
  MemoryScratch scratch;
  long budget = 100000;  // records; a sound archive has five
  while (rc == 0 && budget-- > 0) {
    ArchiveRecord r;
    EntryKind k;
    if ((rc = u.next(&r, &k)) != 0) break;
    if (k == EntryKind::End) {
      ++st.read_whole;
      break;
    }
    ++st.records;
    if (k == EntryKind::File) {
      MemoryTarget t;
      bool created = false;
      rc = u.extract(r, t, scratch, {}, &created);
      st.bytes_out += long(t.data.size());
    }
  }
  u.close();
  return rc;
}

inline void run(uint32_t seed, int iterations, Stats& st) {
  std::mt19937 g(seed);
  std::vector<std::vector<std::vector<uint8_t>>> bases;
  for (bool strong : {false, true})
    for (bool pw : {false, true}) bases.push_back(sound_archive(strong, pw));
  // Code streams for the expander.
  std::vector<uint8_t> plain(20000);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t("abcabcabd  \r\n"[i % 13] ^ (g() % 17 == 0));
  std::vector<uint8_t> code;
  lzhuf_compress_buffer(tables(), plain.data(), plain.size(), code);
  for (int i = 0; i < iterations; ++i) {
    ++st.iterations;
    auto parts = bases[g() % bases.size()];
    mutate(parts, g);
    int rc = read_archive(parts, st);
    if (rc) ++st.refused;
    if (!known_result(rc)) ++st.unexpected;
    std::vector<uint8_t> c = code, out;
    int edits = 1 + int(g() % 4);
    for (int e = 0; e < edits && !c.empty(); ++e) {
      std::size_t at = g() % c.size();
      if (g() % 5 == 0) c.resize(at); else c[at] = uint8_t(g());
    }
    int erc = lzhuf_expand_buffer(tables(), c.data(), c.size(), plain.size() + (g() % 100), out);
    if (erc == 0) ++st.expand_ok; else ++st.expand_failed;
    if (!known_result(erc)) ++st.unexpected;
  }
}

}  // namespace packfuzz
