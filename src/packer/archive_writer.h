// The archive writer: takes the logical stream (records, payloads, end record), codes it
// (run-length for normal coding), scrambles it when a password is set, and cuts it into
// parts at the part size limit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "packer/archive_format.h"
#include "packer/rle.h"
#include "packer/scrambler.h"

namespace kv::packer {

// Where the parts go; supplied by the packing command (files) or by tests (memory).
class PartTarget {
 public:
  virtual ~PartTarget() = default;
  // Creates part n and makes it the current one: 0 or a message number.
  virtual int open_part(uint32_t n) = 0;
  // Appends to the current part: 0, or 2023 on a short write.
  virtual int write_part(const uint8_t* data, std::size_t n) = 0;
  // Closes the current part: 0, or 2020.
  virtual int close_part() = 0;
};

struct WriterOptions {
  uint32_t limit = kNoLimit;     // bytes per part, headers included; kNoLimit: one part
  bool strong = false;           // LZHUF payloads instead of run-length coding
  const char* password = nullptr;  // 6-40 characters, or null
  ArchiveStamp stamp{};          // series identifier and date
};

class ArchiveWriter : private RleOutput {
 public:
  static constexpr std::size_t kBufferSize = 5120;

  ArchiveWriter() : rle_(*this) {}
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Builds the header (and check block) in the buffer; nothing is written yet.
  // 0, 2051 for a password shorter than 6 characters, 2057 for a limit too small to
  // hold a part header and data.
  int begin(PartTarget& target, const uint8_t* data_file, const WriterOptions& options);
  // n bytes of the logical stream (any n).
  int put(const uint8_t* data, std::size_t n);
  // Codes what is staged, flushes and closes the last part.
  int finish();
  // After a failure: closes the open part without flushing (0 or 2020).
  int close_on_error();

  bool any_part_created() const { return any_part_created_; }
  uint32_t part_number() const { return part_; }
  bool strong() const { return strong_; }

 private:
  int code(const uint8_t* bytes, std::size_t n) override;  // from the run-length coder
  int append(const uint8_t* bytes, std::size_t n);
  int flush();
  int next_part();

  RleEncoder rle_;
  PartTarget* target_ = nullptr;
  Scrambler scrambler_;
  uint8_t buffer_[kBufferSize];
  std::size_t fill_ = 0;
  std::size_t scrambled_ = 0;  // bytes at the front already scrambled (or never to be)
  uint32_t part_ = 0;
  bool part_open_ = false;
  uint64_t in_part_ = 0;
  uint32_t limit_ = kNoLimit;
  ArchiveStamp stamp_{};
  bool strong_ = false;
  bool password_ = false;
  bool any_part_created_ = false;
  bool failed_ = false;
};

}  // namespace kv::packer
