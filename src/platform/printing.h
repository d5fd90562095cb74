// Printing: the printers the system knows (and always a PDF file), their fonts, and a print
// job of pages with text lines in a chosen font. The backend registers its implementation
// (QPrinter in the window, a recording printer in tests).
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace kv::ui {

// The name of the printer that writes a PDF file.
inline constexpr const char* kPdfPrinter = "Fichier PDF";

struct PrintFont {
  std::string face;        // ANSI
  bool device = false;     // a font of the printer itself
  bool raster = false;     // false: scalable
  bool italic = false, underline = false, strike = false;
  bool proportional = false;
  int family = 3;          // 0 any, 1 roman, 2 swiss, 3 modern, 4 script, 5 decorative
  int height = 0, ascent = 0, descent = 0, internal_leading = 0, external_leading = 0;
  int avg_width = 0, max_width = 0, weight = 400, overhang = 0;
  int first_char = 32, last_char = 255, default_char = 63, break_char = 32;
  int aspect_x = 96, aspect_y = 96;
};

struct PageMetrics {
  int width = 0, height = 0;   // pixels of the printable area
  int dpi_x = 0, dpi_y = 0;
  bool draft_supported = false;
};

class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual PageMetrics metrics() = 0;
  // The font's metrics as this device measures it.
  virtual PrintFont font() = 0;
  virtual void set_draft(bool on) = 0;
  // 0, or a message number.
  virtual int start(const std::string& document) = 0;
  virtual void text(int x, int y, const std::string& ansi) = 0;
  virtual int text_width(const std::string& ansi) = 0;
  virtual void line(int x1, int y1, int x2, int y2) = 0;
  virtual void rect(int x, int y, int w, int h) = 0;
  // Ends the page; false when the device refused.
  virtual bool new_page() = 0;
  virtual bool end() = 0;
  virtual void abort() = 0;
};

class PrintService {
 public:
  virtual ~PrintService() = default;
  virtual std::vector<std::string> printers() = 0;
  // The fonts of a printer (empty on failure) and those of the screen.
  virtual std::vector<PrintFont> fonts(const std::string& printer) = 0;
  virtual std::vector<PrintFont> display_fonts() = 0;
  // The page of a printer (its pixels per inch turn font heights into points).
  virtual PageMetrics page(const std::string& printer) = 0;
  // A job on a printer in a font; nullptr when no device context can be had.
  virtual std::unique_ptr<PrintJob> open(const std::string& printer, const PrintFont& font) = 0;
  // The printer's own setup dialog; false when it cannot be shown.
  virtual bool setup(const std::string& printer) = 0;
};

void set_print_service(PrintService* s);
PrintService* print_service();

}  // namespace kv::ui
