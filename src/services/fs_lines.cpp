// The buffered text-line reader.
#include "services/fs.h"

namespace kv {

int read_line(LineReader* r, char* buf, int max) {
  if (!r->opened) {
    r->handle = fs_open_read(r->path);
    if (r->handle == -1) return 2017;
    r->opened = true;
    r->count = 0;
    r->pos = 0;
    r->eof = false;
  }
  // The caller's buffer holds max bytes: up to max-1 characters and the NUL. A line that
  // does not fit gives -2 with what fits; the rest of it is left for the next call.
  int n = 0;
  for (;;) {
    if (r->pos >= r->count) {
      if (r->eof) {
        buf[n] = 0;
        return n > 0 ? 0 : -1;
      }
      long got = fs_read(r->handle, r->buffer, kLineBufferSize);
      if (got < 0) {
        buf[n] = 0;
        return 2018;
      }
      r->count = static_cast<int>(got);
      r->pos = 0;
      if (got < kLineBufferSize) r->eof = true;
      continue;
    }
    char c = r->buffer[r->pos++];
    if (c == '\r') continue;
    if (c == '\n') {
      buf[n] = 0;
      return 0;
    }
    if (n >= max - 1) {
      --r->pos;
      if (max > 0) buf[n] = 0;
      return -2;
    }
    buf[n++] = c;
  }
}

void read_line_close(LineReader* r) {
  if (r->opened && r->handle != -1) fs_close(r->handle);
  r->opened = false;
  r->handle = -1;
  r->count = r->pos = 0;
  r->eof = false;
}

}  // namespace kv
