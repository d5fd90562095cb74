/*
 * Turns the bytes of a source into text or dump lines and hands them one by one to a sink.
 * TextLines and DumpLines keep their buffer, position and counters between calls of run, so a file
 * can be made in slices as long as the same object and source are used again. The format functions
 * hold no state and build one line each. A nonzero number from the sink ends the run at once and
 * is passed back to the caller.
 */
#include "viewing/view_format.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "services/messages.h"

namespace kv {

std::string control_name(uint8_t c) {
  switch (c) {
    case 0: return "<NUL>";
    case 7: return "<BEL>";
    case 8: return "<BS>";
    case 9: return "<TAB>";
    case 10: return "<LF>";
    case 12: return "<FF>";
    case 13: return "<CR>";
    case 26: return "<EOF>";
    case 27: return "<ESC>";
    case 127: return "<DEL>";
    default: break;
  }
  // Adding 64 gives the letter of the control key: 1 becomes "(^A)", 11 becomes "(^K)".
  if (c < 32) return std::string("(^") + char(c + 64) + ")";
  return {};
}

std::string format_text_line(const uint8_t* p, size_t n, uint32_t number, uint16_t options, int tab_width) {
  std::string out;
  if (number) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%9u: ", number);
    out = buf;
  }
  // Tab columns count from here, so the 11 characters of a line number do not shift the tab stops.
  const size_t start = out.size();
  bool named = false;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c == 12) break;
    if (c == 0x1F && (options & kViewNoSeparator)) continue;
    if (c == 10 || c == 13) {
      if (options & kViewLineEnds) out += c == 10 ? "<LF>" : "<CR>";
      continue;
    }
    // At column 3 with width 8 this adds 5 blanks, at column 8 a full 8. Once a code has been
    // written by name, later tabs in the line are not widened; they are named or copied below.
    if (c == 9 && (options & kViewTabs) && !named && tab_width > 0) {
      const size_t col = out.size() - start;
      out.append(size_t(tab_width) - col % size_t(tab_width), ' ');
      continue;
    }
    // A NUL is named even when control codes are not asked for.
    if (c == 0 || ((c < 32 || c == 127) && (options & kViewControls))) {
      out += control_name(c);
      named = true;
      continue;
    }
    out += char(c);
  }
  // The limit includes the line number. A longer line keeps its first 194 characters, followed by
  // the five of " ....".
  if (out.size() > kViewLineCut) {
    out.resize(kViewLineCut);
    out.replace(kViewLineCut - 5, 5, " ....");
  }
  return out;
}

// Longs win when both flags are set.
int dump_group(uint16_t options) { return options & kViewLongs ? 4 : options & kViewWords ? 2 : 1; }

// Needs a group of at least 1, as it divides by it. Missing bytes of a short last row are filled
// with blanks, so its characters stand in the same column as those of full rows.
std::string format_dump_line(uint64_t offset, const uint8_t* b, size_t n, int group, bool raw_chars) {
  static const char kHex[] = "0123456789ABCDEF";
  char off[24];
  std::snprintf(off, sizeof off, "%07llX: ", static_cast<unsigned long long>(offset));
  std::string out = off;
  for (size_t i = 0; i < 16; ++i) {
    if (i < n) {
      out += kHex[b[i] >> 4];
      out += kHex[b[i] & 15];
    } else {
      out += "  ";
    }
    if ((i + 1) % size_t(group) == 0) out += ' ';
  }
  out += ' ';
  for (size_t i = 0; i < 16; ++i) {
    if (i >= n) out += ' ';
    else if (b[i] < 32 && !raw_chars) out += ' ';
    else out += char(b[i]);
  }
  return out;
}

TextLines::TextLines(uint16_t options, int tab_width)
    : options_(options), tab_width_(tab_width), buf_(kViewBuffer), new_page_(text_str(2274)) {}

