// The run-length code of normal coding. Codes: control byte n - 1 (0x00-0x7F) and n bytes
// as they are; or control byte 0x80 | (n - 1) and one byte that stands for n copies.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv::packer {

// Receives whole codes; returns 0 or a message number, which stops the encoder.
class RleOutput {
 public:
  virtual ~RleOutput() = default;
  virtual int code(const uint8_t* bytes, std::size_t n) = 0;
};

// Left to right over the stream: the run of equal bytes at the current position (cut at
// 128) becomes a repeat code when it has 3 bytes or more; shorter runs join the pending
// literal group, which is closed before a repeat code, when it holds 128 bytes, and at
// the end.
class RleEncoder {
 public:
  explicit RleEncoder(RleOutput& out) : out_(out) {}
  int put(const uint8_t* data, std::size_t n);
  int finish();
  void reset() { run_len_ = group_len_ = 0; }

 private:
  int end_run();
  int close_group();
  RleOutput& out_;
  uint8_t run_byte_ = 0;
  unsigned run_len_ = 0;
  uint8_t group_[129];  // control byte + up to 128 literals
  unsigned group_len_ = 0;
};

// Decodes whole codes from `in` into `out` while a whole code is present and the output
// holds at most `out_limit` bytes. Returns the input bytes used; *out_fill grows.
std::size_t rle_decode(const uint8_t* in, std::size_t in_len, uint8_t* out, std::size_t* out_fill,
                       std::size_t out_limit);

}  // namespace kv::packer
