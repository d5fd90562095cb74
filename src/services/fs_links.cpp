// Symbolic links, "same file" decisions (by device and inode, never by the path text) and
// the piecewise in-kernel copy.
#include <string>

#include "services/fs.h"
#include "services/fs_state.h"

namespace kv {

using namespace kv::dos;

namespace {

// The identities under which an entry can be reached: its own, and for a link what the
// link leads to.
int identities(Machine* m, const char* path, FileId ids[2]) {
  ids[0] = ids[1] = FileId{};
  if (fs_note_error(m->identity(path, ids[0]))) return -1;
  std::string text;
  FileId reached{};
  if (m->read_link(path, text, &reached) == kOk) ids[1] = reached;
  return 0;
}

bool known(const FileId& id) { return id.dev != 0 || id.ino != 0; }

}  // namespace

int fs_same_file(const char* a, const char* b) {
  Machine* m = Machine::current();
  if (!m || !a || !b) return 0;
  FileId ia[2], ib[2];
  if (identities(m, a, ia) != 0 || identities(m, b, ib) != 0) return 0;
  for (const FileId& x : ia)
    for (const FileId& y : ib)
      if (known(x) && known(y) && x == y) return 1;
  return 0;
}

int fs_copy_part(int in, int out, uint64_t max, uint64_t* moved) {
  Machine* m = Machine::current();
  uint64_t n = 0;
  int r = m ? fs_note_error(m->copy_part(in, out, max, n)) : kErrInvalidHandle;
  if (moved) *moved = n;
  if (r == kOk) return 0;
  return r == kErrInvalidFunction ? 1 : -1;
}

int fs_is_link(const char* path) {
  Machine* m = Machine::current();
  if (!m || !path) return 0;
  std::string text;
  return m->read_link(path, text, nullptr) == kOk ? 1 : 0;
}

int fs_copy_link(const char* src, const char* dst, bool replace) {
  Machine* m = Machine::current();
  if (!m || !src || !dst) return -1;
  int r = fs_note_error(m->copy_link(src, dst, replace));
  if (r == kOk) return 0;
  return r == kErrInvalidFunction ? 1 : -1;
}

}  // namespace kv
