// Names of the installation and Windows directories, temporary files, file selection.
#include <cstring>
#include <string>

#include "services/fs.h"
#include "services/messages.h"

namespace kv {

namespace {

std::string g_install_dir;
std::string g_windows_dir = "C:\\WINDOWS";
FileSelectFn g_file_select = nullptr;

// The result lives in the shared text buffer, so the next call of text() or of either path
// function overwrites it; copy it to keep it. "C:\WINDOWS" with "X.INI" gives "C:\WINDOWS\X.INI",
// while a directory ending in '\' or ':' gets no extra backslash. A null or empty name gives the
// directory alone.
const char* join_shared(const std::string& dir, const char* name) {
  std::string s = dir;
  if (name && *name) {
    if (!s.empty() && s.back() != '\\' && s.back() != ':') s += '\\';
    s += name;
  }
  char* b = shared_text_buffer();
  size_t n = s.size() < static_cast<size_t>(kTextMax - 1) ? s.size() : kTextMax - 1;
  std::memcpy(b, s.data(), n);
  b[n] = 0;
  return b;
}

}  // namespace

void set_install_dir(const char* dir) { g_install_dir = dir ? dir : ""; }
void set_windows_dir(const char* dir) { g_windows_dir = dir ? dir : ""; }

const char* program_file(const char* name) { return join_shared(g_install_dir, name); }
const char* windows_file(const char* name) { return join_shared(g_windows_dir, name); }

int make_temp_name(char* buf) {
  // Emptied first, so that buf is an empty string whenever -1 is returned.
  buf[0] = 0;
  dos::Machine* m = dos::Machine::current();
  if (!m) return -1;
  std::string path;
  // At most 259 characters pass, since the NUL must fit into the 260 bytes too.
  if (m->make_temp_file(path) != 0 || path.size() >= 260) return -1;
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return 0;
}

void set_file_select(FileSelectFn fn) { g_file_select = fn; }

int file_select(FileSelectRecord* rec, void* owner) {
  if (!g_file_select) {
    show_error(2114);
    return -1;
  }
  return g_file_select(rec, owner);
}

}  // namespace kv
