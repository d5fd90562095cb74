/*
 * Compares two files chunk by chunk, each read into its own half of one buffer, and returns 0 or a
 * message number. The source sets the pace: each chunk read from it asks for as many bytes of the
 * other file, and a short answer means that file is smaller. Both files must stay at the same
 * offset, so a shared hole is skipped in both or in neither. Once the source is open, errors leave
 * the loop through result, so that the closing calls at the end still run.
 */
#include "fileops/byte_compare.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/dos/drive.h"
#include "services/fs.h"
#include "services/fs_whole.h"
#include "services/messages.h"

namespace kv {

namespace {
// Files from this size on are looked at for holes they share.
constexpr uint64_t kCompareHoleMin = 1u << 20;
}  // namespace

// The message text holds %lu, which need not be 64 bits wide; it is exchanged for the 64-bit
// format so that it matches the offset passed to snprintf.
std::string difference_text(uint64_t offset, uint8_t a, uint8_t b) {
  std::string f = text_str(2199);
  const size_t at = f.find("%lu");
  if (at != std::string::npos) f.replace(at, 3, "%" PRIu64);
  char buf[160];
  std::snprintf(buf, sizeof buf, f.c_str(), offset, unsigned(a), unsigned(b));
  return buf;
}

unsigned compare_read_mode() { return kv::dos::kReadFromMedium | kv::dos::kReadKeepAccessTime; }

int byte_compare(const char* source, const char* compared, bool quiet, char* buffer,
                 const CompareHooks* hooks) {
  std::unique_ptr<char[]> own;
  if (!buffer) {
    own.reset(new (std::nothrow) char[2 * kCompareHalf]);
    if (!own) return 2071;
    buffer = own.get();
  }
  char* a = buffer;
  char* b = buffer + kCompareHalf;
  // Dropping the hooks here lets the tests below look at hooks alone: quiet mode neither asks
  // about differences nor polls for a cancel.
  if (quiet) hooks = nullptr;

  WholeFile src;
  if (fs_open_whole_with(source, compare_read_mode(), &src) != 0) return fs_failure_text(2017);
  int other = -1;
  int result = 0;
  bool longer = false, passed_over = false;
  uint64_t offset = 0;  // never cut: files past 4 GiB are compared whole
  bool first = true, source_done = false;
  // Where both files have a hole at the same place (large sparse files) there is nothing
  // to compare: both read as zeros there.
  HoleFinder src_holes{src.handle}, other_holes;
  const bool look_for_holes = src.size >= kCompareHoleMin;
  while (!result && !source_done) {
    if (look_for_holes && other != -1) {
      // Only the stretch that is a hole in both files may be skipped: 65536 bytes in one and 4096
      // in the other give 4096. The next line keeps it within what is left of the source.
      uint64_t skip = std::min(src_holes.hole_at(offset), other_holes.hole_at(offset));
      skip = std::min(skip, src.size - src.done);
      if (skip > 0) {
        if (fs_whole_skip(&src, skip) != 0) {
          result = 2018;
          break;
        }
        if (fs_seek64(other, offset + skip) != 0) {
          result = 2033;
          break;
        }
        offset += skip;
        if (src.at_end()) source_done = true;
        if (hooks && hooks->poll_cancel && hooks->poll_cancel(hooks->ctx)) result = 3670;
        continue;
      }
    }
    long got = static_cast<long>(fs_read_whole(&src, a, kCompareHalf));
    if (got < 0) {
      result = 2018;
      break;
    }
    if (src.at_end()) source_done = true;
    if (first) {
      first = false;
      // Opened only after the first source chunk has been read, so a source that cannot be read is
      // reported before a compared file that cannot be opened.
      other = fs_open_read_with(compared, compare_read_mode());
      if (other == -1) {
        result = fs_failure_text(2032);
        break;
      }
      other_holes.handle = other;
    }
    // An empty source gets here with the other file already open, so the tail check can still find
    // that one longer.
    if (got == 0) break;
    long have = fs_read(other, b, static_cast<unsigned>(got));
    if (have < 0) {
      result = 2033;
      break;
    }
    long i = 0;
    // Equal stretches are passed over whole; only a differing one is looked at byte by byte.
    while (i < have && std::memcmp(a + i, b + i, static_cast<size_t>(std::min<long>(4096, have - i))) == 0) {
      const long step = std::min<long>(4096, have - i);
      i += step;
      offset += static_cast<uint64_t>(step);
    }
    // If the first difference is at byte 5000 of a chunk, the loop above passes 4096 bytes and
    // this one starts there, reaching the hook with offset at the chunk's start plus 5000.
    for (; i < have && !result; ++i, ++offset) {
      if (a[i] == b[i]) continue;
      if (!hooks || !hooks->difference) {
        result = 2196;
        break;
      }
      int answer = hooks->difference(offset, static_cast<uint8_t>(a[i]),
                                     static_cast<uint8_t>(b[i]), hooks->ctx);
      if (answer == 1) passed_over = true;
      else result = answer == 2 ? 3670 : 2196;
    }
    if (!result && have < got) result = 2195;
    if (!result && hooks && hooks->poll_cancel && hooks->poll_cancel(hooks->ctx)) result = 3670;
  }
  if (!result && other != -1) {
    // The source has ended: the compared file must end there too.
    char tail[10];
    long more = fs_read(other, tail, sizeof tail);
    if (more < 0) result = 2033;
    else if (more > 0) longer = true;
  }
  if (other != -1) fs_close(other);
  fs_close_whole(&src);
  if (result) return result;
  // A size difference outranks differences the user passed over.
  if (longer) return 2195;
  return passed_over ? 2196 : 0;
}

}  // namespace kv
