/*
 * Moves the option record between memory and its disk form. Reading starts from the defaults and
 * replaces them only with a record that passes the length and signature checks; writing hashes a
 * plain password first. Loading and saving work on g_options, and g_options_changed decides
 * whether a conditional save writes at all.
 */
#include "shell/config_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "panes/listing_options.h"
#include "platform/password.h"
#include "services/fs.h"
#include "services/fs_save.h"
#include "services/messages.h"

namespace kv {
namespace {


}  // namespace

int config_read_file(const char* path, Options& o) {
  options_defaults(o);
  int h = fs_open_read(path);
  if (h < 0) return -1;
  Options rec;
  // A longer file is read as its first 99 bytes.
  long got = fs_read(h, &rec, sizeof rec);
  fs_close(h);
  if (got < long(sizeof rec)) return 2018;
  // The signature is compared as a NUL-terminated text.
  if (strnlen(rec.header, kSignatureSize) == size_t(kSignatureSize) ||
      std::strcmp(rec.header, kConfigSignature) != 0)
    return 2092;
  // Until here o holds the defaults, so the early returns above leave a usable record.
  o = rec;
  options_repair(o);
  return 0;
}

int config_write_file(const char* path, Options& o) {
  if (!pw::field_empty(o.password) && !pw::field_hashed(o.password)) {
    std::string plain(reinterpret_cast<const char*>(o.password),
                      strnlen(reinterpret_cast<const char*>(o.password), pw::kFieldSize - 1));
    uint8_t field[pw::kFieldSize];
    if (!pw::hash_into(plain, field)) return 2022;  // never write the plain text again
    std::memcpy(o.password, field, sizeof field);
  }
  // Copied after the hashing, so the file and o carry the same password field.
  Options rec = o;
  std::memcpy(rec.header, kConfigSignature, kSignatureSize);

  return fs_save_replacing(path, &rec, sizeof rec);
}

int config_load(bool apply) {
  char path[260];
  std::snprintf(path, sizeof path, "%s", program_file(kConfigFileName));
  int r = config_read_file(path, g_options);
  if (r > 0) show_error(r);
  // Cleared even when the load failed, so config_save_if_changed does not write the defaults out
  // on its own.
  g_options_changed = false;
  if (apply) g_listing_options.by_extension = g_options.sort_by_ext != 0;
  return r;
}

int config_save() {
  char path[260];
  std::snprintf(path, sizeof path, "%s", program_file(kConfigFileName));
  int r = config_write_file(path, g_options);
  if (r == 0) g_options_changed = false;
  return r;
}

int config_save_if_changed() { return g_options_changed ? config_save() : 0; }

}  // namespace kv
