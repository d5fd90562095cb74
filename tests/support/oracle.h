// Helpers for tests that check our results with independent tools, and scratch folders.
#pragma once
#include <string>

namespace kvtest {

// Full path of a tool on PATH, or empty. Tests call require_tool, which fails (not skips)
// when a tool the suite depends on is missing.
std::string find_tool(const std::string& name);
// Returns true when present; otherwise records a test failure naming the package to install.
bool require_tool(const std::string& name);

// Runs a shell command; returns its exit status and (if wanted) what it printed on stdout.
int run(const std::string& cmd, std::string* out = nullptr);

// A fresh folder under the build's scratch space, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
 private:
  std::string path_;
};

// Write / read a whole host file.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Whether the host file system under `dir` keeps user extended attributes.
bool xattrs_supported(const std::string& dir);

}  // namespace kvtest
