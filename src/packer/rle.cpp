/*
 * Turns a byte stream into run-length codes and back. The encoder keeps one current run and one
 * pending literal group between calls, so input may be split anywhere, and finish() must follow
 * the last put() to push both out. The decoder keeps no partial code: the caller offers the unused
 * input again.
 */
#include "packer/rle.h"

#include <cstring>

namespace kv::packer {

int RleEncoder::close_group() {
  if (group_len_ == 0) return 0;
  group_[0] = uint8_t(group_len_ - 1);
  int rc = out_.code(group_, group_len_ + 1);
  group_len_ = 0;
  return rc;
}

// Three A and one B give 0x82 A, then 0x00 B at finish().
int RleEncoder::end_run() {
  if (run_len_ == 0) return 0;
  int rc = 0;
  if (run_len_ >= 3) {
    rc = close_group();
    if (rc == 0) {
      uint8_t code[2] = {uint8_t(0x80 | (run_len_ - 1)), run_byte_};
      rc = out_.code(code, 2);
    }
  } else {
    for (unsigned i = 0; i < run_len_ && rc == 0; ++i) {
      if (group_len_ == 128) rc = close_group();
      if (rc == 0) group_[1 + group_len_++] = run_byte_;
    }
  }
  run_len_ = 0;
  return rc;
}

int RleEncoder::put(const uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t b = data[i];
    // A run of 130 is cut here: 0xFF and the byte, then the two left over become literals.
    if (run_len_ && (b != run_byte_ || run_len_ == 128)) {
      if (int rc = end_run()) return rc;
    }
    run_byte_ = b;
    ++run_len_;
  }
  return 0;
}

int RleEncoder::finish() {
  if (int rc = end_run()) return rc;
  return close_group();
}

std::size_t rle_decode(const uint8_t* in, std::size_t in_len, uint8_t* out, std::size_t* out_fill,
                       std::size_t out_limit) {
  std::size_t pos = 0;
  std::size_t fill = *out_fill;
  // The limit is tested before each code and a code can add 128 bytes, so `out` needs room for
  // out_limit + 128.
  while (pos < in_len && fill <= out_limit) {
    uint8_t c = in[pos];
    if (c < 0x80) {
      std::size_t n = std::size_t(c) + 1;
      if (in_len - pos < n + 1) break;  // the whole code is not there yet
      std::memcpy(out + fill, in + pos + 1, n);
      fill += n;
      pos += n + 1;
    } else {
      if (in_len - pos < 2) break;
      std::size_t n = std::size_t(c & 0x7F) + 1;
      std::memset(out + fill, in[pos + 1], n);
      fill += n;
      pos += 2;
    }
  }
  *out_fill = fill;
  return pos;
}

}  // namespace kv::packer
