// Text zones: the 64-byte blocks of a file in which a stretch of `zone` bytes is mostly
// printable (0x20-0x7F). The bytes pass through a 400-byte accumulator; a block is judged
// when the accumulator is full, and a zone that reaches past a block carries over into the
// blocks it covers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

constexpr size_t kZoneAccumulator = 400;
constexpr size_t kZoneBlock = 64;

// The six zone sizes and thresholds of the dialog, in the order of its buttons.
constexpr int kZoneSizes[6] = {5, 10, 25, 50, 100, 250};
constexpr int kZoneThresholds[6] = {75, 80, 85, 90, 95, 98};

class TextZoneSink {
 public:
  virtual ~TextZoneSink() = default;
  // A reported block (64 bytes, or fewer at the end of the file): 0 to go on, or the result
  // that ends the file (the poll after each line).
  virtual int block(uint64_t offset, const uint8_t* bytes, size_t n) = 0;
};

class TextZoneFinder {
 public:
  TextZoneFinder(int zone, int threshold);
  // Adds the next bytes of the file; 0, or what the sink returned.
  int add(const uint8_t* p, size_t n, TextZoneSink& sink);
  // The same as add() for n zero bytes (a hole of a sparse file), without going through
  // each of them once they can no longer be part of a zone.
  int add_zeros(uint64_t n, TextZoneSink& sink);
  // The end of the file: the blocks left are judged as well, a tail shorter than the zone
  // by the printable share of what is left. 0, or what the sink returned.
  int finish(TextZoneSink& sink);

 private:
  int judge(size_t avail, TextZoneSink& sink);
  size_t held() const { return tail_ - head_; }
  // Only zeros held, enough that a block is judged at every kZoneBlock bytes added, and
  // nothing carried over: more zeros report nothing.
  bool only_zeros_ahead() const;

  int zone_, threshold_;
  int carry_ = 0;                // the continuation count
  std::vector<uint8_t> acc_;
  size_t head_ = 0, tail_ = 0;   // the accumulator is acc_[head_, tail_)
  uint64_t offset_ = 0;          // file offset of acc_[head_]
};

// "$%08lX : " (the format given) with the offset, then the bytes, those below 0x20 as ".".
std::string text_zone_line(uint64_t offset, const uint8_t* bytes, size_t n, std::string_view offset_format);

}  // namespace kv
