// The copy primitive: one whole file duplicated with its date, time and attributes.
//
// A target that already exists is never truncated in place: the new contents go to a
// temporary file in the target's directory and take the target's place only once they
// are complete, with date, time and attributes set, so a failed copy leaves the old
// target as it was. A target that did not exist is removed again after a failure.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/ui.h"
#include "services/fs.h"
#include "services/fs_save.h"
#include "services/fs_whole.h"
#include "services/messages.h"

namespace kv {

using namespace kv::dos;

int fs_copy_file(bool keep_target, const char* src, const char* dst, uint64_t* size_out) {
  // 1. The entry whose date, time and attributes the copy takes.
  FindRecord entry{};
  if (fs_find_first(keep_target ? dst : src, 0x37, &entry) != 0) {
    show_error(2017);
    return 1;
  }
  // 2.
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kCopyBufferSize]);
  if (!buf) {
    show_error(2071);
    return 1;
  }
  // 3. An existing target (always there with keep_target) is replaced only at the end.
  bool replacing = keep_target || fs_exists(dst) == 0;
  std::string tmp;

  int err = 0;
  if (replacing && !keep_target) {
    // Where DOS's create would refuse the existing target (read-only, a directory), the
    // copy fails the same way instead of putting a file over it.
    FindRecord old{};
    if (fs_find_first(dst, 0x37, &old) == 0 && (old.attr & (kAttrReadOnly | kAttrDirectory))) {
      show_error(2022);
      return 1;
    }
  }
  // 4. The source must give exactly the size of its entry: a short read is a failure.
  WholeFile in;
  if (fs_open_whole(src, &in) != 0) err = fs_failure_text(2017);
  // A target drive that cannot keep the size gets nothing at all.
  else if (fs_size_fits(dst, in.size) != 0) err = kMsgFileTooLarge;
  int out = -1;
  bool created = false;
  bool first = true;
  while (!err) {  // 5.
    long long got = fs_read_whole(&in, buf.get(), kCopyBufferSize);
    if (got < 0) {
      err = 2018;
      break;
    }
    if (!created) {
      out = replacing ? fs_create_temp_beside(dst, &tmp) : fs_create(dst);
      if (out == -1) {
        err = 2022;
        break;
      }
      created = true;
    }
    if (first && !in.at_end()) {
      // A file of more than one buffer goes in one piece where the two drives can move it
      // without the buffer; on any trouble but a failing source the loop goes on through
      // the buffer from where that stopped, and reports it as usual.
      first = false;
      uint64_t moved = 0;
      if (fs_seek(in.handle, 0) == 0) {
        in.done = 0;
        int r = fs_copy_part_whole(&in, out, in.size, &moved);
        if (r == 0 && in.at_end()) break;
        if (r < 0 && fs_last_error() == kErrReadFault) {
          err = 2018;
          break;
        }
        if (fs_seek64(in.handle, in.done) != 0) {
          err = 2018;
          break;
        }
        continue;
      }
    }
    first = false;
    if (got > 0 && fs_write_huge(out, buf.get(), static_cast<uint64_t>(got)) != got) {
      err = 2023;
      break;
    }
    if (in.at_end()) break;
  }
  // 6.
  const char* made = replacing ? tmp.c_str() : dst;
  if (created && !err) {
    if (fs_set_file_time(out, entry.time, entry.date) != 0) err = 2024;
    if (fs_close(out) != 0 && !err) err = 2020;
    out = -1;
    if (!err && fs_set_attributes(made, entry.attr & ~kAttrDirectory) != 0) err = 2013;
    if (!err && replacing && fs_replace(made, dst) != 0) err = 2022;
  }
  // 7.
  fs_close_whole(&in);
  buf.reset();
  // 8.
  if (err) {
    if (created) {
      if (out != -1) fs_close(out);
      fs_delete_forced(made, true);
    }
    show_error(err);
    return 1;
  }
  if (size_out) *size_out = find_size(entry);
  return 0;
}

int fs_copy_file_wait(bool keep_target, const char* src, const char* dst, uint64_t* size_out) {
  ui::Backend* b = ui::backend();
  if (b) b->set_wait_cursor(true);
  int r = fs_copy_file(keep_target, src, dst, size_out);
  if (b) b->set_wait_cursor(false);
  return r;
}

}  // namespace kv
