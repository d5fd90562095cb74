// The SHA-256 list of a checksum run: the files it handled with their SHA-256 digests, in
// the form `sha256sum -c` checks, the paths relative to the top of the checked tree.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/machine.h"
#include "platform/sha256.h"
#include "platform/ui.h"
#include "search/checksum_command.h"
#include "search/search_text.h"
#include "services/fs.h"
#include "services/fs_whole.h"
#include "services/messages.h"

namespace kv {
namespace {

struct Checked {
  std::vector<std::pair<std::string, std::string>> files;   // DOS path, path below the top
  std::string top;                                          // the Source directory of the run
  bool complete = false;
};

Checked& checked() {
  static Checked c;
  return c;
}

// sha256sum's escaped form of a name with a backslash or a line feed.
std::string list_line(const std::string& digest, const std::string& name) {
  std::string n;
  bool escaped = false;
  for (char ch : name) {
    if (ch == '\\') n += "\\\\", escaped = true;
    else if (ch == '\n') n += "\\n", escaped = true;
    else n += ch;
  }
  return (escaped ? "\\" : "") + digest + "  " + n + "\n";
}

// The name the list gives a file: its host path below the top's host directory on a host
// drive, else its DOS path below the top with "/" between the names.
std::string list_name(const std::string& dos_path, const std::string& relative, const std::string& host_top) {
  if (dos::Machine* m = dos::Machine::current(); m && !host_top.empty()) {
    const std::string host = m->host_path(dos_path);
    if (host.size() > host_top.size() && host.compare(0, host_top.size(), host_top) == 0 &&
        host[host_top.size()] == '/')
      return host.substr(host_top.size() + 1);
  }
  std::string n = relative;
  for (char& ch : n)
    if (ch == '\\') ch = '/';
  return n;
}

// Zeros hashed for the holes of a sparse file, which are not read.
void add_zeros(crypto::Sha256& sha, uint64_t n) {
  static const uint8_t zeros[64 * 1024] = {};
  while (n > 0) {
    const size_t k = size_t(std::min<uint64_t>(n, sizeof zeros));
    sha.add(zeros, k);
    n -= k;
  }
}

// The digest of the whole file as its entry gave its size at the open: a file that ends
// before (or goes on past) that size fails with 2018.
int digest_of(const std::string& path, std::string& out) {
  WholeFile f;
  if (fs_open_whole_with(path.c_str(), dos::kReadKeepAccessTime, &f) != 0) return 2017;
  crypto::Sha256 sha;
  std::vector<uint8_t> buf(1 << 20);
  HoleFinder holes{f.size >= kWholeHoleMin ? f.handle : -1};
  int rc = 0;
  while (!f.at_end()) {
    uint64_t zeros = 0;
    const long long got = fs_read_whole_sparse(&f, &holes, buf.data(), buf.size(), &zeros);
    if (got < 0) {
      rc = 2018;
      break;
    }
    add_zeros(sha, zeros);
    sha.add(buf.data(), size_t(got));
  }
  fs_close_whole(&f);
  if (rc) return rc;
  out = sha.hex_digest();
  return out.empty() ? 2018 : 0;
}

}  // namespace

void forget_checked_files() {
  checked() = Checked{};
  checked().top = source_dir_text();
}

void remember_checked_file(const std::string& dos_path, const std::string& relative) {
  checked().files.emplace_back(dos_path, relative);
}

void checked_files_complete() { checked().complete = true; }
bool checked_files_ready() { return checked().complete; }

int save_sha256_list(const char* path) {
  const Checked& c = checked();
  if (fs_exists(path) == 0) {
    show_error(2029);
    return 2029;
  }
  dos::Machine* m = dos::Machine::current();
  std::string host_top = m ? m->host_path(c.top) : std::string();
  while (host_top.size() > 1 && host_top.back() == '/') host_top.pop_back();
  std::string text;
  for (const auto& [dos_path, relative] : c.files) {
    std::string digest;
    if (int rc = digest_of(dos_path, digest)) {
      show_error(rc);
      return rc;
    }
    text += list_line(digest, list_name(dos_path, relative, host_top));
  }
  const int h = fs_create_new(path);
  if (h < 0) {
    const int rc = fs_exists(path) == 0 ? 2029 : fs_failure_text(2022);
    show_error(rc);
    return rc;
  }
  int rc = fs_write_huge(h, text.data(), text.size()) == static_cast<long long>(text.size()) ? 0 : 2023;
  if (fs_close(h) != 0 && rc == 0) rc = 2020;
  if (rc) {
    fs_delete(path);
    show_error(rc);
  }
  return rc;
}

void sha256_list_command(int) {
  if (!checked_files_ready()) {
    beep();
    return;
  }
  FileSelectRecord rec{};
  rec.mode = 1;
  rec.flags = 3;
  std::snprintf(rec.caption, sizeof rec.caption, "%s", text(4161));
  std::snprintf(rec.button, sizeof rec.button, "%s", text(3776));
  std::snprintf(rec.directory, sizeof rec.directory, "%s", checked().top.c_str());
  std::snprintf(rec.filter, sizeof rec.filter, "*.*");
  if (file_select(&rec, nullptr) != 0 || !rec.file[0]) return;
  if (save_sha256_list(join_dir(rec.directory, rec.file).c_str()) == 0) show_note(4162);
}

}  // namespace kv
