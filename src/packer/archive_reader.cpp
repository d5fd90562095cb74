/*
 * Turns the parts of an archive series back into one logical byte stream. open() checks part 0 and
 * the password and has to come first; get(), ensure() and skip() then draw on refill(), which
 * keeps decoded_ supplied. Bytes pass from the part source through the scrambler if there is a
 * password; normal coding then goes through raw_ and the run-length decoder, while a strong stream
 * lands in decoded_ directly. A short read ends a part, and the next part is opened only when more
 * bytes are needed.
 */
#include "packer/archive_reader.h"

#include <cstring>

#include "packer/rle.h"

namespace kv::packer {

namespace {
constexpr int kMsgRead = 2018, kMsgMagic = 2054, kMsgPartNumber = 2055, kMsgBadCode = 2056,
              kMsgFormat = 2057, kMsgSeries = 2058, kMsgShortPassword = 2051, kMsgCancel = 3670,
              kMsgClose = 2020;

// Compares as zero-terminated strings inside 40 bytes.
bool magic_matches(const uint8_t* p) {
  for (std::size_t i = 0; i < kMagicSize; ++i) {
    if (p[i] != uint8_t(kArchiveMagic[i])) return false;
    if (p[i] == 0) return true;
  }
  return true;
}
}  // namespace

// Repeats short reads until n bytes are there or the part ends, so a result below n means the part
// was cut short. The bytes come back as stored: headers are not scrambled and must not use up key
// stream.
long ArchiveReader::read_full(uint8_t* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    long k = source_->read_part(buf + got, n - got);
    if (k < 0) return -1;
    if (k == 0) break;
    got += std::size_t(k);
  }
  return long(got);
}

int ArchiveReader::open_part_checked(uint32_t n) {
  int rc = source_->open_part(n);
  if (rc) return rc;
  // Set before the checks, so that close() also closes a part whose header was rejected.
  part_open_ = true;
  uint8_t h[kPartHeaderSize];
  if (read_full(h, sizeof h) != long(sizeof h)) return kMsgRead;
  if (!magic_matches(h)) return kMsgMagic;
  if (get_le32(h + 48) != n) return kMsgPartNumber;
  ArchiveStamp s{get_le32(h + 40), uint16_t(h[44] | h[45] << 8), h[46], h[47]};
  // Part 0 sets the reference stamp. A later part must match it in all four fields, otherwise a
  // part of another series with the right number would be accepted.
  if (n >= 1) {
    if (s.series_id != stamp_.series_id || s.year != stamp_.year || s.day != stamp_.day ||
        s.month != stamp_.month)
      return kMsgSeries;
    return 0;
  }
  stamp_ = s;
  uint8_t fm[2];
  if (read_full(fm, 2) != 2) return kMsgRead;
  password_flag_ = fm[0];
  format_ = fm[1];
  if (password_flag_ > 1) return kMsgFormat;
  return 0;
}

