/*
 * Makes and compares files of several gigabytes that take little disk space, because only a few
 * short pieces are written and the rest stays holes. Comparison asks the file system where the
 * data lies and reads just those stretches. Two small counters, disk space used and bytes read by
 * the process, let tests check that holes are kept and skipped.
 */
#include "support/sparse_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace kvtest {

namespace {

// The data stretches of an open file as [start, end) pairs; false when the file system
// cannot tell (then the whole file counts as data).
std::vector<std::pair<uint64_t, uint64_t>> data_stretches(int fd, uint64_t size) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  off_t at = 0;
  while (static_cast<uint64_t>(at) < size) {
    off_t d = lseek(fd, at, SEEK_DATA);
    if (d < 0) {
      // ENXIO means no data from here to the end, so the rest is one hole. Any other error gives
      // up on holes and reports the whole file.
      if (errno == ENXIO) break;
      out.assign(1, {0, size});
      return out;
    }
    off_t h = lseek(fd, d, SEEK_HOLE);
    if (h < 0) h = static_cast<off_t>(size);
    out.emplace_back(static_cast<uint64_t>(d), static_cast<uint64_t>(h));
    at = h;
  }
  return out;
}

// pread may return fewer bytes than asked, so the loop goes on until all n are there; end of file
// before that counts as failure.
bool read_at(int fd, uint64_t at, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t k = pread(fd, buf + got, n - got, static_cast<off_t>(at + got));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    got += static_cast<size_t>(k);
  }
  return true;
}

}  // namespace

bool make_sparse(const std::string& path, uint64_t size, const std::vector<SparsePiece>& pieces,
                 std::string& why) {
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  // Sets the full length without writing, which leaves the whole file a hole until the pieces go
  // in.
  bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
  uint64_t data = 0;
  for (const SparsePiece& p : pieces) {
    if (!ok) break;
    ok = pwrite(fd, p.second.data(), p.second.size(), static_cast<off_t>(p.first)) ==
         static_cast<ssize_t>(p.second.size());
    data += p.second.size();
  }
  // st_blocks counts units of 512 bytes. For three short pieces the limit is about 7 MiB, far
  // below a fully allocated file of over 4 GiB.
  struct stat st {};
  ok = ok && fstat(fd, &st) == 0;
  ::close(fd);
  // Each piece may take a few blocks of its own; a file system without holes takes it all.
  if (!ok || static_cast<uint64_t>(st.st_blocks) * 512 > data + pieces.size() * (1u << 20) + (4u << 20)) {
    why = "the scratch file system cannot hold a sparse file of " + std::to_string(size) + " bytes";
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

// The size must be at least 4 GiB + 14: the middle piece ends at 4 GiB + 5 and the last one takes
// the final 9 bytes.
std::vector<SparsePiece> big_file_pieces(uint64_t size) {
  std::vector<SparsePiece> p;
  p.emplace_back(0, "start of a big file\n");
  p.emplace_back(0xFFFFFFF0ull, "across the 4 GiB line");  // 16 bytes below, 5 above
  p.emplace_back(size - 9, "last byte");
  return p;
}

std::string sparse_difference(const std::string& a, const std::string& b) {
  int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat sa {}, sb {};
  std::string diff;
  if (fa < 0 || fb < 0 || fstat(fa, &sa) != 0 || fstat(fb, &sb) != 0) {
    diff = "cannot open both files";
  } else if (sa.st_size != sb.st_size) {
    diff = "sizes " + std::to_string(sa.st_size) + " and " + std::to_string(sb.st_size);
  } else {
    const uint64_t size = static_cast<uint64_t>(sa.st_size);
    auto stretches = data_stretches(fa, size);
    auto more = data_stretches(fb, size);
    // Data of either file is compared, so a byte written in one over a hole in the other is found.
    // Where both have holes, both read as zeros and nothing is read. The first file's stretches
    // come first, so the byte named need not be the lowest one that differs.
    stretches.insert(stretches.end(), more.begin(), more.end());
    std::vector<char> x(1 << 20), y(1 << 20);
    for (const auto& [from, to] : stretches) {
      for (uint64_t at = from; at < to && diff.empty(); at += x.size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(x.size(), to - at));
        if (!read_at(fa, at, x.data(), n) || !read_at(fb, at, y.data(), n)) {
          diff = "short read at " + std::to_string(at);
        } else if (std::memcmp(x.data(), y.data(), n) != 0) {
          size_t i = 0;
          while (x[i] == y[i]) ++i;
          diff = "byte " + std::to_string(at + i) + " differs";
        }
      }
      if (!diff.empty()) break;
    }
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return diff;
}

// Space allocated, not length; a missing file gives 0 like one without blocks.
uint64_t disk_bytes(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
}

// The field name includes its colon, as the file prints it. The answer is -1 when the file or the
// field is not there.
long long self_io_count(const std::string& field) {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long v = 0;
  while (io >> key >> v)
    if (key == field) return v;
  return -1;
}

// A running total that includes reads served from the page cache; take the difference of two
// calls.
long long bytes_read_so_far() { return self_io_count("rchar:"); }

}  // namespace kvtest
