// Helpers of the FAT driver tests: mtools and fsck.fat as oracles, whole-file access
// through a Drive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "support/oracle.h"

namespace fattest {

// Runs an mtools command with the image check disabled; exit status.
int mtools(const std::string& args, std::string* out = nullptr);

struct MEntry {
  std::string name;  // upper-cased "NAME.EXT"
  int64_t size;      // -1 for a directory
};
// Entries of one directory as mdir lists them (hidden ones included, "." and ".." left out).
std::vector<MEntry> mdir_entries(const std::string& img, const std::string& dir);
// Free bytes as mdir reports them; -1 when not found.
int64_t mdir_free(const std::string& img);
// Contents of a file read by mcopy.
std::string mread(const std::string& img, const std::string& path);
// fsck.fat -n: true when it finds nothing to repair; its output in `report`.
bool fsck_clean(const std::string& img, std::string* report = nullptr);
// A new image made by mformat (size in KB as for -f, optional label).
void mformat(const std::string& img, int kb, const std::string& label = "");

// Whole files through a drive.
int put_file(kv::dos::Drive& d, const std::string& path, const std::string& data);
int get_file(kv::dos::Drive& d, const std::string& path, std::string& data);
// Names (and sizes) of a listing, without "." and "..", label left out.
std::vector<MEntry> listing(kv::dos::Drive& d, const std::string& dir);

// Deterministic bytes.
std::string pattern(size_t n, uint32_t seed);

}  // namespace fattest
