// Printing to PDF: 1,000 pages of text through the print engine and the Qt backend's PDF
// printer, against `enscript -p - | ps2pdf` on the same text. Each side is timed from the
// text file to the finished PDF; pdfinfo counts the pages each made.
#include <QApplication>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/qt/qt_printing.h"
#include "viewing/print_engine.h"
#include "bench_clock.h"

namespace {

// Measures how many lines fit one page of our layout, writes a text file of 1,000 such pages, then
// times two ways of turning it into a PDF. Our side opens a print job and lets the print engine
// pull the text through FdSource, which hands over whatever read() gives: a count, 0 at the end or
// -1 on failure. KV_PRINT_PDF names the output and is set before either job is opened. The first
// job is only measured and aborted; the second prints.
class FdSource : public kv::ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  long long read(uint8_t* b, size_t n) override { return ::read(fd_, b, n); }

 private:
  // Borrowed: main opens the descriptor and closes it after the job is gone.
  int fd_;
};

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives -1 when the pipe can't be opened or no number comes out of it, as with a PDF that pdfinfo
// rejects.
int pages_of(const std::string& pdf) {
  const std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  int n = -1;
  if (std::fscanf(p, "%d", &n) != 1) n = -1;
  pclose(p);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* t : {"enscript", "ps2pdf", "pdfinfo"})
    if (!have(t)) {
      std::printf("print_pdf: skipped, %s is not installed (scripts/install-deps.sh installs it)\n", t);
      return 0;
    }
  // The 0 keeps a platform already set in the environment. Qt reads the variable while
  // QApplication is constructed, so this must come first.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kv_bench_print_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string text = (dir / "text.txt").string(), ours_pdf = (dir / "ours.pdf").string(),
                    theirs_pdf = (dir / "theirs.pdf").string();

  kv::qtb::QtPrinting printing;
  const auto fonts = printing.fonts(kv::ui::kPdfPrinter);
  if (fonts.empty()) {
    std::printf("print_pdf: the PDF printer lists no fonts\n");
    return 1;
  }
  kv::PrintRequest req;
  req.printer = kv::ui::kPdfPrinter;
  // The third font, or the last one of a shorter list: with a single font, min(2, 0) picks index
  // 0.
  req.font = fonts[std::min<size_t>(2, fonts.size() - 1)];
  req.options = kv::kPrintNumberFile | kv::kPrintPageNumbers | kv::kPrintRule | kv::kPrintNameOnly | kv::kPrintMarginLeft;
  req.label = "TEXT.TXT";

  // Lines a page holds in our layout: the page less its header (two lines and the empty one).
  setenv("KV_PRINT_PDF", ours_pdf.c_str(), 1);
  int per_page = 0;
  {
    auto job = printing.open(req.printer, req.font);
    const kv::ui::PageMetrics m = job->metrics();
    const kv::ui::PrintFont f = job->font();
    int h = m.height;
    if (m.height > 6 * m.dpi_y) h -= m.dpi_y / 2;
    per_page = h / (f.height + f.external_leading) - 2;
    job->abort();
  }
  constexpr int kPages = 1000;
  {
    FILE* f = std::fopen(text.c_str(), "w");
    for (int i = 0; i < per_page * kPages; ++i)
      std::fprintf(f, "%07d  The quick brown fox jumps over the lazy dog, then back again.\n", i);
    std::fclose(f);
  }

  const double t0 = now();
  int rc = 0;
  {
    const int fd = open(text.c_str(), O_RDONLY);
    FdSource src(fd);
    auto job = printing.open(req.printer, req.font);
    rc = kv::print_file(req, src, job.get(), nullptr);
    // Destroying the job here keeps the work of its destructor inside the measured time.
    job.reset();
    close(fd);
  }
  const double ours = now() - t0;
  unsetenv("KV_PRINT_PDF");
  if (rc != 0) {
    std::printf("print_pdf: the print engine failed with message %d\n", rc);
    return 1;
  }

  const double t1 = now();
  const std::string cmd = "enscript -q -p - '" + text + "' | ps2pdf - '" + theirs_pdf + "'";
  if (std::system(cmd.c_str()) != 0) {
    std::printf("print_pdf: enscript | ps2pdf failed\n");
    return 1;
  }
  const double theirs = now() - t1;

  const int our_pages = pages_of(ours_pdf), their_pages = pages_of(theirs_pdf);
  std::printf("print_pdf: %d lines (%d a page)\n", per_page * kPages, per_page);
  // A page count of 0 or -1 is raised to 1, so the division holds.
  std::printf("  ours (print engine, Qt PDF printer): %6.2f s  %5d pages  %7.2f ms a page  %6.1f MB\n", ours,
              our_pages, ours * 1000 / std::max(1, our_pages), std::filesystem::file_size(ours_pdf) / 1e6);
  std::printf("  enscript -p - | ps2pdf:              %6.2f s  %5d pages  %7.2f ms a page  %6.1f MB\n", theirs,
              their_pages, theirs * 1000 / std::max(1, their_pages), std::filesystem::file_size(theirs_pdf) / 1e6);
  std::printf("  ratio ours / theirs: %.2f (time), %.2f (time a page)\n", ours / theirs,
              (ours / std::max(1, our_pages)) / (theirs / std::max(1, their_pages)));
  std::fflush(stdout);
  std::filesystem::remove_all(dir);
  return 0;
}
