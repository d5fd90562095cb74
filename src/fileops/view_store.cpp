/*
 * Keeps the text of one view in a temporary file and its line records and file paths in memory,
 * all in g_store. New lines collect in pending and go to the file in chunks, while view_read_lines
 * joins both sources, so a view can be read as it grows. The order is open, add, finish, free:
 * after finish further lines are refused, but reading goes on until free deletes the file. A
 * failed write or a lack of memory sets failed, which also stops further lines.
 */
#include "fileops/view_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/codepage.h"
#include "platform/ui.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

ViewStore g_store;
bool g_open = false;
bool g_closing = false;  // the closing note of a full store is going in
constexpr size_t kWriteChunk = 64 * 1024;

// Empties pending even after a short write; both callers then set failed, so no line is added
// after the lost text.
int flush_pending() {
  ViewStore& s = g_store;
  if (s.pending.empty()) return 0;
  if (s.handle < 0) return 2023;
  long long w = fs_write_huge(s.handle, s.pending.data(), s.pending.size());
  bool ok = w == static_cast<long long>(s.pending.size());
  s.pending.clear();
  return ok ? 0 : 2023;
}

void close_read() {
  if (g_store.read_handle >= 0) fs_close(g_store.read_handle);
  g_store.read_handle = -1;
}

}  // namespace

const ViewStore& view_store() { return g_store; }
bool view_store_is_open() { return g_open; }

int view_store_open() {
  if (g_open) view_store_free();
  g_store = ViewStore{};
  if (make_temp_name(g_store.file_name) != 0) return 2022;
  g_store.handle = fs_open_rw(g_store.file_name);
  if (g_store.handle < 0) {
    fs_delete(g_store.file_name);
    return 2022;
  }
  g_open = true;
  return 0;
}

