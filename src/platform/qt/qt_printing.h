// Printing on QPrinter: the printers the system lists, and "Fichier PDF" that writes the
// file named by KV_PRINT_PDF (else Kestrelvane.pdf in the documents folder); each later job
// of the same service writes the name with "-2", "-3"... before its extension.
#pragma once
#include "platform/printing.h"

namespace kv::qtb {

class QtPrinting : public ui::PrintService {
 public:
  std::vector<std::string> printers() override;
  std::vector<ui::PrintFont> fonts(const std::string& printer) override;
  std::vector<ui::PrintFont> display_fonts() override;
  ui::PageMetrics page(const std::string& printer) override;
  std::unique_ptr<ui::PrintJob> open(const std::string& printer, const ui::PrintFont& font) override;
  bool setup(const std::string& printer) override;

 private:
  int pdf_jobs_ = 0;
};

}  // namespace kv::qtb
