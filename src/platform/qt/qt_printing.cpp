/*
 * Prints through QPrinter, either to a system printer or to a PDF file; aim() makes that choice
 * wherever a QPrinter is set up. open() gives a QtJob, which expects start(), then drawing calls
 * and new_page(), then end() or abort(). Text, lines and rectangles go through turn(), which first
 * carries out a page turn asked for earlier. Jobs count PDF files in the service's own counter
 * through a pointer, so a QtPrinting must outlive the jobs it opened.
 */
#include "platform/qt/qt_printing.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <cstdlib>

#include "platform/codepage.h"

namespace kv::qtb {
namespace {

QString q(const std::string& ansi) { return QString::fromStdString(cp::ansi_to_utf8(ansi)); }

std::string pdf_path() {
  // An empty variable counts as unset, and the home folder stands in when the system names no
  // documents folder.
  if (const char* p = std::getenv("KV_PRINT_PDF"); p && *p) return p;
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (dir.isEmpty()) dir = QDir::homePath();
  return (dir + "/Kestrelvane.pdf").toStdString();
}

// The file of the n-th PDF job (from 0) of a run: the first takes the name, the later ones
// "-2", "-3"... before the extension, so one job never replaces the pages of another (a
// selection prints one job a file).
QString pdf_file(int n) {
  const QString base = QString::fromStdString(pdf_path());
  if (n == 0) return base;
  const int slash = base.lastIndexOf('/');
  int dot = base.lastIndexOf('.');
  // No usable extension: the last dot belongs to a folder or starts the file name, so the number
  // goes at the end. For n = 1, "/a/out.pdf" gives "/a/out-2.pdf" and "/a.b/out" gives
  // "/a.b/out-2".
  if (dot <= slash + 1) dot = base.size();
  return base.left(dot) + "-" + QString::number(n + 1) + base.mid(dot);
}

void aim(QPrinter& p, const std::string& printer) {
  if (printer == ui::kPdfPrinter) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf_path()));
  } else {
    p.setPrinterName(QString::fromStdString(cp::ansi_to_utf8(printer)));
  }
}

// Describes a font in the device's pixels. Without a device the resolution is reported as 96,
// which is the display_fonts() case.
ui::PrintFont measure(const QFont& f, QPaintDevice* dev, bool device) {
  QFontMetrics m(f, dev);
  ui::PrintFont r;
  r.face = cp::utf8_to_ansi(f.family().toStdString());
  r.device = device;
  r.raster = false;
  r.proportional = !QFontInfo(f).fixedPitch();
  r.family = r.proportional ? 2 : 3;
  r.height = m.height();
  r.ascent = m.ascent();
  r.descent = m.descent();
  r.internal_leading = std::max(0, m.height() - QFontMetrics(f, dev).capHeight() - m.descent());
  r.external_leading = m.leading();
  r.avg_width = m.averageCharWidth();
  r.max_width = m.maxWidth();
  r.weight = f.bold() ? 700 : 400;
  r.first_char = 32;
  r.last_char = 255;
  r.default_char = '?';
  r.break_char = ' ';
  r.aspect_x = dev ? dev->logicalDpiX() : 96;
  r.aspect_y = dev ? dev->logicalDpiY() : 96;
  return r;
}

