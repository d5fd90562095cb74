// Reading a whole file: the size its entry gave at the open is exactly what must come.
//
// A read that ends before that size (a bad sector, a chain cut short, a host file cut by
// another program) or finds more behind it (a file that grew meanwhile) fails: what came
// is not the file the entry described, so a copy of it must not be reported as done.
#pragma once
#include <cstdint>

namespace kv {

struct HoleFinder;

struct WholeFile {
  int handle = -1;
  uint64_t size = 0;  // the entry's size at the open
  uint64_t done = 0;  // bytes handed out so far
  bool at_end() const { return done == size; }
};

// Opens `path` for reading and takes its size; 0, or -1 (fs_last_error tells why).
int fs_open_whole(const char* path, WholeFile* f);
// The same, opened the way fs_open_read_with does (kv::dos::kReadFromMedium, ...).
int fs_open_whole_with(const char* path, unsigned how, WholeFile* f);
// Up to n bytes. Fewer than n only at the promised end, which has then been checked to be
// the file's end; -1 on a read error and when the file gives fewer or more bytes than
// promised (fs_last_error is then the drive's error, or kErrReadFault).
long long fs_read_whole(WholeFile* f, void* buf, uint64_t n);
// Moves up to `max` bytes into `out` without a buffer where the drives allow it, as
// fs_copy_part; 0 (check at_end()), 1 (no such path, nothing moved), or -1 on failure,
// a short or a longer file included (*moved says how much went before it).
int fs_copy_part_whole(WholeFile* f, int out, uint64_t max, uint64_t* moved);
// Passes over the next n bytes without reading them (a hole the caller knows reads as
// zeros); at the promised end it checks that nothing follows, as a read does. 0, or -1.
int fs_whole_skip(WholeFile* f, uint64_t n);
// Files from this size on are worth asking for holes when read whole; a smaller one is
// read as it stands.
constexpr uint64_t kWholeHoleMin = 1u << 20;
// The next piece of a file read whole from start to end with the holes of a sparse file
// passed over: where a hole lies, its bytes are passed over unread and *zeros says how many
// (the caller counts them as zeros, 0 is returned); else up to n stored bytes are read into
// `buf`, stopping where the next hole starts. `holes` is asked only when it looks at this
// file's handle (nullptr: read everything). Bytes read, or -1 as fs_read_whole.
long long fs_read_whole_sparse(WholeFile* f, HoleFinder* holes, void* buf, uint64_t n, uint64_t* zeros);
// Closes the handle (if open); 0 or -1.
int fs_close_whole(WholeFile* f);

}  // namespace kv
