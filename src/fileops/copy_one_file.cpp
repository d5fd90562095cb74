#include "fileops/copy_one_file.h"

#include <memory>
#include <new>

#include "fileops/copy_dialogs.h"
#include "services/fs.h"
#include "services/fs_save.h"
#include "services/fs_whole.h"

namespace kv {

using namespace kv::dos;

namespace {

constexpr uint8_t kKeptBits = kAttrArchive | kAttrHidden | kAttrReadOnly | kAttrSystem;

}  // namespace

int copy_one_file(const CopyFileJob& job, CopyFileResult& out) {
  out = CopyFileResult{};
  const char* src = job.source.c_str();
  const char* dst = job.target.c_str();
  out.source_attr = job.attr & kKeptBits;

  // Only an existing target can be the source under another name.
  if (job.overwrite && fs_same_file(src, dst)) return 2031;

  // An existing target: its attributes go first (DOS refuses to replace a read-only file);
  // they come back when the copy fails.
  uint8_t old_attr = 0;
  if (job.overwrite) {
    FindRecord old{};
    if (fs_find_first(dst, 0x37, &old) != 0) return 2022;
    if (old.attr & kAttrDirectory) return 2022;
    old_attr = old.attr & kKeptBits;
    if (old_attr && fs_set_attributes(dst, 0) != 0) return 2027;
  }
  auto restore = [&] {
    out.existing_kept = true;
    if (old_attr) fs_set_attributes(dst, old_attr);
  };

  if (fs_is_link(src)) {
    int r = fs_copy_link(src, dst, job.overwrite);
    if (r == 0) {
      out.link = true;
      out.created = !job.overwrite;
      if (out.created && job.created) job.created(job.ctx);
      return 0;
    }
    if (r < 0) {
      if (job.overwrite) restore();
      return !job.overwrite && fs_exists(dst) == 0 ? kCopyTargetExists : 2022;
    }
    // The target's drive keeps no links: the contents the link shows are copied.
  }

  std::unique_ptr<char[]> own;
  char* buf = job.buffer;
  if (!buf) {
    own.reset(new (std::nothrow) char[kCopyBufferSize]);
    if (!own) {
      if (job.overwrite) restore();
      return 2071;
    }
    buf = own.get();
  }

  int err = 0;
  // The source must give exactly the size its entry has: a short read is a failure,
  // never the end of the file.
  WholeFile in;
  if (fs_open_whole(src, &in) != 0) err = fs_failure_text(2017);
  // A target drive that cannot keep the size (a FAT volume and 4 GiB) gets nothing at all.
  else if (fs_size_fits(dst, in.size) != 0) err = kMsgFileTooLarge;
  int outh = -1;
  bool made = false;
  std::string temp;
  uint8_t final_attr = job.attr & kKeptBits;
  if (!job.single && (job.options & kCopySetTargetArchive)) final_attr |= kAttrArchive;
  auto poll = [&] { return !job.single && job.poll_cancel && job.poll_cancel(); };
  if (!err) {
    // Made before the first write, also for an empty source.
    // A new file starts with the attributes it ends with (read-only comes last), so that
    // most copies need no attribute change afterwards.
    outh = job.overwrite ? fs_create_temp_beside(dst, &temp)
                         : fs_create_new_with(dst, static_cast<uint8_t>(final_attr & ~kAttrReadOnly));
    if (outh == -1) {
      err = !job.overwrite && fs_last_error() == kErrFileExists ? kCopyTargetExists : fs_failure_text(2022);
    } else {
      made = true;
      if (!job.overwrite) {
        out.created = true;
        if (job.created) job.created(job.ctx);
      }
    }
  }
  // Where the two drives can move the data themselves it goes in large pieces from the
  // start (a kernel copy that follows a plain write of the first bytes is much slower).
  bool kernel = !err, ended = false;
  while (kernel && !err && !ended) {
    uint64_t moved = 0;
    int r = fs_copy_part_whole(&in, outh, kCopyPiece, &moved);
    if (r == 1) {
      if (moved == 0) break;  // no such path: the buffer does it all
      r = -1;
    }
    if (r < 0) {
      err = fs_last_error() == kErrReadFault ? 2018 : 2023;
      break;
    }
    if (poll()) err = 3670;
    ended = in.at_end();
  }
  while (!err && !ended) {
    long long got = fs_read_whole(&in, buf, kCopyBufferSize);
    if (got < 0) {
      err = fs_failure_text(2018);
      break;
    }
    if (got > 0 && fs_write_huge(outh, buf, static_cast<uint64_t>(got)) != got) {
      err = 2023;
      break;
    }
    if (poll()) {
      err = 3670;
      break;
    }
    if (in.at_end()) ended = true;
  }

  const char* made_path = job.overwrite ? temp.c_str() : dst;
  if (made && !err) {
    if (fs_set_file_time(outh, job.time, job.date) != 0) err = 2024;
    int c = fs_close(outh);
    outh = -1;
    if (c != 0 && !err) err = 2020;
    uint8_t attr = final_attr;
    // A written file keeps what it was made with and gains the archive bit; only other
    // attributes need setting.
    bool as_made = !job.overwrite && (attr & kAttrArchive) && !(attr & kAttrReadOnly);
    if (!err && !as_made && fs_set_attributes(made_path, attr) != 0) err = 2013;
    if (!err && job.overwrite && fs_replace(made_path, dst) != 0) err = 2022;
    if (!err) out.target_attr = attr;
  }
  fs_close_whole(&in);
  if (err) {
    if (outh != -1) fs_close(outh);
    if (made) {
      bool gone = fs_delete_forced(made_path, true) == 0 || fs_exists(made_path) != 0;
      if (!job.overwrite) out.removed = gone;
    }
    if (job.overwrite) restore();
    return err;
  }

  if (!job.single && (job.options & kCopyClearSourceArchive)) {
    uint8_t a = static_cast<uint8_t>(job.attr & kKeptBits & ~kAttrArchive);
    if (fs_set_attributes(src, a) != 0) return 2026;
    out.source_attr = a;
  }
  return 0;
}

}  // namespace kv
