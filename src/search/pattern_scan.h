// Scanning a file for a pattern: the file passes through one buffer that keeps 128 bytes
// before the scan position and is refilled whenever fewer than 1000 unscanned bytes remain,
// so that a find and the 128-byte context window around it always lie inside the buffer.
// The window of a find therefore depends on the file only, never on where a read ended.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "search/pattern_finder.h"
#include "search/search_pattern.h"

namespace kv {

constexpr int kContextMax = 128;
constexpr size_t kScanKeep = 128;       // bytes kept before the scan position
constexpr size_t kScanReserve = 1000;   // unscanned bytes below which the buffer is refilled
constexpr size_t kScanPiece = 256 * 1024;

// The bytes around a find.
struct MatchContext {
  uint64_t window_offset = 0;   // file offset of the window's first byte
  uint16_t find_pos = 0;        // position of the find in the window
  uint16_t length = 0;          // pattern length
  uint8_t bytes[kContextMax] = {};
  uint16_t window_length = 0;
};

// The window around a find at buf[at .. at + length) of a buffer holding len bytes from file
// offset base: (128 - length) / 2 bytes before the find where the buffer has them, moved
// back so that it reaches 128 bytes where the buffer ends early.
MatchContext make_match_context(const uint8_t* buf, size_t len, size_t at, int length, uint64_t base);

// The rows of the found dialogs. A hex row (0-7): the offset in `offset_format` (one
// unsigned long argument), then 16 bytes "%02X" with ">" before the find and "<" after it;
// empty when the row starts past the window. A text row (0-1): 64 bytes, control bytes as
// blanks. A marker row (0 above text row 0, 1 below text row 1): ">" at the find's first
// byte ("*" for a one-byte find), "<" at its last.
std::string context_hex_row(const MatchContext& c, int row, std::string_view offset_format);
std::string context_text_row(const MatchContext& c, int row);
std::string context_marker_row(const MatchContext& c, int row);

// The file a scan reads and a replacement writes.
class ScanFile {
 public:
  virtual ~ScanFile() = default;
  virtual int seek(uint64_t offset) = 0;                    // 0, or nonzero on failure
  virtual long read(uint8_t* buf, size_t n) = 0;            // bytes read (0 at the end), -1
  virtual long write(const uint8_t* buf, size_t n) = 0;     // bytes written, -1
  // Bytes from `offset` on known to be zeros without a read (a hole of a sparse file); 0
  // where nothing is known.
  virtual uint64_t zeros_at(uint64_t offset) { (void)offset; return 0; }
};

// What the scan asks its command.
class ScanHandler {
 public:
  virtual ~ScanHandler() = default;
  // Before each read: 0 to go on, or the result that ends the scan (3670 cancelled).
  virtual int poll() = 0;
  // A find at file offset `offset`; `find` points at its bytes in the buffer (a replacement
  // overwrites them there). 0 to go on, or the result that ends the scan.
  virtual int found(uint64_t offset, const MatchContext& context, uint8_t* find) = 0;
};

// Scans the whole file: 0 at its end, 2018 when a seek or read failed, or what the handler
// returned. Finds never overlap: the scan goes on after the end of each find.
int scan_file(ScanFile& f, const PatternFinder& finder, ScanHandler& h, size_t piece = kScanPiece);

constexpr int kMsgReplaceChanged = 4160;

// Writes a confirmed replacement of the find at file offset `offset`: the bytes there are
// read again first and must still be the found ones (else kMsgReplaceChanged, nothing
// written); then the replacement's bytes go into the buffer and the file. 0, 2018 (the
// re-read failed) or 2023 (the write failed).
int write_replacement(ScanFile& f, uint64_t offset, const ReplacePattern& p, uint8_t* find);

}  // namespace kv
