// The tests' printers: a PDF file and a small laser printer that record every page and
// every text with its place, so a test reads back what was printed.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/printing.h"

namespace kv::headless {

struct PrintedText {
  int x, y;
  std::string text;   // ANSI
};
struct PrintedPage {
  std::vector<PrintedText> texts;
  int lines = 0, rects = 0;
};
struct PrintedDocument {
  std::string printer, name;
  std::vector<PrintedPage> pages;
  bool ended = false, aborted = false, draft = false;
};

class RecordingPrinter : public ui::PrintService {
 public:
  std::vector<std::string> printers() override { return names; }
  std::vector<ui::PrintFont> fonts(const std::string& printer) override;
  std::vector<ui::PrintFont> display_fonts() override;
  std::unique_ptr<ui::PrintJob> open(const std::string& printer, const ui::PrintFont& font) override;
  bool setup(const std::string& printer) override;
  ui::PageMetrics page(const std::string&) override { return page_metrics; }

  std::vector<std::string> names{ui::kPdfPrinter, "Laser"};
  ui::PageMetrics page_metrics{4800, 6600, 600, 600, false};   // 8 x 11 inches at 600 dpi
  std::vector<PrintedDocument> documents;
  std::vector<std::string> setups;
  int open_jobs = 0;   // jobs neither ended nor aborted
  // Called when a page starts, with the number of pages of its document so far (a test
  // acts there as a user would while the printer works).
  std::function<void(size_t pages)> on_new_page;
};

RecordingPrinter& recording_printer();

}  // namespace kv::headless
