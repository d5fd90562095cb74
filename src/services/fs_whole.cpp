/*
 * Measures a file when it is opened and holds every later read, move or skip to that size. The
 * operations share one count, done, which must match the handle's position; a caller that seeks
 * the handle itself has to set done as well. Whichever operation brings done up to size also
 * probes for one byte beyond it.
 */
#include "services/fs_whole.h"

#include <algorithm>

#include "services/fs.h"
#include "services/fs_state.h"

namespace kv {

using namespace kv::dos;

namespace {

// At the promised end: nothing may follow.
int check_end(WholeFile* f) {
  char extra;
  long got = fs_read(f->handle, &extra, 1);
  if (got < 0) return -1;
  if (got > 0) return fs_note_error(kErrReadFault), -1;
  return 0;
}

}  // namespace

int fs_open_whole(const char* path, WholeFile* f) { return fs_open_whole_with(path, 0, f); }

int fs_open_whole_with(const char* path, unsigned how, WholeFile* f) {
  *f = WholeFile{};
  Machine* m = Machine::current();
  if (!m || !path) return fs_note_error(kErrInvalidDrive), -1;
  int h = how ? fs_open_read_with(path, how) : fs_open_read(path);
  if (h == -1) return -1;
  uint64_t end = 0, start = 0;
  int e = m->seek(h, 0, Whence::End, end);
  if (!e) e = m->seek(h, 0, Whence::Set, start);
  if (e) {
    fs_close(h);
    // Noted after the close, so that fs_last_error gives the seek's error.
    fs_note_error(e);
    return -1;
  }
  f->handle = h;
  f->size = end;
  return 0;
}

long long fs_read_whole(WholeFile* f, void* buf, uint64_t n) {
  // Comparing with the remainder avoids a sum that could overflow. With size 100000 and n 61440,
  // the second call wants 38560 and then checks the end; an empty file goes straight to that
  // check.
  uint64_t want = n < f->size - f->done ? n : f->size - f->done;
  long long got = want ? fs_read_huge(f->handle, buf, want) : 0;
  if (got < 0) return -1;
  f->done += static_cast<uint64_t>(got);
  if (static_cast<uint64_t>(got) < want) return fs_note_error(kErrReadFault), -1;
  if (f->at_end() && check_end(f) != 0) return -1;
  return got;
}

int fs_copy_part_whole(WholeFile* f, int out, uint64_t max, uint64_t* moved) {
  *moved = 0;
  uint64_t want = max < f->size - f->done ? max : f->size - f->done;
  if (want) {
    int r = fs_copy_part(f->handle, out, want, moved);
    // Counted before r is looked at, so after a failure the caller can seek to done and go on from
    // there.
    f->done += *moved;
    if (r != 0) return r;
    if (*moved < want) return fs_note_error(kErrReadFault), -1;
  }
  return f->at_end() ? check_end(f) : 0;
}

int fs_whole_skip(WholeFile* f, uint64_t n) {
  // Keeps done from passing size, on which the unsigned subtractions here depend.
  if (n > f->size - f->done) return fs_note_error(kErrReadFault), -1;
  if (fs_seek64(f->handle, f->done + n) != 0) return -1;
  f->done += n;
  return f->at_end() ? check_end(f) : 0;
}

long long fs_read_whole_sparse(WholeFile* f, HoleFinder* holes, void* buf, uint64_t n, uint64_t* zeros) {
  *zeros = 0;
  if (holes && holes->handle != -1 && holes->handle == f->handle && !f->at_end()) {
    // Cut to the promised size, since fs_whole_skip refuses anything longer.
    const uint64_t hole = std::min(holes->hole_at(f->done), f->size - f->done);
    if (hole > 0) {
      if (fs_whole_skip(f, hole) != 0) return -1;
      *zeros = hole;
      return 0;
    }
    // Stored bytes up to the next hole only: its zeros are not read either.
    if (holes->data_until > f->done) n = std::min(n, holes->data_until - f->done);
  }
  return fs_read_whole(f, buf, n);
}

int fs_close_whole(WholeFile* f) {
  if (f->handle == -1) return 0;
  int r = fs_close(f->handle);
  f->handle = -1;
  return r;
}

}  // namespace kv