int ArchiveReader::open(PartSource& source, const uint8_t* data_file) {
  source_ = &source;
  hold_parts_ = false;
  raw_fill_ = raw_pos_ = decoded_fill_ = consumed_ = 0;
  part_ = 0;
  part_open_ = false;
  password_flag_ = format_ = 0;
  scrambler_.wipe();
  int rc = open_part_checked(0);
  if (rc) return rc;
  if (password_flag_ == 1) {
    uint8_t block[kCheckBlockSize];
    if (read_full(block, sizeof block) != long(sizeof block)) return kMsgRead;
    char pw[kPasswordMax + 1] = {};
    rc = source.ask_password(pw);
    pw[kPasswordMax] = 0;
    if (rc == 0) {
      for (char* c = pw; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
      if (std::strlen(pw) < std::size_t(kPasswordMin)) {
        rc = kMsgShortPassword;
      } else {
        scrambler_.begin(data_file, pw);
        // The same call scrambles and unscrambles. It also moves the key stream past the 40
        // positions the writer spent on this block, so the stream that follows stays in step.
        scrambler_.apply(block, sizeof block);
        if (!magic_matches(block)) rc = kMsgBadCode;
      }
    }
    // Reached after a good password, a bad one and a cancelled prompt alike.
    wipe_secret(pw, sizeof pw);
    if (rc) {
      scrambler_.wipe();
      return rc;
    }
  }
  switch (format_) {
    case kFormatNormalSingle:
    case kFormatStrongSingle:
      return 0;
    case kFormatNormalSeries:
    case kFormatStrongSeries:
      return source.series_question();
    default:
      return kMsgFormat;
  }
}

// Leaves at least n unread bytes at decoded_ + consumed_, or returns a message number or
// kPartHeld. Unread bytes may move to the front, so a pointer obtained earlier from ensure() is
// stale afterwards.
int ArchiveReader::refill(std::size_t n) {
  if (n > kMaxRequest) return kMsgRead;
  while (decoded_fill_ - consumed_ < n) {
    // Unconsumed bytes to the front.
    std::memmove(decoded_, decoded_ + consumed_, decoded_fill_ - consumed_);
    decoded_fill_ -= consumed_;
    consumed_ = 0;
    if (strong()) {
      if (!part_open_) {
        if (hold_parts_) return kPartHeld;
        if (int rc = open_part_checked(part_)) return rc;
      }
      // Fewer than n, so at most 4619, bytes are left over here. That leaves room for at least
      // 501, and a request of 0 bytes, which could not advance the loop, does not occur.
      std::size_t want = kBufferSize - decoded_fill_;
      long got = source_->read_part(decoded_ + decoded_fill_, want);
      if (got < 0) return kMsgRead;
      if (password()) scrambler_.apply(decoded_ + decoded_fill_, std::size_t(got));
      decoded_fill_ += std::size_t(got);
      // If the data ends exactly where the request does, this read counts as full and the end of
      // the part shows as 0 bytes on the next one.
      if (std::size_t(got) < want) {
        part_open_ = false;
        if (source_->close_part()) return kMsgClose;
        ++part_;
      }
      continue;
    }
    raw_pos_ += rle_decode(raw_ + raw_pos_, raw_fill_ - raw_pos_, decoded_, &decoded_fill_, 4864);
    if (decoded_fill_ >= n) break;
    // What the decoder did not take moves to the front, so that the next bytes join on to it even
    // when they come from another part.
    std::memmove(raw_, raw_ + raw_pos_, raw_fill_ - raw_pos_);
    raw_fill_ -= raw_pos_;
    raw_pos_ = 0;
    if (!part_open_) {
      if (int rc = open_part_checked(part_)) return rc;
    }
    std::size_t want = kBufferSize - raw_fill_;
    long got = source_->read_part(raw_ + raw_fill_, want);
    if (got < 0) return kMsgRead;
    if (password()) scrambler_.apply(raw_ + raw_fill_, std::size_t(got));
    raw_fill_ += std::size_t(got);
    if (std::size_t(got) < want) {
      part_open_ = false;
      if (source_->close_part()) return kMsgClose;
      ++part_;
    }
    raw_pos_ += rle_decode(raw_ + raw_pos_, raw_fill_ - raw_pos_, decoded_, &decoded_fill_, 4864);
  }
  return 0;
}

int ArchiveReader::get(void* buf, std::size_t n) {
  if (int rc = refill(n)) return rc;
  std::memcpy(buf, decoded_ + consumed_, n);
  consumed_ += n;
  return 0;
}

int ArchiveReader::ensure(std::size_t n, const uint8_t** data) {
  if (int rc = refill(n)) return rc;
  *data = decoded_ + consumed_;
  return 0;
}

int ArchiveReader::skip(uint64_t n, const Progress& progress) {
  uint64_t done = 0;
  while (done < n) {
    // Skipping 10000 bytes takes chunks of 4620, 4620 and 760 and reports 4620, 9240 and 10000. A
    // cancel leaves the chunk just reported consumed.
    std::size_t k = std::size_t(n - done < kMaxRequest ? n - done : kMaxRequest);
    const uint8_t* p;
    if (int rc = ensure(k, &p)) return rc;
    consume(k);
    done += k;
    if (!progress.report(done)) return kMsgCancel;
  }
  return 0;
}

int ArchiveReader::close() {
  scrambler_.wipe();
  if (!part_open_) return 0;
  part_open_ = false;
  return source_->close_part() ? kMsgClose : 0;
}

}  // namespace kv::packer
