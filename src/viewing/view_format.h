// The lines of a file view: text lines cut at their line ends, with the options of the view
// dialog, and hexadecimal dump lines. Pure formatting over a byte source, so the view, the
// print engine and the tests share one implementation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// View options (the result of the view dialog).
enum : uint16_t {
  kViewDump = 0x0001,
  kViewText = 0x0002,
  kViewNumbers = 0x0004,
  kViewControls = 0x0010,
  kViewLineEnds = 0x0020,
  kViewNoSeparator = 0x0040,
  kViewEndCr = 0x0080,
  kViewWords = 0x0100,
  kViewLongs = 0x0200,
  kViewTabs = 0x0400,
};

constexpr size_t kViewBuffer = 2048;   // file buffer of the text view
constexpr size_t kViewRefill = 210;    // the buffer is topped up below this many bytes
constexpr size_t kViewPieceShown = 200;
constexpr size_t kViewLineCut = 199;

// "<NUL>", "<BEL>", ... for the named codes, "(^A)" for the other codes below 32, "<DEL>"
// for 127; empty for every other byte.
std::string control_name(uint8_t c);

// One text line from a piece of at most 200 bytes (the line end included); number 0 means
// no line number.
std::string format_text_line(const uint8_t* p, size_t n, uint32_t number, uint16_t options, int tab_width);

// One dump line: the offset (7 hexadecimal digits, more once the offset needs them), 16
// byte positions grouped by 1, 2 or 4, the characters. `raw_chars`: characters below 32 are
// kept as bytes (print) instead of blanks (view).
std::string format_dump_line(uint64_t offset, const uint8_t* b, size_t n, int group, bool raw_chars = false);
// The group of the options: 1, 2 (kViewWords) or 4 (kViewLongs).
int dump_group(uint16_t options);

// Where the lines come from and where they go.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes read (0 at the end), or -1 when the read failed.
  virtual long long read(uint8_t* buf, size_t n) = 0;
};
class LineSink {
 public:
  virtual ~LineSink() = default;
  // 0 to go on, or a message number that stops the formatting (a cancel, a full store).
  virtual int line(const std::string& ansi) = 0;
};

// The text lines of a file made a few at a time: `run` makes at most `max_lines` lines
// (page marks and the pieces passed over of long lines included) and returns 0, 2018 on
// a failed read, or the sink's number;
// `done()` once the file has ended. The view shows its first screen before the rest is made.
class TextLines {
 public:
  TextLines(uint16_t options, int tab_width);
  int run(ByteSource& src, LineSink& sink, size_t max_lines);
  bool done() const { return done_; }

 private:
  uint16_t options_;
  int tab_width_;
  std::vector<uint8_t> buf_;
  std::string new_page_;
  size_t have_ = 0, at_ = 0;   // bytes [at_, have_) are pending
  bool exhausted_ = false, continuation_ = false, done_ = false;
  uint32_t lines_ = 0;
};

// The dump lines of a file made a few at a time; the same results.
class DumpLines {
 public:
  explicit DumpLines(uint16_t options);
  int run(ByteSource& src, LineSink& sink, size_t max_lines);
  bool done() const { return done_; }

 private:
  int group_;
  std::vector<uint8_t> buf_;
  size_t have_ = 0, at_ = 0;
  uint64_t offset_ = 0;
  bool exhausted_ = false, done_ = false;
};

// The whole file as text lines; 0, 2018 on a failed read, or the sink's number.
int view_text_lines(ByteSource& src, uint16_t options, int tab_width, LineSink& sink);
// The whole file as dump lines; the same results.
int view_dump_lines(ByteSource& src, uint16_t options, LineSink& sink);

}  // namespace kv
