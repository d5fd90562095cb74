// The archive reader: opens and checks the parts of a series, unscrambles and decodes
// the stream and hands out the logical stream (records and payloads).
#pragma once
#include <cstddef>
#include <cstdint>

#include "packer/archive_format.h"
#include "packer/byte_io.h"
#include "packer/scrambler.h"

namespace kv::packer {

// Where the parts come from; supplied by the unpacking and listing commands, or tests.
class PartSource {
 public:
  virtual ~PartSource() = default;
  // Finds and opens part n as the current one: 0 or a message number.
  virtual int open_part(uint32_t n) = 0;
  // Reads from the current part: count (0 at its end), or -1 on a failure.
  virtual long read_part(uint8_t* buf, std::size_t n) = 0;
  virtual int close_part() = 0;
  // Asks the password into out (at least 41 bytes): 0, or 3670 / 2002.
  virtual int ask_password(char* out) = 0;
  // Told that the archive is a series (formats 151 and 153): 0, or a message number.
  virtual int series_question() = 0;
};

class ArchiveReader {
 public:
  static constexpr std::size_t kBufferSize = 5120;
  static constexpr std::size_t kMaxRequest = 4620;
  // What get, ensure and skip give, with nothing consumed, when the next part would have
  // to be opened while parts are held (not a message: the caller reads on later).
  static constexpr int kPartHeld = -1;

  // Opens part 0 and checks it. 0 or a message number (2018, 2054, 2055, 2057, 2051,
  // 2056, 3670 or what the part source returns).
  int open(PartSource& source, const uint8_t* data_file);
  // The next n (at most 4620) bytes of the logical stream.
  int get(void* buf, std::size_t n);
  // Makes the next n (at most 4620) bytes available at *data; then consume() them.
  int ensure(std::size_t n, const uint8_t** data);
  void consume(std::size_t n) { consumed_ += n; }
  // Consumes n bytes in chunks, asking `progress` after each chunk (false: 3670).
  int skip(uint64_t n, const Progress& progress);
  // Closes the open part (0 or 2020).
  int close();
  // While held, the strong stream never opens a next part (kPartHeld instead), so that
  // reading ahead neither prompts nor shows a part before its turn.
  void hold_parts(bool on) { hold_parts_ = on; }

  bool strong() const { return format_ == kFormatStrongSingle || format_ == kFormatStrongSeries; }
  bool series() const { return format_ == kFormatNormalSeries || format_ == kFormatStrongSeries; }
  bool password() const { return password_flag_ == 1; }
  uint8_t format() const { return format_; }
  uint32_t part_number() const { return part_; }
  const ArchiveStamp& stamp() const { return stamp_; }

 private:
  int open_part_checked(uint32_t n);
  long read_full(uint8_t* buf, std::size_t n);
  int refill(std::size_t n);

  PartSource* source_ = nullptr;
  Scrambler scrambler_;
  uint8_t raw_[kBufferSize];
  std::size_t raw_fill_ = 0, raw_pos_ = 0;
  uint8_t decoded_[kBufferSize];
  std::size_t decoded_fill_ = 0, consumed_ = 0;
  uint32_t part_ = 0;
  bool part_open_ = false;
  ArchiveStamp stamp_{};
  uint8_t password_flag_ = 0;
  uint8_t format_ = 0;
  bool hold_parts_ = false;
};

}  // namespace kv::packer
