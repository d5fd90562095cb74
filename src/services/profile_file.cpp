// Profile files on disk: read whole, changed in memory, replaced through a new file.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "services/fs.h"
#include "services/profile.h"

namespace kv {
namespace {

// Directory part of a path, with its closing backslash ("C:\WINDOWS\"), or empty.
std::string dir_of(const std::string& path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Creates a new "KV_" file beside `path`; the handle, or -1. Its name goes to *temp.
int create_temp_beside(const std::string& path, std::string* temp) {
  static std::minstd_rand next(std::random_device{}());
  std::string dir = dir_of(path);
  for (int attempt = 0; attempt < 64; ++attempt) {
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
  std::string target(path), temp;
  // A read-only profile is not written, as Windows refuses it; hidden and system stay on.
  int attr = attributes_of(target.c_str());
  if (attr >= 0 && (attr & 0x01)) return false;
  int h = create_temp_beside(target, &temp);
  if (h < 0) return false;
  std::string bytes = ini.bytes();
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    unsigned piece = static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 32768));
    long n = fs_write(h, bytes.data() + done, piece);
    if (n != static_cast<long>(piece)) ok = false;
    done += piece;
  }
  if (fs_close(h) != 0) ok = false;
  if (ok) {
    int r = fs_exists(target.c_str()) == 0 ? fs_replace(temp.c_str(), target.c_str())
                                             : fs_rename(temp.c_str(), target.c_str());
    ok = r == 0;
  }
  if (!ok) {
    fs_delete(temp.c_str());
    return false;
  }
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
