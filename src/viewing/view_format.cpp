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
    if (c == 9 && (options & kViewTabs) && !named && tab_width > 0) {
      const size_t col = out.size() - start;
      out.append(size_t(tab_width) - col % size_t(tab_width), ' ');
      continue;
    }
    if (c == 0 || ((c < 32 || c == 127) && (options & kViewControls))) {
      out += control_name(c);
      named = true;
      continue;
    }
    out += char(c);
  }
  if (out.size() > kViewLineCut) {
    out.resize(kViewLineCut);
    out.replace(kViewLineCut - 5, 5, " ....");
  }
  return out;
}

int dump_group(uint16_t options) { return options & kViewLongs ? 4 : options & kViewWords ? 2 : 1; }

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

int view_text_lines(ByteSource& src, uint16_t options, int tab_width, LineSink& sink) {
  const uint8_t line_end = options & kViewEndCr ? 13 : 10;
  std::vector<uint8_t> buf(kViewBuffer);
  size_t have = 0, at = 0;   // bytes [at, have) are pending
  bool exhausted = false, continuation = false;
  uint32_t lines = 0;
  const std::string new_page = text_str(2274);
  for (;;) {
    if (!exhausted && have - at < kViewRefill) {
      std::memmove(buf.data(), buf.data() + at, have - at);
      have -= at;
      at = 0;
      while (!exhausted && have < buf.size()) {
        const long long got = src.read(buf.data() + have, buf.size() - have);
        if (got < 0) return 2018;
        if (got == 0) exhausted = true;
        have += size_t(got);
      }
    }
    if (at == have) return 0;
    const uint8_t* p = buf.data() + at;
    const size_t left = have - at;
    size_t len = left;
    bool ended = false;
    for (size_t i = 0; i < left; ++i) {
      if (p[i] == line_end || p[i] == 12) {
        len = i + 1;
        ended = true;
        break;
      }
    }
    if (!continuation && p[0] != 12) {
      const size_t shown = len < kViewPieceShown ? len : kViewPieceShown;
      ++lines;
      if (int rc = sink.line(format_text_line(p, shown, options & kViewNumbers ? lines : 0, options, tab_width)))
        return rc;
    }
    if (ended && p[len - 1] == 12) {
      if (int rc = sink.line(new_page)) return rc;
    }
    continuation = !ended;
    at += len;
  }
}

int view_dump_lines(ByteSource& src, uint16_t options, LineSink& sink) {
  const int group = dump_group(options);
  std::vector<uint8_t> buf(kViewBuffer);
  uint64_t offset = 0;
  for (;;) {
    size_t have = 0;
    bool exhausted = false;
    while (have < buf.size()) {
      const long long got = src.read(buf.data() + have, buf.size() - have);
      if (got < 0) return 2018;
      if (got == 0) {
        exhausted = true;
        break;
      }
      have += size_t(got);
    }
    for (size_t i = 0; i < have; i += 16) {
      const size_t n = have - i < 16 ? have - i : 16;
      if (int rc = sink.line(format_dump_line(offset, buf.data() + i, n, group))) return rc;
      offset += n;
    }
    if (exhausted) return 0;
  }
}

}  // namespace kv
