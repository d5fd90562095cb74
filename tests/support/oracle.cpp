/*
 * Gives tests their dealings with the host system: finding and running outside tools, scratch
 * folders, whole-file reads and writes, and a probe for extended attributes. Linking it in also
 * turns a dialog's binding errors into test failures.
 */
#include "support/oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/ui.h"

namespace kvtest {

namespace {
// A dialog procedure or a test's script that names a control its dialog lacks fails the
// running test.
const bool kBindingsChecked = [] {
  // Runs while static objects are set up, so no test has to install the hook; the constant exists
  // only to carry this call.
  kv::ui::set_binding_error_hook([](const std::string& text) { ADD_FAILURE() << "binding error: " << text; });
  return true;
}();
}  // namespace

std::string find_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  // Added last, so a tool found on PATH wins over one in the system folders.
  p += ":/usr/sbin:/sbin";
  std::stringstream ss(p);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    std::string full = dir + "/" + name;
    if (!dir.empty() && access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

bool require_tool(const std::string& name) {
  if (!find_tool(name).empty()) return true;
  ADD_FAILURE() << "required tool '" << name
                << "' is missing: run scripts/install-deps.sh (make test does)";
  return false;
}

int run(const std::string& cmd, std::string* out) {
  // Only stdout comes through the pipe. The result is -1 when the pipe cannot be opened or the
  // shell does not exit normally, for example when a signal ends it.
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  int st = pclose(f);
  if (out) *out = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/kvtest.XXXXXX";
  std::string buf = base;
  // mkdtemp replaces the X's in the buffer itself. If it fails the path stays empty, and the
  // destructor then removes nothing.
  char* r = mkdtemp(buf.data());
  path_ = r ? std::string(r) : std::string();
}

TempDir::~TempDir() {
  // Setting KV_KEEP_TMP, to any value, keeps the folder for a look afterwards.
  if (!path_.empty() && !std::getenv("KV_KEEP_TMP")) {
    std::error_code ec;
    // Give back write permission first: tests make read-only files and folders.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream i(path, std::ios::binary);
  std::stringstream ss;
  ss << i.rdbuf();
  return ss.str();
}

bool xattrs_supported(const std::string& dir) {
  std::string p = dir + "/xattr.probe";
  write_file(p, "");
  bool ok = setxattr(p.c_str(), "user.kvprobe", "1", 1, 0) == 0;
  unlink(p.c_str());
  return ok;
}

}  // namespace kvtest
