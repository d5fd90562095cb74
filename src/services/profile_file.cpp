// Profile files on disk: read whole, changed in memory, replaced through a new file.
#include <algorithm>
#include <cstdio>
#include <string>

#include "services/fs.h"
#include "services/fs_save.h"
#include "services/profile.h"

namespace kv {
namespace {

// DOS attributes of an existing file, or -1 when there is none.
int attributes_of(const char* path) {
  FindRecord rec{};
  if (fs_find_first(path, 0x07, &rec) != 0) return -1;
  return rec.attr;
}

}  // namespace

bool profile_load(const char* path, ProfileText* out) {
  *out = ProfileText();
  if (!path || !*path) return false;
  int h = fs_open_read(path);
  if (h < 0) return fs_exists(path) != 0;  // a missing file is an empty profile
  std::string bytes;
  char chunk[4096];
  for (;;) {
    long n = fs_read(h, chunk, sizeof chunk);
    if (n < 0) {
      fs_close(h);
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  fs_close(h);
  *out = ProfileText(bytes);
  return true;
}

bool profile_save(const char* path, const ProfileText& ini) {
  if (!path || !*path) return false;
  std::string target(path);
  // A read-only profile is not written, as Windows refuses it; hidden and system stay on.
  int attr = attributes_of(target.c_str());
  if (attr >= 0 && (attr & 0x01)) return false;
  std::string bytes = ini.bytes();
  if (fs_save_replacing(target.c_str(), bytes.data(), bytes.size()) != 0) return false;
  if (attr > 0 && (attr & 0x06))
    fs_set_attributes(target.c_str(), static_cast<uint8_t>(attr | 0x20));
  return true;
}

int get_private_profile_string(const char* section, const char* key, const char* dflt,
                               char* buf, int size, const char* path) {
  ProfileText ini;
  profile_load(path, &ini);  // an unreadable file answers like an empty one
  return profile_string(ini, section, key, dflt, buf, size);
}

int get_private_profile_int(const char* section, const char* key, int dflt, const char* path) {
  ProfileText ini;
  profile_load(path, &ini);
  return profile_int(ini, section, key, dflt);
}

bool write_private_profile_string(const char* section, const char* key, const char* value,
                                  const char* path) {
  ProfileText ini;
  // Never write over a file that exists but could not be read.
  if (!profile_load(path, &ini)) return false;
  std::string before = ini.bytes();
  if (!profile_write(ini, section, key, value)) return false;
  if (ini.bytes() == before) return true;  // nothing changed: the file stays untouched
  return profile_save(path, ini);
}

namespace {
std::string win_ini() { return windows_file("win.ini"); }
}  // namespace

int get_profile_string(const char* section, const char* key, const char* dflt, char* buf,
                       int size) {
  std::string p = win_ini();
  return get_private_profile_string(section, key, dflt, buf, size, p.c_str());
}

int get_profile_int(const char* section, const char* key, int dflt) {
  std::string p = win_ini();
  return get_private_profile_int(section, key, dflt, p.c_str());
}

bool write_profile_string(const char* section, const char* key, const char* value) {
  std::string p = win_ini();
  return write_private_profile_string(section, key, value, p.c_str());
}

}  // namespace kv
