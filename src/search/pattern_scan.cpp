#include "search/pattern_scan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kv {

MatchContext make_match_context(const uint8_t* buf, size_t len, size_t at, int length, uint64_t base) {
  MatchContext c;
  size_t before = std::min<size_t>(size_t(kContextMax - length) / 2, at);
  size_t start = at - before;
  if (start + kContextMax > len) start = len > size_t(kContextMax) ? len - kContextMax : 0;
  const size_t n = std::min<size_t>(kContextMax, len - start);
  std::memcpy(c.bytes, buf + start, n);
  c.window_offset = base + start;
  c.find_pos = static_cast<uint16_t>(at - start);
  c.length = static_cast<uint16_t>(length);
  c.window_length = static_cast<uint16_t>(n);
  return c;
}

std::string context_hex_row(const MatchContext& c, int row, std::string_view offset_format) {
  const int first = 16 * row;
  if (row < 0 || row > 7 || first >= c.window_length) return std::string();
  char b[64];
  const std::string fmt(offset_format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(b, sizeof b, fmt.c_str(), static_cast<unsigned long>(c.window_offset + uint64_t(first)));
#pragma GCC diagnostic pop
  std::string s = b;
  const int find_last = c.find_pos + c.length - 1;
  if (c.find_pos == first && !s.empty()) s.back() = '>';
  for (int k = first; k < first + 16; ++k) {
    if (k < c.window_length) {
      std::snprintf(b, sizeof b, "%02X", c.bytes[k]);
      s += b;
    } else {
      s += "  ";
    }
    s += k == find_last ? '<' : k + 1 == c.find_pos && k + 1 < first + 16 ? '>' : ' ';
  }
  return s;
}

std::string context_text_row(const MatchContext& c, int row) {
  const int first = 64 * row;
  if (row < 0 || row > 1 || first >= c.window_length) return std::string();
  std::string s(64, ' ');
  for (int k = first; k < first + 64 && k < c.window_length; ++k)
    if (c.bytes[k] >= 0x20) s[size_t(k - first)] = static_cast<char>(c.bytes[k]);
  return s;
}

std::string context_marker_row(const MatchContext& c, int row) {
  std::string s(64, ' ');
  const int first = 64 * row, find_last = c.find_pos + c.length - 1;
  if (c.find_pos >= first && c.find_pos < first + 64) s[size_t(c.find_pos - first)] = c.length == 1 ? '*' : '>';
  if (c.length > 1 && find_last >= first && find_last < first + 64) s[size_t(find_last - first)] = '<';
  return s;
}

int scan_file(ScanFile& f, const PatternFinder& finder, ScanHandler& h, size_t piece) {
  const size_t n = size_t(finder.length());
  if (n == 0) return 0;
  piece = std::max(piece, kScanReserve);
  std::vector<uint8_t> buf(kScanKeep + kScanReserve + piece);
  uint64_t base = 0, next_read = 0;  // file offsets of buf[0] and of the next read
  size_t len = 0, pos = 0;
  bool eof = false;
  // A pattern that no run of zeros matches finds nothing inside a long stretch of zeros:
  // such a stretch (a hole of a sparse file) is passed over, but for its edges.
  const std::vector<uint8_t> zeros(n, 0);
  const bool zeros_pass = finder.find(zeros.data(), 0, n) == n;
  const uint64_t long_zeros = 2 * uint64_t(piece) + kScanKeep + kScanReserve;
  for (;;) {
    if (!eof && len - pos < kScanReserve) {
      const size_t from = pos - std::min(pos, kScanKeep);
      std::memmove(buf.data(), buf.data() + from, len - from);
      base += from;
      len -= from;
      pos -= from;
      if (int r = h.poll()) return r;
      if (zeros_pass) {
        // What is left to scan is zeros and more follow: no find can start before the
        // last piece of them. The buffer then stands for zeros of that piece's front.
        const uint64_t z = f.zeros_at(next_read);
        if (z > long_zeros && std::all_of(buf.begin() + long(pos), buf.begin() + long(len), [](uint8_t b) { return b == 0; })) {
          const uint64_t jump = z - piece;
          std::fill(buf.begin(), buf.begin() + long(len), uint8_t(0));
          base += jump;
          next_read += jump;
        }
      }
      if (f.seek(next_read) != 0) return 2018;
      const long got = f.read(buf.data() + len, piece);
      if (got < 0) return 2018;
      len += size_t(got);
      next_read += uint64_t(got);
      eof = size_t(got) < piece;
    }
    // Before the end of the file a find must leave the reserve behind it in the buffer,
    // which the context window needs; later starts wait for the next piece.
    const size_t stop = eof ? len : len - kScanReserve + n;
    const size_t at = finder.find(buf.data(), pos, stop);
    if (at >= stop) {
      if (eof) return 0;
      pos = len - kScanReserve + 1;
      continue;
    }
    const MatchContext c = make_match_context(buf.data(), len, at, int(n), base);
    if (int r = h.found(base + at, c, buf.data() + at)) return r;
    pos = at + n;
  }
}

int write_replacement(ScanFile& f, uint64_t offset, const ReplacePattern& p, uint8_t* find) {
  const size_t n = size_t(p.length());
  uint8_t now[kPatternMaxElements];
  if (f.seek(offset) != 0) return 2018;
  const long got = f.read(now, n);
  if (got < 0) return 2018;
  if (size_t(got) != n || std::memcmp(now, find, n) != 0) return kMsgReplaceChanged;
  uint8_t out[kPatternMaxElements];
  std::memcpy(out, find, n);
  apply_replacement_bytes(p, out);
  if (f.seek(offset) != 0) return 2023;
  if (f.write(out, n) != long(n)) return 2023;
  std::memcpy(find, out, n);
  return 0;
}

}  // namespace kv
