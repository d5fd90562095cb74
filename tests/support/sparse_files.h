// Files of several GiB that cost no disk space: holes with a few stretches of data, made
// and compared without reading the holes.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// A stretch of data at an offset of a sparse file.
using SparsePiece = std::pair<uint64_t, std::string>;

// 5 GiB: past both the 32-bit size and the 32-bit offsets.
constexpr uint64_t kFiveGiB = 5ull << 30;

// Makes `path` a file of `size` bytes, holes but for `pieces`. False with the reason in
// `why` when the file system under it keeps no holes (the file is then removed).
bool make_sparse(const std::string& path, uint64_t size, const std::vector<SparsePiece>& pieces,
                 std::string& why);

// The pieces the big-file tests write: the start, both sides of 4 GiB, the last bytes.
std::vector<SparsePiece> big_file_pieces(uint64_t size);

// Empty when the two host files hold the same bytes (holes read as zeros), else what
// differs first. Only the data stretches of either file are read.
std::string sparse_difference(const std::string& a, const std::string& b);

// Bytes of disk a host file takes.
uint64_t disk_bytes(const std::string& path);

// Bytes this process has had from read calls so far (holes read as zeros count, the page
// cache or not): what passes over a hole unread leaves it as it was. -1 when the system
// does not tell.
long long bytes_read_so_far();

// A count of /proc/self/io ("rchar:", "read_bytes:", ...), or -1 when the system does not
// tell.
long long self_io_count(const std::string& field);

}  // namespace kvtest

// Skips the test when the scratch file system cannot hold a sparse file.
#define KV_MAKE_SPARSE_OR_SKIP(path, size, ...)                                          \
  do {                                                                                 \
    std::string why_;                                                                  \
    if (!kvtest::make_sparse((path), (size), __VA_ARGS__, why_)) GTEST_SKIP() << why_; \
  } while (0)
