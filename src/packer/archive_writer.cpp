/*
 * Builds an archive series from a logical byte stream. begin() stages the header and check block
 * in buffer_, put() adds data through the run-length coder or directly for strong coding, and
 * finish() writes the rest and closes the last part. Everything staged leaves through flush(),
 * which scrambles it once and spreads it over parts of at most limit_ bytes. The first failure in
 * put() or finish() sets failed_, and from then on both refuse to work until the next begin().
 */
#include "packer/archive_writer.h"

#include <cstring>

namespace kv::packer {

namespace {
constexpr int kMsgWrite = 2023, kMsgShortPassword = 2051, kMsgFormat = 2057, kMsgCreate = 2022;

// Cuts the password at kPasswordMax characters and upper-cases a-z only, as the reader does with
// what is typed; a difference between the two would give another key.
void upper_copy(char* out, const char* in) {
  std::size_t n = strnlen(in, kPasswordMax);
  for (std::size_t i = 0; i < n; ++i) {
    char c = in[i];
    out[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  out[n] = 0;
}
}  // namespace

int ArchiveWriter::begin(PartTarget& target, const uint8_t* data_file, const WriterOptions& o) {
  target_ = &target;
  fill_ = scrambled_ = 0;
  part_ = 0;
  part_open_ = false;
  in_part_ = 0;
  limit_ = o.limit;
  stamp_ = o.stamp;
  strong_ = o.strong;
  password_ = o.password != nullptr;
  any_part_created_ = false;
  failed_ = false;
  rle_.reset();
  scrambler_.wipe();
  // The limit has to exceed the headers, or a new part would have no room for data and flush()
  // could not advance.
  if (limit_ != kNoLimit && limit_ < 1024) return kMsgFormat;

  build_part_header(buffer_, stamp_, 0);
  buffer_[52] = password_ ? 1 : 0;
  buffer_[53] = uint8_t(strong_ ? (limit_ == kNoLimit ? kFormatStrongSingle : kFormatStrongSeries)
                                : (limit_ == kNoLimit ? kFormatNormalSingle : kFormatNormalSeries));
  fill_ = kArchiveHeaderSize;
  if (password_) {
    char pw[kPasswordMax + 1];
    upper_copy(pw, o.password);
    if (std::strlen(pw) < std::size_t(kPasswordMin)) {
      wipe_secret(pw, sizeof pw);
      return kMsgShortPassword;
    }
    scrambler_.begin(data_file, pw);
    wipe_secret(pw, sizeof pw);
    std::memcpy(buffer_ + fill_, kArchiveMagic, kCheckBlockSize);
    scrambler_.apply(buffer_ + fill_, kCheckBlockSize);  // key-stream positions 0-39
    fill_ += kCheckBlockSize;
  }
  // With a password this is 54 + 40 = 94, otherwise 54.
  scrambled_ = fill_;  // the header and check block are never scrambled again
  return 0;
}

int ArchiveWriter::next_part() {
  if (part_ >= kMaxPartNumber) return kMsgCreate;
  int rc = target_->close_part();
  // Cleared even when closing failed, so that close_on_error() does not close the same part twice.
  part_open_ = false;
  if (rc) return rc;
  ++part_;
  if ((rc = target_->open_part(part_)) != 0) return rc;
  part_open_ = true;
  any_part_created_ = true;
  uint8_t header[kPartHeaderSize];
  build_part_header(header, stamp_, part_);
  // Written past the buffer, so this header stays unscrambled and uses no key stream.
  if ((rc = target_->write_part(header, sizeof header)) != 0) return rc;
  in_part_ = kPartHeaderSize;
  return 0;
}

int ArchiveWriter::flush() {
  // Scrambling is done in place before any write. After a failed write the buffer must not be
  // flushed again, as it would be scrambled twice; failed_ prevents that.
  if (password_ && fill_ > scrambled_) scrambler_.apply(buffer_ + scrambled_, fill_ - scrambled_);
  std::size_t done = 0;
  while (done < fill_) {
    int rc = 0;
    if (!part_open_) {
      if (any_part_created_) return kMsgWrite;  // a part failed to open before
      // The very first bytes: part 0 holds the archive header at its start.
      if ((rc = target_->open_part(0)) != 0) return rc;
      part_open_ = true;
      any_part_created_ = true;
      in_part_ = 0;
    } else if (limit_ != kNoLimit && in_part_ >= limit_) {
      // A full part stays open until more bytes come; now they have.
      if ((rc = next_part()) != 0) return rc;
    }
    std::size_t n = fill_ - done;
    // With a limit of 2000 and 5000 staged bytes, part 0 takes 2000, part 1 takes 1948 after its
    // 52-byte header, and part 2 takes the last 1052.
    if (limit_ != kNoLimit && in_part_ + n > limit_) n = std::size_t(limit_ - in_part_);
    if ((rc = target_->write_part(buffer_ + done, n)) != 0) return rc;
    in_part_ += n;
    done += n;
  }
  fill_ = scrambled_ = 0;
  return 0;
}

int ArchiveWriter::append(const uint8_t* bytes, std::size_t n) {
  // n may be at most kBufferSize: after the flush the buffer is empty, but the copy below does not
  // split. put() cuts strong data into such pieces for this reason.
  if (fill_ + n > kBufferSize) {
    if (int rc = flush()) return rc;
  }
  std::memcpy(buffer_ + fill_, bytes, n);
  fill_ += n;
  return 0;
}

int ArchiveWriter::code(const uint8_t* bytes, std::size_t n) { return append(bytes, n); }

int ArchiveWriter::put(const uint8_t* data, std::size_t n) {
  if (failed_) return kMsgWrite;
  int rc = 0;
  if (!strong_) {
    rc = rle_.put(data, n);
  } else {
    while (n && rc == 0) {
      std::size_t k = n < kBufferSize ? n : kBufferSize;
      rc = append(data, k);
      data += k;
      n -= k;
    }
  }
  if (rc) failed_ = true;
  return rc;
}

int ArchiveWriter::finish() {
  if (failed_) return kMsgWrite;
  // The run-length coder goes first, because what it still holds comes back through code() and has
  // to be in the buffer before the flush.
  int rc = strong_ ? 0 : rle_.finish();
  if (rc == 0) rc = flush();
  if (rc) {
    failed_ = true;
    return rc;
  }
  scrambler_.wipe();
  if (part_open_) {
    part_open_ = false;
    return target_->close_part();
  }
  return 0;
}

int ArchiveWriter::close_on_error() {
  // Keeps a later put() or finish() from writing to the closed part.
  failed_ = true;
  scrambler_.wipe();
  if (!part_open_) return 0;
  part_open_ = false;
  return target_->close_part();
}

}  // namespace kv::packer
