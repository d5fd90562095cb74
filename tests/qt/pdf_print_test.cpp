// Printing through the PDF printer of the Qt backend, read back with pdfinfo and pdftotext:
// pages, page size, the header, line numbers, page breaks and the dump layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/qt/qt_printing.h"
#include "qt_test_app.h"
#include "support/oracle.h"
#include "viewing/print_engine.h"

namespace {

class Bytes : public kv::ByteSource {
 public:
  explicit Bytes(std::string s) : s_(std::move(s)) {}
  long long read(uint8_t* buf, size_t n) override {
    const size_t k = std::min(n, s_.size() - at_);
    std::copy_n(s_.data() + at_, k, buf);
    at_ += k;
    return static_cast<long long>(k);
  }

 private:
  std::string s_;
  size_t at_ = 0;
};

// pdftotext guesses the blanks between words from their places: runs of blanks count as one.
std::string squeeze(const std::string& s) {
  std::string o;
  for (char c : s)
    if (c != ' ' || o.empty() || o.back() != ' ') o += c;
  return o;
}

std::string print_pdf(const std::string& path, const std::string& data, uint32_t options) {
  qttest::app();
  setenv("KV_PRINT_PDF", path.c_str(), 1);
  kv::qtb::QtPrinting p;
  const auto fonts = p.fonts(kv::ui::kPdfPrinter);
  EXPECT_FALSE(fonts.empty());
  kv::PrintRequest s;
  s.options = options;
  s.label = "A.TXT";
  s.printer = kv::ui::kPdfPrinter;
  s.font = fonts[2];   // DejaVu Sans Mono 10
  auto job = p.open(s.printer, s.font);
  Bytes src(data);
  EXPECT_EQ(kv::print_file(s, src, job.get(), nullptr), 0);
  job.reset();
  unsetenv("KV_PRINT_PDF");
  std::string info;
  kvtest::run("pdfinfo '" + path + "'", &info);
  return info;
}

TEST(PdfPrint, PagesHeaderNumbersAndDump) {
  if (!kvtest::require_tool("pdfinfo") || !kvtest::require_tool("pdftotext")) return;
  kvtest::TempDir d;
  std::string data;
  for (int i = 1; i <= 150; ++i) data += "ligne " + std::to_string(i) + "\n";
  data += "\x0c" "apres saut\n";
  const std::string info = print_pdf(d / "t.pdf", data, kv::kPrintNumberFile | kv::kPrintPageNumbers | kv::kPrintRule | kv::kPrintNameOnly | kv::kPrintMarginLeft);
  std::string text;
  ASSERT_EQ(kvtest::run("pdftotext -layout '" + (d / "t.pdf") + "' -", &text), 0);
  text = squeeze(text);
  EXPECT_NE(text.find("Page : 1 A.TXT"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find(" 1 : ligne 1\n"), std::string::npos);
  EXPECT_NE(text.find(" 150 : ligne 150"), std::string::npos);
  // The form feed starts a page of its own.
  const size_t last = text.rfind("Page : ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(text.find(" 151 : apres saut", last), std::string::npos);
  const int pages = std::atoi(info.substr(info.find("Pages:") + 6).c_str());
  EXPECT_GE(pages, 3);
  EXPECT_NE(info.find("Page size:"), std::string::npos);
  // Every page has its header: as many "Page : " as pages, and no empty page at the end.
  size_t headers = 0;
  for (size_t at = text.find("Page : "); at != std::string::npos; at = text.find("Page : ", at + 1)) ++headers;
  EXPECT_EQ(headers, size_t(pages));

  const std::string dinfo = print_pdf(d / "d.pdf", "0123456789ABCDEF", kv::kPrintDump);
  EXPECT_NE(dinfo.find("Pages:           1"), std::string::npos) << dinfo;
  ASSERT_EQ(kvtest::run("pdftotext -layout '" + (d / "d.pdf") + "' -", &text), 0);
  text = squeeze(text);
  EXPECT_NE(text.find("0000000: 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 0123456789ABCDEF"), std::string::npos) << text;
  EXPECT_NE(text.find("0000010:"), std::string::npos);
}

// A selection prints one job a file: through the PDF printer each later job of the run goes
// into a file of its own instead of replacing the pages of the one before.
TEST(PdfPrint, EachJobOfARunKeepsItsOwnFile) {
  if (!kvtest::require_tool("pdftotext")) return;
  qttest::app();
  kvtest::TempDir d;
  setenv("KV_PRINT_PDF", (d / "sel.pdf").c_str(), 1);
  kv::qtb::QtPrinting p;
  const auto fonts = p.fonts(kv::ui::kPdfPrinter);
  ASSERT_FALSE(fonts.empty());
  kv::PrintRequest s;
  s.printer = kv::ui::kPdfPrinter;
  s.font = fonts[2];
  for (const char* text : {"premier fichier\n", "second fichier\n", "troisieme\n"}) {
    auto job = p.open(s.printer, s.font);
    Bytes src(text);
    EXPECT_EQ(kv::print_file(s, src, job.get(), nullptr), 0);
  }
  unsetenv("KV_PRINT_PDF");
  const std::pair<const char*, const char*> files[] = {
      {"sel.pdf", "premier fichier"}, {"sel-2.pdf", "second fichier"}, {"sel-3.pdf", "troisieme"}};
  for (const auto& [name, want] : files) {
    std::string text;
    ASSERT_EQ(kvtest::run("pdftotext -layout '" + (d / name) + "' -", &text), 0) << name;
    EXPECT_NE(text.find(want), std::string::npos) << name << ": " << text;
  }
}

}  // namespace