int TextLines::run(ByteSource& src, LineSink& sink, size_t max_lines) {
  const uint8_t line_end = options_ & kViewEndCr ? 13 : 10;
  for (size_t made = 0; made < max_lines;) {
    // Topping up below 210 pending bytes keeps a whole shown piece of 200 in the buffer until the
    // source ends, so no line is shown shorter because it crosses the buffer's end. The rest moves
    // to the front first, and the inner loop goes on after short reads.
    if (!exhausted_ && have_ - at_ < kViewRefill) {
      std::memmove(buf_.data(), buf_.data() + at_, have_ - at_);
      have_ -= at_;
      at_ = 0;
      while (!exhausted_ && have_ < buf_.size()) {
        const long long got = src.read(buf_.data() + have_, buf_.size() - have_);
        if (got < 0) return 2018;
        if (got == 0) exhausted_ = true;
        have_ += size_t(got);
      }
    }
    // The end is noticed only when nothing is pending, so a run that stops right after the last
    // line needs one more call to set done_.
    if (at_ == have_) {
      done_ = true;
      return 0;
    }
    const uint8_t* p = buf_.data() + at_;
    const size_t left = have_ - at_;
    size_t len = left;
    bool ended = false;
    for (size_t i = 0; i < left; ++i) {
      if (p[i] == line_end || p[i] == 12) {
        len = i + 1;
        ended = true;
        break;
      }
    }
    // The piece is consumed before the sink answers, so a call after a stop goes on with
    // the next piece.
    at_ += len;
    // The rest of a long line is neither shown nor numbered. A form feed at the start of a piece
    // gives just the page mark, without an empty line before it.
    const bool shown_line = !continuation_ && p[0] != 12;
    continuation_ = !ended;
    // A piece passed over (the rest of a long line) counts as a line's work, so that a run
    // ends, and cancel is looked at, also inside a line that goes on for gigabytes.
    ++made;
    if (shown_line) {
      const size_t shown = len < kViewPieceShown ? len : kViewPieceShown;
      ++lines_;
      if (int rc = sink.line(format_text_line(p, shown, options_ & kViewNumbers ? lines_ : 0, options_, tab_width_)))
        return rc;
    }
    if (ended && p[len - 1] == 12) {
      ++made;
      if (int rc = sink.line(new_page_)) return rc;
    }
  }
  return 0;
}

DumpLines::DumpLines(uint16_t options) : group_(dump_group(options)), buf_(kViewBuffer) {}

int DumpLines::run(ByteSource& src, LineSink& sink, size_t max_lines) {
  for (size_t made = 0; made < max_lines;) {
    if (at_ == have_) {
      if (exhausted_) {
        done_ = true;
        return 0;
      }
      have_ = at_ = 0;
      // Filling the buffer despite short reads keeps the rows whole: 2048 bytes make 128 rows of
      // 16, and only the last row of the file can be shorter.
      while (have_ < buf_.size()) {
        const long long got = src.read(buf_.data() + have_, buf_.size() - have_);
        if (got < 0) return 2018;
        if (got == 0) {
          exhausted_ = true;
          break;
        }
        have_ += size_t(got);
      }
      if (have_ == 0) {
        done_ = true;
        return 0;
      }
    }
    const size_t n = have_ - at_ < 16 ? have_ - at_ : 16;
    const uint8_t* p = buf_.data() + at_;
    const uint64_t offset = offset_;
    // Position and offset move on before the sink answers, so a call after a stop does not repeat
    // the row.
    at_ += n;
    offset_ += n;
    ++made;
    if (int rc = sink.line(format_dump_line(offset, p, n, group_))) return rc;
  }
  return 0;
}

// Without a line limit, a single run goes on to the end of the file, a failed read or a stop by
// the sink.
int view_text_lines(ByteSource& src, uint16_t options, int tab_width, LineSink& sink) {
  TextLines t(options, tab_width);
  return t.run(src, sink, SIZE_MAX);
}

int view_dump_lines(ByteSource& src, uint16_t options, LineSink& sink) {
  DumpLines d(options);
  return d.run(src, sink, SIZE_MAX);
}

}  // namespace kv
