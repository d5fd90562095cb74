/*
 * Turns a byte source into printed pages, as text lines or as a dump. print_file() starts the job,
 * lets Pages work out margins and rows per page, then hands over to print_dump() or print_text(),
 * which read buffer by buffer and pass finished lines to Pages::put(). Pages keeps the position on
 * the page, adds the header and breaks full pages. Results travel up as message numbers, 0 for
 * success, and print_file() decides from them whether to abort or end the job.
 */
#include "viewing/print_engine.h"

#include <cstdio>
#include <vector>

#include "services/messages.h"

namespace kv {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The message number picks the arguments, which must match the placeholders in that message:
// prefix and number for 3760, the label as well for 3761, the number alone otherwise.
std::string fmt(int n, const char* s1, unsigned long u, const char* s2) {
  char b[400];
  const std::string f = text_str(n);
  if (n == 3760) std::snprintf(b, sizeof b, f.c_str(), s1, u);
  else if (n == 3761) std::snprintf(b, sizeof b, f.c_str(), s1, u, s2);
  else std::snprintf(b, sizeof b, f.c_str(), u);
  return b;
}
#pragma GCC diagnostic pop

// rows_ counts header rows too and sets the vertical position; page_lines_ counts just the lines
// given to put(), for numbering. setup() must return 0 before the first put(), as the sizes are 0
// until then.
class Pages {
 public:
  Pages(const PrintRequest& s, ui::PrintJob& j) : s_(s), j_(j) {}

  int setup() {
    m_ = j_.metrics();
    if (m_.width <= 0 || m_.height <= 0 || m_.dpi_x <= 0 || m_.dpi_y <= 0) return 2086;
    // Half an inch, only on pages over three inches wide: at 300 dpi a width of 2400 gives a
    // margin of 150 and leaves 2250.
    if (m_.width > 3 * m_.dpi_x && (s_.options & (kPrintMarginLeft | kPrintMarginBinding))) margin_ = m_.dpi_x / 2;
    usable_w_ = m_.width - margin_;
    usable_h_ = m_.height;
    if (m_.height > 6 * m_.dpi_y) usable_h_ -= m_.dpi_y / 2;
    const ui::PrintFont f = j_.font();
    line_h_ = f.height + f.external_leading;
    if (line_h_ <= 0) return 2086;
    per_page_ = usable_h_ / line_h_;
    // A header takes up to four rows (frame top, title, page number or label, empty line), so five
    // leave at least one for text.
    if (per_page_ < 5) return 2087;
    return 0;
  }

  // Prints one line at the next row (the header first on an empty page); 0 or 2088.
  int put(const std::string& text) {
    if (rows_ == 0) header();
    print_cut(text);
    ++rows_;
    ++page_lines_;
    // Ending the page at once resets rows_, so a form feed on the last row finds nothing to end
    // and skips no further page.
    if (rows_ >= per_page_) return end_page();
    return 0;
  }
  int end_page() {
    if (rows_ == 0) return 0;
    if (!j_.new_page()) return 2088;
    rows_ = 0;
    page_lines_ = 0;
    ++page_;
    return 0;
  }
  bool page_empty() const { return rows_ == 0; }
  uint32_t page_line() const { return page_lines_ + 1; }

 private:
  // With the binding margin, even pages start at 0. The usable width stays the same, so their
  // spare strip is on the right.
  int x() const { return (s_.options & kPrintMarginBinding) && page_ % 2 == 0 ? 0 : margin_; }
  void print_cut(const std::string& text) {
    // Nothing past the usable width: long lines are cut, not wrapped.
    size_t n = text.size();
    if (j_.text_width(text) > usable_w_) {
      size_t lo = 0, hi = text.size();
      // Binary search for the longest prefix that fits. Rounding mid up keeps it above lo;
      // otherwise lo = mid would loop forever at hi = lo + 1. With 80 characters of 30 units and
      // 2250 usable, lo ends at 75.
      while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (j_.text_width(text.substr(0, mid)) <= usable_w_) lo = mid;
        else hi = mid - 1;
      }
      n = lo;
    }
    if (n) j_.text(x(), rows_ * line_h_, text.substr(0, n));
  }
  void header() {
    const bool frame = s_.options & kPrintFrame;
    const bool numbers = s_.options & kPrintPageNumbers;
    // Without any header text, the frame and the rule are left out too.
    if (s_.title.empty() && s_.label.empty() && !numbers) return;
    const char* pre = frame ? " " : "";
    std::vector<std::string> h;
    if (frame) h.emplace_back();
    if (!s_.title.empty()) h.push_back(pre + s_.title);
    if (numbers && s_.label.empty()) h.push_back(fmt(3760, pre, page_, nullptr));
    else if (numbers) h.push_back(fmt(3761, pre, page_, s_.label.c_str()));
    else if (!s_.label.empty()) h.push_back(pre + s_.label);
    for (const std::string& l : h) {
      print_cut(l);
      ++rows_;
    }
    // The middle of the empty row below the header. With a frame, a title and a page number at
    // line height 50, rows_ is 3, mid is 175, the frame runs from 25 to 175 and text starts at
    // 200.
    const int mid = rows_ * line_h_ + line_h_ / 2;
    if (frame) j_.rect(x(), line_h_ / 2, usable_w_, mid - line_h_ / 2);
    else if (s_.options & kPrintRule) j_.line(x(), mid, x() + usable_w_, mid);
    ++rows_;   // the empty line below the header
  }

