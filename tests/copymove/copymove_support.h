// A temporary machine for the copy, move and delete tests: host folders, FAT images made by
// mtools (with fault files where a test wants them), and the oracles that check results.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "dos/machine_fixture.h"
#include "platform/dos/drive.h"
#include "services/fs.h"
#include "support/oracle.h"

namespace cmtest {

inline std::string quoted(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// mformat of a new image of `kb` KB; false (with a test failure) without mtools.
inline bool make_image(const std::string& img, int kb) {
  if (!kvtest::require_tool("mformat")) return false;
  std::string out;
  int st = kvtest::run("mformat -C -i " + quoted(img) + " -f " + std::to_string(kb) + " :: 2>&1", &out);
  EXPECT_EQ(st, 0) << out;
  return st == 0;
}

inline bool fsck_clean(const std::string& img) {
  if (!kvtest::require_tool("fsck.fat")) return false;
  std::string out;
  int st = kvtest::run("fsck.fat -n " + quoted(img) + " 2>&1", &out);
  EXPECT_EQ(st, 0) << out;
  return st == 0;
}

// mdir -a -b of a directory of an image: one "::/PATH" line per entry.
inline std::string mdir(const std::string& img, const std::string& dir) {
  kvtest::require_tool("mdir");
  std::string out;
  kvtest::run("MTOOLS_SKIP_CHECK=1 mdir -a -b -i " + quoted(img) + " " + quoted("::" + dir) + " 2>&1", &out);
  return out;
}

inline std::string mtype(const std::string& img, const std::string& path) {
  kvtest::require_tool("mtype");
  std::string out;
  kvtest::run("MTOOLS_SKIP_CHECK=1 mtype -i " + quoted(img) + " " + quoted("::" + path), &out);
  return out;
}

// Deterministic bytes.
inline std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 16);
  }
  return s;
}

inline kv::dos::FindRecord look(const char* path) {
  kv::dos::FindRecord r{};
  EXPECT_EQ(kv::fs_find_first(path, 0x37, &r), 0) << path;
  return r;
}

// Names of "KV_" files left in a DOS directory ("C:\\DIR\\").
inline int leftovers(const std::string& dir) {
  kv::dos::FindRecord r{};
  int n = 0;
  std::string pat = dir + "KV_*.*";
  for (int k = kv::fs_find_first(pat.c_str(), 0x37, &r); k == 0; k = kv::fs_find_next(&r)) ++n;
  return n;
}

}  // namespace cmtest
