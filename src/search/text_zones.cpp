#include "search/text_zones.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kv {
namespace {

constexpr size_t kRoom = 64 * 1024;   // the accumulator moves to the front only this often

int printable(uint8_t c) { return c >= 0x20 && c <= 0x7F; }

}  // namespace

TextZoneFinder::TextZoneFinder(int zone, int threshold)
    : zone_(std::clamp(zone, 1, 250)), threshold_(threshold), acc_(kRoom + kZoneAccumulator) {}

// Judges the first block of the `avail` bytes held; the zone shrinks to what is held.
int TextZoneFinder::judge(size_t avail, TextZoneSink& sink) {
  const uint8_t* a = acc_.data() + head_;
  bool reported = carry_ > 0;
  carry_ = std::max(0, carry_ - int(kZoneBlock));
  const size_t w = std::min(size_t(zone_), avail);
  if (w > 0) {
    int n = 0;
    for (size_t i = 0; i < w; ++i) n += printable(a[i]);
    const size_t last = std::min(kZoneBlock - 1, avail - w);
    for (size_t j = 0; j <= last; ++j) {
      if (n * 100 / int(w) >= threshold_) {
        reported = true;
        carry_ = std::max(carry_, int(j + w) - int(kZoneBlock));
      }
      if (j < last) n += printable(a[j + w]) - printable(a[j]);
    }
  }
  const size_t blk = std::min(kZoneBlock, avail);
  int r = reported ? sink.block(offset_, a, blk) : 0;
  head_ += blk;
  offset_ += blk;
  return r;
}

int TextZoneFinder::add(const uint8_t* p, size_t n, TextZoneSink& sink) {
  while (n > 0) {
    if (held() == kZoneAccumulator)
      if (int r = judge(held(), sink)) return r;
    if (tail_ == acc_.size()) {
      std::memmove(acc_.data(), acc_.data() + head_, held());
      tail_ -= head_;
      head_ = 0;
    }
    const size_t take = std::min({n, kZoneAccumulator - held(), acc_.size() - tail_});
    std::memcpy(acc_.data() + tail_, p, take);
    tail_ += take;
    p += take;
    n -= take;
  }
  return 0;
}

bool TextZoneFinder::only_zeros_ahead() const {
  // A window of zeros reaches the threshold only when the threshold is nothing.
  if (threshold_ <= 0 || carry_ > 0 || held() <= kZoneAccumulator - kZoneBlock) return false;
  const uint8_t* a = acc_.data() + head_;
  return std::all_of(a, a + held(), [](uint8_t c) { return c == 0; });
}

int TextZoneFinder::add_zeros(uint64_t n, TextZoneSink& sink) {
  static const uint8_t zeros[kZoneBlock] = {};
  while (n > 0) {
    if (n >= kZoneBlock && only_zeros_ahead()) {
      // Each kZoneBlock zeros would fill the accumulator, judge its first block (nothing
      // to report) and leave it as it was: only the offset moves.
      const uint64_t blocks = n / kZoneBlock;
      offset_ += blocks * kZoneBlock;
      n -= blocks * kZoneBlock;
      continue;
    }
    const size_t k = size_t(std::min<uint64_t>(n, kZoneBlock));
    if (int r = add(zeros, k, sink)) return r;
    n -= k;
  }
  return 0;
}

int TextZoneFinder::finish(TextZoneSink& sink) {
  while (held() > 0)
    if (int r = judge(held(), sink)) return r;
  return 0;
}

std::string text_zone_line(uint64_t offset, const uint8_t* bytes, size_t n, std::string_view offset_format) {
  char b[64];
  const std::string fmt(offset_format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(b, sizeof b, fmt.c_str(), static_cast<unsigned long>(offset));
#pragma GCC diagnostic pop
  std::string s = b;
  for (size_t i = 0; i < n; ++i) s += bytes[i] < 0x20 ? '.' : static_cast<char>(bytes[i]);
  return s;
}

}  // namespace kv