int add_view_line(const char* text, int length, uint16_t flags, const char* path) {
  ViewStore& s = g_store;
  if (!g_open || s.failed || s.finished) return 1;
  if (length < 0) length = 0;
  if (length > kViewLineMax) length = kViewLineMax;
  // Offsets are 32-bit: past its text limit the store is full, and only the closing note
  // still goes in, into the room kept for it.
  const uint64_t room = g_closing ? 0xFFFFFFFFull : s.text_limit;
  // The sum is made in 64 bits so it cannot wrap. With a limit of 100 and 90 bytes held, a line of
  // 10 still goes in; one of 11 sets full, and from then on even shorter lines are refused.
  if ((s.full && !g_closing) || uint64_t(s.file_length) + uint64_t(length) > room) {
    s.full = true;
    return 1;
  }
  try {
    s.lines.make_room();
    if (flags & kLineFile) {
      std::string p;
      if (path) p = path;
      else if (length > kFileLinePathColumn) p.assign(text + kFileLinePathColumn, size_t(length - kFileLinePathColumn));
      // The line number is that of the record pushed below, so the entries stay in ascending
      // order, which the search in view_line_path needs.
      s.path_index.emplace_back(static_cast<uint32_t>(s.lines.size()), static_cast<uint32_t>(s.paths.size()));
      s.paths += p;
      s.paths.push_back('\0');
    }
    s.pending.append(text, static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    s.failed = true;
    show_error(2071);
    return 1;
  }
  s.lines.push_back(ViewLineRecord{s.file_length, static_cast<uint16_t>(length), flags});
  // Counts pending bytes as well, so offsets are right before a flush: first lines of 5 and 7
  // bytes get offsets 0 and 5.
  s.file_length += static_cast<uint32_t>(length);
  if (ui::transcript_on()) ui::transcript("VIEW " + cp::ansi_to_utf8(std::string(text, size_t(length))));
  if (s.pending.size() >= kWriteChunk && flush_pending() != 0) {
    s.failed = true;
    return 1;
  }
  return 0;
}

bool view_store_full() { return g_open && g_store.full; }

int add_view_closing_note(const std::string& ansi) {
  g_closing = true;
  const int r = add_view_text(ansi);
  g_closing = false;
  return r;
}

void view_store_limit_text(uint32_t bytes) { g_store.text_limit = std::min(bytes, kViewTextLimit); }

int add_view_text(const std::string& ansi) { return add_view_line(ansi.data(), static_cast<int>(ansi.size()), 0); }
int add_view_string(int n) { return add_view_text(text_str(n)); }

// The path is handed over apart from the text because the line is cut at 410 characters: only 363
// of them are left for a path from column 47 on.
int add_view_file_line(const std::string& listing_text, const std::string& path) {
  std::string l = listing_text.substr(0, 44);
  l.resize(kFileLinePathColumn, ' ');
  l += path;
  return add_view_line(l.data(), static_cast<int>(l.size()), kLineFile, path.c_str());
}

int view_store_finish() {
  ViewStore& s = g_store;
  if (!g_open) return 1;
  int r = 0;
  if (!s.finished) {
    if (flush_pending() != 0) s.failed = true;
    if (s.handle >= 0 && fs_close(s.handle) != 0) r = 1;
    s.handle = -1;
    s.finished = true;
  }
  return (s.failed || r) ? 1 : 0;
}

// Closes both handles before the delete, and deletes before the reset, which wipes the file name.
void view_store_free() {
  if (!g_open) return;
  view_store_finish();
  close_read();
  fs_delete(g_store.file_name);
  g_store = ViewStore{};
  g_open = false;
}

int view_store_restart() {
  view_store_free();
  return view_store_open();
}

uint32_t view_line_count() { return static_cast<uint32_t>(g_store.lines.size()); }

// Null past the end. A pointer stays good while lines are added, since the table never moves its
// blocks, but not after view_store_free.
ViewLineRecord* view_line(uint32_t i) {
  return i < g_store.lines.size() ? &g_store.lines[i] : nullptr;
}

int view_read_lines(uint32_t first, uint32_t n, std::vector<std::string>& out) {
  ViewStore& s = g_store;
  out.clear();
  if (first >= s.lines.size() || n == 0) return 0;
  uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(s.lines.size(), uint64_t(first) + n));
  uint32_t from = s.lines[first].offset;
  uint32_t to = s.lines[last - 1].offset + s.lines[last - 1].length;
  // Lines still in the write buffer are read from there.
  uint32_t in_file = s.file_length - static_cast<uint32_t>(s.pending.size());
  std::string span(to - from, '\0');
  if (from < in_file) {
    if (s.read_handle < 0) s.read_handle = fs_open_read(s.file_name);
    if (s.read_handle < 0) return 2017;
    uint32_t part = std::min(to, in_file) - from;
    if (fs_seek(s.read_handle, from) != 0) return 2018;
    if (fs_read_huge(s.read_handle, span.data(), part) != static_cast<long long>(part)) return 2018;
  }
  // With file_length 100 and 30 bytes pending, in_file is 70. For a span from 60 to 90 the first
  // 10 bytes came from the file, and the other 20 go in behind them from the start of pending.
  if (to > in_file) {
    uint32_t b = std::max(from, in_file);
    std::memcpy(span.data() + (b - from), s.pending.data() + (b - in_file), to - b);
  }
  for (uint32_t i = first; i < last; ++i)
    out.emplace_back(span, s.lines[i].offset - from, s.lines[i].length);
  return 0;
}

std::string view_line_path(uint32_t i) {
  const ViewStore& s = g_store;
  auto it = std::lower_bound(s.path_index.begin(), s.path_index.end(), std::make_pair(i, 0u),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
  if (it == s.path_index.end() || it->first != i) return {};
  return std::string(s.paths.c_str() + it->second);
}

// Works in batches of 4096 lines, so the text held in memory stays bounded however long the view
// is.
int view_store_write_to(int handle) {
  const uint32_t n = view_line_count();
  std::vector<std::string> lines;
  std::string buf;
  for (uint32_t i = 0; i < n; i += 4096) {
    int r = view_read_lines(i, 4096, lines);
    if (r) return r;
    buf.clear();
    for (const std::string& l : lines) {
      buf += l;
      buf += "\r\n";
    }
    if (fs_write_huge(handle, buf.data(), buf.size()) != static_cast<long long>(buf.size())) return 2023;
  }
  return 0;
}

}  // namespace kv