QFont qfont(const ui::PrintFont& f, int dpi_y) {
  QFont font(QString::fromStdString(cp::ansi_to_utf8(f.face)));
  // The height in device pixels back to points for this device.
  const int px = f.height - f.internal_leading;
  // For example, 50 pixels at 300 dpi give 50 * 72 / 300 = 12 points. A height or resolution that
  // is not positive falls back to 10 points.
  font.setPointSizeF(dpi_y > 0 && px > 0 ? px * 72.0 / dpi_y : 10.0);
  font.setBold(f.weight >= 600);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

std::vector<ui::PrintFont> list_fonts(QPaintDevice* dev) {
  std::vector<ui::PrintFont> out;
  for (const char* face : {"DejaVu Sans Mono", "DejaVu Sans", "DejaVu Serif"})
    for (int pt : {8, 9, 10, 12}) {
      QFont f(face);
      f.setPointSize(pt);
      out.push_back(measure(f, dev, false));
    }
  return out;
}

class QtJob : public ui::PrintJob {
 public:
  QtJob(const std::string& printer, const ui::PrintFont& f, int* pdf_jobs)
      : printer_(QPrinter::HighResolution), pdf_jobs_(printer == ui::kPdfPrinter ? pdf_jobs : nullptr) {
    // The printer is aimed before the font is made, because qfont() needs the resolution of the
    // device really used.
    aim(printer_, printer);
    font_ = qfont(f, printer_.logicalDpiY());
  }
  // A job dropped before end() is cancelled; after end() the painter is inactive and abort() does
  // nothing.
  ~QtJob() override { abort(); }
  ui::PageMetrics metrics() override {
    // The printable area inside the margins, in device pixels.
    const QRect r = printer_.pageLayout().paintRectPixels(printer_.resolution());
    return {r.width(), r.height(), printer_.logicalDpiX(), printer_.logicalDpiY(), false};
  }
  ui::PrintFont font() override { return measure(font_, &printer_, false); }
  void set_draft(bool) override {}
  int start(const std::string& name) override {
    printer_.setDocName(q(name));
    // Replaces the plain name that aim() set, now that the number of PDF jobs already started is
    // known.
    if (pdf_jobs_) printer_.setOutputFileName(pdf_file(*pdf_jobs_));
    if (!painter_.begin(&printer_)) return 2084;
    // Counted only once painting has begun, so a job that fails to start leaves its file name to
    // the next one.
    if (pdf_jobs_) ++*pdf_jobs_;
    painter_.setFont(font_);
    ascent_ = QFontMetrics(font_, &printer_).ascent();
    return 0;
  }
  void text(int x, int y, const std::string& ansi) override {
    if (!turn()) return;
    // Callers give the top of the line, but drawText places the baseline at y, so the ascent
    // measured in start() is added.
    painter_.drawText(x, y + ascent_, q(ansi));
  }
  int text_width(const std::string& ansi) override {
    return QFontMetrics(font_, &printer_).horizontalAdvance(q(ansi));
  }
  void line(int x1, int y1, int x2, int y2) override {
    if (turn()) painter_.drawLine(x1, y1, x2, y2);
  }
  void rect(int x, int y, int w, int h) override {
    if (turn()) painter_.drawRect(x, y, w, h);
  }
  // The page is turned when something is drawn on the next one, so the document does not
  // end with an empty page.
  bool new_page() override {
    if (!painter_.isActive()) return false;
    // Only notes the request, so two calls with nothing drawn between them turn one page.
    pending_ = true;
    return true;
  }
  bool end() override {
    if (!painter_.isActive()) return false;
    return painter_.end();
  }
  void abort() override {
    if (!painter_.isActive()) return;
    // The printer is told to cancel before the painter ends, since ending the painter would
    // otherwise finish the document normally.
    printer_.abort();
    painter_.end();
  }

 private:
  // Called before drawing; false means the new page could not be opened and the caller drops its
  // drawing.
  bool turn() {
    if (!pending_) return true;
    pending_ = false;
    if (!printer_.newPage()) return false;
    painter_.setFont(font_);
    return true;
  }
  bool pending_ = false;
  QPrinter printer_;
  int* pdf_jobs_;   // PDF jobs started so far in this run (the PDF printer only)
  QPainter painter_;
  QFont font_;
  int ascent_ = 0;
};

}  // namespace

std::vector<std::string> QtPrinting::printers() {
  std::vector<std::string> out{ui::kPdfPrinter};
  for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(cp::utf8_to_ansi(n.toStdString()));
  return out;
}

std::vector<ui::PrintFont> QtPrinting::fonts(const std::string& printer) {
  // A temporary printer, aimed but not painted on, supplies the resolution for the font
  // measurements.
  QPrinter p(QPrinter::HighResolution);
  aim(p, printer);
  return list_fonts(&p);
}

std::vector<ui::PrintFont> QtPrinting::display_fonts() { return list_fonts(nullptr); }

ui::PageMetrics QtPrinting::page(const std::string& printer) {
  QPrinter p(QPrinter::HighResolution);
  aim(p, printer);
  const QRect r = p.pageLayout().paintRectPixels(p.resolution());
  return {r.width(), r.height(), p.logicalDpiX(), p.logicalDpiY(), false};
}

std::unique_ptr<ui::PrintJob> QtPrinting::open(const std::string& printer, const ui::PrintFont& font) {
  return std::make_unique<QtJob>(printer, font, &pdf_jobs_);
}

bool QtPrinting::setup(const std::string& printer) {
  QPrinter p(QPrinter::HighResolution);
  aim(p, printer);
  QPageSetupDialog d(&p);
  d.exec();
  return true;
}

}  // namespace kv::qtb