  const PrintRequest& s_;
  ui::PrintJob& j_;
  ui::PageMetrics m_;
  int margin_ = 0, usable_w_ = 0, usable_h_ = 0, line_h_ = 0, per_page_ = 0;
  int rows_ = 0;
  uint32_t page_lines_ = 0;
  unsigned long page_ = 1;
};

int print_dump(const PrintRequest& s, ByteSource& src, Pages& p, PrintCancelled cancelled) {
  const int group = s.options & kPrintLongs ? 4 : s.options & kPrintWords ? 2 : 1;
  std::vector<uint8_t> buf(kViewBuffer);
  uint64_t offset = 0;
  for (;;) {
    const long long got = src.read(buf.data(), buf.size());
    if (got < 0) return 2018;
    if (got == 0) break;
    for (long long i = 0; i < got; i += 16) {
      // Each read is split on its own: 40 bytes give lines of 16, 16 and 8. Adding n keeps the
      // offset right after a short line.
      const size_t n = size_t(got - i < 16 ? got - i : 16);
      if (int rc = p.put(format_dump_line(offset, buf.data() + i, n, group, true))) return rc;
      offset += n;
      if (cancelled && cancelled()) return 3670;
    }
  }
  // One line more: the offset just past the last byte.
  std::string last = format_dump_line(offset, nullptr, 0, group, true);
  while (!last.empty() && last.back() == ' ') last.pop_back();
  return p.put(last);
}

int print_text(const PrintRequest& s, ByteSource& src, Pages& p, PrintCancelled cancelled) {
  const uint8_t end = s.options & kPrintEndCr ? 13 : 10, other = end == 13 ? 10 : 13;
  std::vector<uint8_t> buf(kViewBuffer);
  std::string line;
  bool held = false;   // the line holds text
  uint64_t file_line = 1;
  auto start = [&] {
    line.clear();
    held = false;
    if (s.options & kPrintNumberPage) line = fmt(3762, nullptr, p.page_line(), nullptr);
    else if (s.options & kPrintNumberFile) line = fmt(3763, nullptr, static_cast<unsigned long>(file_line), nullptr);
  };
  size_t text_start = 0;
  bool open = false;
  // The prefix is built when the next line begins, after the previous put() or end_page(), so page
  // numbering restarts correctly on a new page.
  auto begin_if_needed = [&] {
    if (!open) {
      start();
      text_start = line.size();
      open = true;
    }
  };
  auto finish = [&](bool page_end, bool count) -> int {
    begin_if_needed();
    open = false;
    if (count) ++file_line;
    if (int rc = p.put(line)) return rc;
    if (page_end) return p.end_page();
    return 0;
  };
  for (;;) {
    const long long got = src.read(buf.data(), buf.size());
    if (got < 0) return 2018;
    if (got == 0) break;
    for (long long i = 0; i < got; ++i) {
      const uint8_t c = buf[size_t(i)];
      begin_if_needed();
      if (c == 12) {
        if (int rc = finish(true, held)) return rc;
      } else if (c == end) {
        if (s.options & kPrintLineEnds) line += end == 10 ? "<LF>" : "<CR>";
        if (int rc = finish(false, true)) return rc;
        if (cancelled && cancelled()) return 3670;
      } else if (c == other) {
        // held stays as it was, so a lone one after the last line end adds no row.
        if (s.options & kPrintLineEnds) line += other == 10 ? "<LF>" : "<CR>";
      } else if (c == 0x1F && (s.options & kPrintNoSeparator)) {
      } else if (c == 9 && s.tab_width > 0) {
        // Columns count from text_start, so a line number doesn't shift the tab stops. With width
        // 8, column 3 gets 5 blanks and column 8 gets 8.
        const size_t col = line.size() - text_start;
        line.append(size_t(s.tab_width) - col % size_t(s.tab_width), ' ');
        held = true;
      } else if ((c < 32 || c == 127) && (s.options & kPrintControls)) {
        line += control_name(c);
        held = true;
      } else {
        line += char(c);
        held = true;
      }
    }
  }
  // Prints a last line that has no line end.
  if (open && held) {
    if (int rc = finish(true, true)) return rc;
  }
  return 0;
}

}  // namespace

int print_file(const PrintRequest& req, ByteSource& src, ui::PrintJob* job, PrintCancelled cancelled) {
  if (!job) return 2081;
  if (job->start(text_str(3664)) != 0) {
    job->abort();
    return 2084;
  }
  if (job->metrics().draft_supported) job->set_draft(req.options & kPrintDraft);
  Pages pages(req, *job);
  int rc = pages.setup();
  if (rc == 0) rc = req.options & kPrintDump ? print_dump(req, src, pages, cancelled) : print_text(req, src, pages, cancelled);
  // Errors from setup() and read failures pass on to the normal end of the job, and their number
  // is still returned.
  if (rc == 3670 || rc == 2088) {
    job->abort();
    return rc;
  }
  // Also after a read failure: what was printed leaves the printer.
  if (!pages.page_empty() && pages.end_page() != 0) {
    job->abort();
    return 2088;
  }
  if (!job->end()) return 2088;
  return rc;
}

}  // namespace kv
