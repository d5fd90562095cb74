/*
 * Examines bytes already in memory, with no disk access or dialog: the window around a find, the
 * density of printable bytes in a sector, and a sector's rows as text.
 */
#include "disk/disk_search.h"

#include <algorithm>
#include <cstring>

namespace kv {

MatchContext track_match_context(const uint8_t* track, size_t track_length, size_t pos, int length) {
  const size_t max = kContextMax, n = size_t(length);
  // A find of 8 bytes at 1000 gets (128 - 8) / 2 = 60 bytes before it, so the window starts at
  // 940.
  size_t before = pos + n <= max ? pos : std::min(pos, (max - n) / 2);
  // Near the end of the track the window starts earlier so that it still holds 128 bytes.
  if (before + (track_length - pos) < max) before = pos + max - track_length;
  // In a track shorter than the window the step above asks for more than `pos` bytes; this keeps
  // `start` from wrapping below zero.
  before = std::min(before, pos);
  MatchContext c;
  const size_t start = pos - before;
  const size_t len = std::min(before + track_length - pos, max);
  std::memcpy(c.bytes, track + start, len);
  c.window_offset = start;
  c.find_pos = static_cast<uint16_t>(before);
  c.length = static_cast<uint16_t>(length);
  c.window_length = static_cast<uint16_t>(len);
  return c;
}

namespace {
int printable(uint8_t c) { return c >= 32 && c <= 127 ? 1 : 0; }
}  // namespace

bool sector_has_text_zone(const uint8_t* sector, int threshold) {
  int count = 0;
  for (int i = 0; i < kZoneWindow; ++i) count += printable(sector[i]);
  for (int w = 0; w < kZoneWindowStarts; ++w) {
    if (count >= threshold) return true;
    // Slides the window by one byte; at w = 479 it reads byte 511, the sector's last.
    count += printable(sector[w + kZoneWindow]) - printable(sector[w]);
  }
  return false;
}

std::string sector_text_row(const uint8_t* sector, int row) {
  std::string s(64, ' ');
  if (row < 0 || row > 7) return s;
  for (int k = 0; k < 64; ++k) {
    const uint8_t c = sector[64 * row + k];
    if (c >= 32) s[size_t(k)] = static_cast<char>(c);
  }
  return s;
}

}  // namespace kv
