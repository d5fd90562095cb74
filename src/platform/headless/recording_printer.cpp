/*
 * Prints into memory: opening a job on a listed printer gives a Job, whose start appends a
 * document to the printer's list, and texts, lines and rectangles are then recorded on that
 * document's last page. start must come before any drawing, new_page or end, because it sets the
 * index they all use. A job closes by end or abort, and open_jobs counts those still open.
 */
#include "platform/headless/recording_printer.h"

#include "platform/ui.h"

namespace kv::headless {
namespace {

// Metrics are fixed fractions of the height, in integer arithmetic: height 100 gives ascent 80,
// descent 20, leading 16 and width 60, so three bytes measure 180.
ui::PrintFont mono(int height, bool device) {
  ui::PrintFont f;
  f.face = device ? "Courier" : "DejaVu Sans Mono";
  f.device = device;
  f.height = height;
  f.ascent = height * 4 / 5;
  f.descent = height - f.ascent;
  f.internal_leading = height / 6;
  f.avg_width = f.max_width = height * 3 / 5;
  return f;
}

// Holds a reference to the printer, which must outlive the job.
class Job : public ui::PrintJob {
 public:
  Job(RecordingPrinter& p, std::string printer, ui::PrintFont f) : p_(p), printer_(std::move(printer)), f_(std::move(f)) {
    ++p_.open_jobs;
  }
  ~Job() override {
    // A job dropped without end counts as aborted.
    if (!done_) abort();
  }
  ui::PageMetrics metrics() override { return p_.page_metrics; }
  ui::PrintFont font() override { return f_; }
  void set_draft(bool on) override { draft_ = on; }
  int start(const std::string& name) override {
    p_.documents.push_back({printer_, name, {PrintedPage{}}, false, false, draft_});
    // An index stays valid when another job's start makes the vector reallocate; a reference would
    // not.
    doc_ = p_.documents.size() - 1;
    ui::transcript("PRINT START " + printer_);
    return 0;
  }
  void text(int x, int y, const std::string& ansi) override { page().texts.push_back({x, y, ansi}); }
  int text_width(const std::string& ansi) override { return int(ansi.size()) * f_.avg_width; }
  void line(int, int, int, int) override { ++page().lines; }
  void rect(int, int, int, int) override { ++page().rects; }
  bool new_page() override {
    p_.documents[doc_].pages.emplace_back();
    // Called after the page is added, so the first new_page reports 2.
    if (p_.on_new_page) p_.on_new_page(p_.documents[doc_].pages.size());
    return true;
  }
  bool end() override {
    auto& pages = p_.documents[doc_].pages;
    if (!pages.empty() && pages.back().texts.empty() && pages.back().lines == 0) pages.pop_back();
    p_.documents[doc_].ended = true;
    p_.documents[doc_].draft = draft_;
    finish();
    ui::transcript("PRINT END " + std::to_string(pages.size()) + " page(s)");
    return true;
  }
  void abort() override {
    if (done_) return;
    // Before start doc_ is the largest size_t, so no document is marked.
    if (doc_ < p_.documents.size()) p_.documents[doc_].aborted = true;
    finish();
    ui::transcript("PRINT ABORT");
  }

 private:
  PrintedPage& page() { return p_.documents[doc_].pages.back(); }
  void finish() {
    if (!done_) --p_.open_jobs;
    done_ = true;
  }
  RecordingPrinter& p_;
  std::string printer_;
  ui::PrintFont f_;
  size_t doc_ = size_t(-1);
  bool draft_ = false, done_ = false;
};

}  // namespace

std::vector<ui::PrintFont> RecordingPrinter::fonts(const std::string& printer) {
  if (printer == ui::kPdfPrinter) return {mono(100, false), mono(50, false)};
  return {mono(50, false), mono(100, true)};
}

std::vector<ui::PrintFont> RecordingPrinter::display_fonts() { return {mono(16, false)}; }

std::unique_ptr<ui::PrintJob> RecordingPrinter::open(const std::string& printer, const ui::PrintFont& font) {
  for (const auto& n : names)
    if (n == printer) return std::make_unique<Job>(*this, printer, font);
  return nullptr;
}

bool RecordingPrinter::setup(const std::string& printer) {
  setups.push_back(printer);
  return true;
}

RecordingPrinter& recording_printer() {
  static RecordingPrinter p;
  return p;
}

}  // namespace kv::headless
