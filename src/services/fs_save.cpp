/*
 * Writes new contents under a random temporary name in the target's own directory, then moves that
 * file onto the target. Sharing the directory keeps both names on one drive, as fs_replace needs.
 * The handle must be closed before the move, and any failure up to then deletes only the temporary
 * file.
 */
#include "services/fs_save.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "services/fs.h"

namespace kv {
namespace {

// Directory part of a path, with its closing backslash ("C:\WINDOWS\"), or empty.
std::string dir_of(const std::string& path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

int fs_create_temp_beside(const char* path, std::string* temp) {
  static std::minstd_rand next(std::random_device{}());
  std::string dir = dir_of(path);
  for (int attempt = 0; attempt < 64; ++attempt) {
    // Twenty random bits give five hex digits, so the name keeps to 8.3 form: 0x1A2B becomes
    // KV_01A2B.TMP.
    char name[16];
    std::snprintf(name, sizeof name, "KV_%05X.TMP", static_cast<unsigned>(next() & 0xFFFFF));
    std::string candidate = dir + name;
    int h = fs_create_new(candidate.c_str());
    if (h >= 0) {
      *temp = candidate;
      return h;
    }
    if (fs_exists(candidate.c_str()) != 0) return -1;  // not a name clash: give up
  }
  return -1;
}

int fs_save_replacing(const char* path, const void* data, size_t n) {
  std::string temp;
  int h = fs_create_temp_beside(path, &temp);
  if (h < 0) return 2022;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  int r = 0;
  while (r == 0 && done < n) {
    // 100000 bytes go out as 61440 and then 38560.
    unsigned piece = static_cast<unsigned>(std::min<size_t>(n - done, 61440));
    if (fs_write(h, bytes + done, piece) != static_cast<long>(piece)) r = 2023;
    done += piece;
  }
  if (fs_close(h) != 0 && r == 0) r = 2020;
  if (r == 0)
    r = fs_exists(path) == 0 ? fs_replace(temp.c_str(), path) : fs_rename(temp.c_str(), path);
  if (r != 0) fs_delete_forced(temp.c_str(), true);
  return r;
}

}  // namespace kv
