/*
 * Runs mtools and fsck.fat through the shell, turns their text into values that tests can compare,
 * and moves whole files through a Drive. Listings from mdir and from the driver both become MEntry
 * lists with -1 as the size of a directory, so the two compare directly. The functions that put
 * and get files pass on the drive's error code, with 0 for success.
 */
#include "fat/fat_support.h"

#include <algorithm>
#include <sstream>

namespace fattest {

namespace {

// Quotes a word for the shell. A quote inside ends the string, adds an escaped quote and starts a
// new string, so a'b becomes 'a'\''b'.
std::string q(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') r += "'\\''";
    else r += c;
  }
  return r + "'";
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

int mtools(const std::string& args, std::string* out) {
  return kvtest::run("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 " + args + " 2>&1", out);
}

std::vector<MEntry> mdir_entries(const std::string& img, const std::string& dir) {
  std::string out;
  mtools("mdir -a -i " + q(img) + " " + q("::" + dir), &out);
  std::vector<MEntry> r;
  std::stringstream ss(out);
  std::string line;
  while (std::getline(ss, line)) {
    // Entries are read by column: name in 0-7, a blank at 8, extension in 9-11, then the size or
    // <DIR>. Lines that are short, start with a blank or have no blank at 8 are headings or
    // totals.
    if (line.size() < 13 || line[0] == ' ' || line[8] != ' ') continue;
    if (line.rfind("Directory for", 0) == 0 || line.rfind("Volume", 0) == 0) continue;
    std::string name = rtrim(line.substr(0, 8));
    std::string ext = rtrim(line.substr(9, 3));
    if (name == "." || name == "..") continue;
    std::stringstream rest(line.substr(12));
    std::string sz;
    rest >> sz;
    MEntry e;
    e.name = upper(ext.empty() ? name : name + "." + ext);
    e.size = sz == "<DIR>" ? -1 : std::stoll(sz);
    r.push_back(e);
  }
  return r;
}

int64_t mdir_free(const std::string& img) {
  std::string out;
  mtools("mdir -a -i " + q(img) + " ::", &out);
  size_t at = out.find("bytes free");
  if (at == std::string::npos) return -1;
  // Only the digits between the start of the line and "bytes free" are kept, so "1 457 664 bytes
  // free" gives 1457664. Without an earlier newline, npos + 1 wraps to 0, the start of the text.
  size_t start = out.rfind('\n', at);
  std::string num;
  for (size_t i = start + 1; i < at; ++i)
    if (out[i] >= '0' && out[i] <= '9') num += out[i];
  return num.empty() ? -1 : std::stoll(num);
}

std::string mread(const std::string& img, const std::string& path) {
  std::string out;
  // Error output is dropped, not merged as in mtools(), so that messages cannot mix with the
  // file's data.
  kvtest::run("MTOOLS_SKIP_CHECK=1 mcopy -n -i " + q(img) + " " + q("::" + path) + " - 2>/dev/null",
              &out);
  return out;
}

bool fsck_clean(const std::string& img, std::string* report) {
  std::string out;
  int rc = kvtest::run("fsck.fat -n " + q(img) + " 2>&1", &out);
  if (report) *report = out;
  return rc == 0;
}

void mformat(const std::string& img, int kb, const std::string& label) {
  std::string cmd = "mformat -C -f " + std::to_string(kb) + " -i " + q(img);
  if (!label.empty()) cmd += " -v " + q(label);
  mtools(cmd + " ::");
}

int put_file(kv::dos::Drive& d, const std::string& path, const std::string& data) {
  int fh = -1;
  if (int e = d.create(path, 0, false, fh)) return e;
  size_t put = 0;
  int e = d.write(fh, data.data(), data.size(), put);
  // The handle is closed even after a failed write. A write error is reported first, then a short
  // write as disk full, then the result of the close.
  int c = d.close(fh);
  if (e) return e;
  if (put != data.size()) return kv::dos::kErrDiskFull;
  return c;
}

int get_file(kv::dos::Drive& d, const std::string& path, std::string& data) {
  data.clear();
  int fh = -1;
  if (int e = d.open(path, kv::dos::OpenMode::Read, fh)) return e;
  // 7000 is no multiple of 512, so after the first read the reads start in the middle of a sector.
  char buf[7000];
  for (;;) {
    size_t got = 0;
    int e = d.read(fh, buf, sizeof buf, got);
    if (e) {
      d.close(fh);
      return e;
    }
    if (got == 0) break;
    data.append(buf, got);
  }
  return d.close(fh);
}

std::vector<MEntry> listing(kv::dos::Drive& d, const std::string& dir) {
  std::vector<kv::dos::DirItem> items;
  std::vector<MEntry> r;
  // An error from list looks the same as an empty directory to the caller.
  if (d.list(dir, items)) return r;
  for (auto& it : items) {
    if (it.name == "." || it.name == ".." || (it.attr & kv::dos::kAttrVolume)) continue;
    r.push_back({it.name, (it.attr & kv::dos::kAttrDirectory) ? -1 : static_cast<int64_t>(it.size)});
  }
  return r;
}

std::string pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  // The plus 1 gives seed 0 a nonzero state; a xorshift generator never leaves zero. For the same
  // seed, a shorter pattern is the beginning of a longer one.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = static_cast<char>(x);
  }
  return s;
}

}  // namespace fattest
