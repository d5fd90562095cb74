/*
 * Moves type-length-data records between the journal file and fixed memory buffers. On the reading
 * side read_record asks take for bytes, and take calls refill whenever the buffer runs dry, so a
 * record may straddle two refills. On the writing side write_record fills the buffer and calls
 * writer_flush only when more bytes need room, so the caller must flush once after the last
 * record. A start function has to set path and offset before either side is used.
 */
#include "recovery/journal_stream.h"

#include <cstring>

#include "recovery/journal_format.h"
#include "services/fs.h"

namespace kv::recovery {

namespace {

// The offset advances only after seek, read and close have all succeeded. A short read marks the
// end; a file ending exactly on a buffer boundary needs one more refill, which yields 0 bytes and
// which take reports as 3613.
int refill(StreamReader& r) {
  if (r.at_end) return 0;
  int h = fs_open_read(r.path.c_str());
  if (h < 0) return 3605;
  int e = 0;
  long got = -1;
  if (fs_seek(h, r.file_offset) == 0) got = fs_read(h, r.buffer, kStreamBuffer);
  if (got < 0) e = 3605;
  if (fs_close(h) != 0 && !e) e = 3605;
  if (e) return e;
  r.count = static_cast<int>(got);
  r.pos = 0;
  r.file_offset += static_cast<uint32_t>(got);
  if (got < kStreamBuffer) r.at_end = true;
  return 0;
}

// n bytes of the stream; a stream that ends inside a record is 3613.
int take(StreamReader& r, uint8_t* out, int n) {
  while (n > 0) {
    if (r.pos >= r.count) {
      if (r.at_end) return 3613;
      if (int e = refill(r)) return e;
      if (r.count == 0) return 3613;
    }
    // Copies what is at hand and loops for the rest: with 3 bytes left and n = 10 it takes 3,
    // refills, then takes 7.
    int k = r.count - r.pos < n ? r.count - r.pos : n;
    std::memcpy(out, r.buffer + r.pos, static_cast<size_t>(k));
    r.pos += k;
    out += k;
    n -= k;
  }
  return 0;
}

// The length includes the closing NUL, so the root "\" has length 2 and "\A" has 3. A NUL any
// earlier is refused, because path() would then show a shortened text.
bool path_ok(const Record& rec) {
  if (rec.length < 2 || rec.data[0] != '\\' || rec.data[rec.length - 1] != 0) return false;
  return std::memchr(rec.data, 0, rec.length - 1u) == nullptr;
}

}  // namespace

void reader_start(StreamReader& r, const std::string& path, uint32_t offset, uint16_t max_cluster) {
  r.path = path;
  r.file_offset = offset;
  r.count = r.pos = 0;
  r.at_end = false;
  r.max_cluster = max_cluster;
}

int read_record(StreamReader& r, Record& out) {
  uint8_t head[2];
  if (int e = take(r, head, 2)) return e;
  out.type = head[0];
  out.length = head[1];
  if (int e = take(r, out.data, out.length)) return e;
  // The length is one byte, at most 255, so this terminator always fits the 256-byte array.
  out.data[out.length] = 0;
  switch (out.type) {
    case kRecDir:
      return path_ok(out) ? 0 : 3613;
    case kRecFile: {
      if (out.length != kFileRecordSize) return 3613;
      uint16_t c = static_cast<uint16_t>(out.data[kRecFirstCluster] | (out.data[kRecFirstCluster + 1] << 8));
      // Cluster 0 passes, as an empty file has no cluster; 1 is never a data cluster.
      if (c == 1 || c > r.max_cluster) return 3613;
      return 0;
    }
    case kRecEnd:
      return out.length == 0 ? 0 : 3613;
    default:
      return 3613;
  }
}

void writer_start(StreamWriter& w, const std::string& path, uint32_t offset) {
  w.path = path;
  w.file_offset = offset;
  w.count = 0;
}

// On failure count and offset stay as they were, so a repeated call writes the same bytes to the
// same place.
int writer_flush(StreamWriter& w) {
  if (w.count == 0) return 0;
  int h = fs_open_rw(w.path.c_str());
  if (h < 0) return 3605;
  int e = 0;
  if (fs_seek(h, w.file_offset) != 0 || fs_write(h, w.buffer, static_cast<unsigned>(w.count)) != w.count)
    e = 3605;
  if (fs_close(h) != 0) e = 3605;
  if (!e) {
    w.file_offset += static_cast<uint32_t>(w.count);
    w.count = 0;
  }
  return e;
}

int write_record(StreamWriter& w, uint8_t type, const void* data, uint8_t length) {
  uint8_t head[2] = {type, length};
  const uint8_t* parts[2] = {head, static_cast<const uint8_t*>(data)};
  const int sizes[2] = {2, length};
  for (int k = 0; k < 2; ++k) {
    const uint8_t* p = parts[k];
    int n = sizes[k];
    while (n > 0) {
      // A buffer that has just become full is not written until another byte arrives, so even then
      // the final flush is needed.
      if (w.count == kStreamBuffer)
        if (int e = writer_flush(w)) return e;
      int room = kStreamBuffer - w.count;
      int m = n < room ? n : room;
      std::memcpy(w.buffer + w.count, p, static_cast<size_t>(m));
      w.count += m;
      p += m;
      n -= m;
    }
  }
  return 0;
}

}  // namespace kv::recovery
