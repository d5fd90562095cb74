#include "platform/edit_text.h"

#include <algorithm>
#include <array>

#include "platform/codepage.h"

namespace kv::edit {
namespace {

using Reverse = std::array<int16_t, 0x10000>;

Reverse make_reverse(bool oem) {
  Reverse t;
  t.fill(-1);
  for (int b = 0; b < 256; ++b) t[shown_char(static_cast<unsigned char>(b), oem)] = static_cast<int16_t>(b);
  return t;
}

bool is_break(char32_t u) { return u == U'\n' || u == U'\r' || u == 0x2028 || u == 0x2029; }

}  // namespace

char32_t shown_char(unsigned char byte, bool oem) {
  if (!oem) {
    const char32_t u = cp::ansi_to_unicode(byte);
    return u == 0xFFFD ? byte : u;
  }
  if (byte == 0 || byte == '\t' || byte == '\n' || byte == '\r') return byte;
  return cp::oem_to_unicode(byte, true);
}

int byte_for(char32_t u, bool oem) {
  static const Reverse ansi = make_reverse(false), oem437 = make_reverse(true);
  if (u >= 0x10000) return -1;
  return (oem ? oem437 : ansi)[u];
}

std::string_view end_bytes(LineEnd e) {
  switch (e) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
  }
  return "\r\n";
}

Lines split_lines(std::string_view bytes) {
  Lines out;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out.ends.push_back(LineEnd::CrLf);
      ++i;
    } else {
      out.ends.push_back(c == '\r' ? LineEnd::Cr : LineEnd::Lf);
    }
    out.lines.push_back(std::move(line));
    line.clear();
  }
  out.lines.push_back(std::move(line));
  return out;
}

std::string shown_text(std::string_view bytes, bool oem) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      out += '\n';
      continue;
    }
    cp::utf8_append(out, shown_char(c, oem));
  }
  return out;
}

std::string bytes_of_shown(std::string_view shown_utf8, const Lines& before, bool oem) {
  // The lines the box holds, as bytes.
  std::vector<std::string> now(1);
  size_t i = 0;
  while (i < shown_utf8.size()) {
    const char32_t u = cp::utf8_next(shown_utf8, i);
    if (is_break(u)) {
      now.emplace_back();
      continue;
    }
    const int b = byte_for(u, oem);
    now.back() += static_cast<char>(b < 0 ? '?' : b);
  }
  const std::vector<std::string>& old = before.lines;
  const size_t n_old = old.size(), n_new = now.size();
  // Lines alike at the start and at the end of both texts are the lines the user left.
  const size_t limit = std::min(n_old, n_new);
  size_t prefix = 0;
  while (prefix < limit && old[prefix] == now[prefix]) ++prefix;
  size_t suffix = 0;
  while (prefix + suffix < limit && old[n_old - 1 - suffix] == now[n_new - 1 - suffix]) ++suffix;
  // The end of old line k (the last line has none: the nearest one before it).
  auto old_end = [&](size_t k) {
    if (before.ends.empty()) return LineEnd::CrLf;
    return before.ends[std::min(k, before.ends.size() - 1)];
  };
  std::string out;
  size_t total = 0;
  for (const std::string& l : now) total += l.size() + 2;
  out.reserve(total);
  for (size_t k = 0; k < n_new; ++k) {
    out += now[k];
    if (k + 1 == n_new) break;
    LineEnd e;
    if (k < prefix && k + 1 < n_old) {
      e = old_end(k);
    } else {
      // Lines of the changed part are matched from its end: a line cut in two gives both
      // parts its end, two lines joined keep the end of the second. Lines past the old ones
      // take the end of the first changed old line.
      const size_t from_end = n_new - 1 - k;  // >= 1
      const size_t j = from_end <= n_old - 1 ? n_old - 1 - from_end : 0;
      e = old_end(std::max(j, std::min(prefix, n_old - 1)));
    }
    // A CR, then an empty line ended by LF, would read back as one CR LF: that line ends
    // in CR LF instead.
    if (e == LineEnd::Lf && now[k].empty() && !out.empty() && out.back() == '\r') e = LineEnd::CrLf;
    out += end_bytes(e);
  }
  return out;
}

std::string typed_break(std::string_view bytes, size_t at) {
  at = std::min(at, bytes.size());
  if (at > 0 && bytes[at - 1] == '\r' && at < bytes.size() && bytes[at] == '\n') --at;
  auto end_at = [&](size_t k) {
    if (bytes[k] == '\n') return k > 0 && bytes[k - 1] == '\r' ? std::string("\r\n") : std::string("\n");
    return k + 1 < bytes.size() && bytes[k + 1] == '\n' ? std::string("\r\n") : std::string("\r");
  };
  for (size_t k = at; k < bytes.size(); ++k)
    if (bytes[k] == '\r' || bytes[k] == '\n') return end_at(k);
  for (size_t k = at; k-- > 0;)
    if (bytes[k] == '\r' || bytes[k] == '\n') return end_at(k);
  return "\r\n";
}

size_t position_of(std::string_view bytes, size_t byte) {
  byte = std::min(byte, bytes.size());
  size_t pos = 0;
  for (size_t i = 0; i < byte; ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      if (i + 1 == byte) return pos;  // inside the pair
      ++i;
    }
    ++pos;
  }
  return pos;
}

size_t byte_at(std::string_view bytes, size_t position) {
  size_t i = 0;
  for (size_t pos = 0; i < bytes.size() && pos < position; ++pos)
    i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
  return i;
}

std::string typed_bytes(std::string_view ansi, bool oem, bool* all) {
  if (all) *all = true;
  if (!oem) return std::string(ansi);
  std::string out;
  out.reserve(ansi.size());
  for (unsigned char c : ansi) {
    if (c < 0x20 || c == 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    const int b = byte_for(cp::ansi_to_unicode(c), true);
    if (b < 0 && all) *all = false;
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

unsigned char search_upper(unsigned char byte, bool oem) {
  if (!oem) return cp::ansi_upper(byte);
  const int a = cp::unicode_to_ansi(shown_char(byte, true));
  if (a < 0) return byte;
  const unsigned char up = cp::ansi_upper(static_cast<unsigned char>(a));
  if (up == a) return byte;
  const int b = byte_for(cp::ansi_to_unicode(up), true);
  return b < 0 ? byte : static_cast<unsigned char>(b);
}

}  // namespace kv::edit
