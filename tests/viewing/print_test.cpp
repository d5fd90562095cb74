// The print engine on the recording printer: headers, numbers, margins, page breaks, the
// dump layout, refusals; and the print command and printing from a view run end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fileops/fixture.h"
#include "fileops/view_window.h"
#include "platform/headless/recording_printer.h"
#include "shell/main_handler.h"
#include "viewing/font_info.h"
#include "viewing/print_dialogs.h"
#include "viewing/print_engine.h"

namespace {

using kv::headless::PrintedDocument;
using kv::headless::RecordingPrinter;

// Feeds the print engine from a string. Each read hands over up to n bytes and moves on; at the
// end it returns 0. With fail_at of 0 or more it becomes a source that breaks, which the refusal
// test needs.
class Bytes : public kv::ByteSource {
 public:
  explicit Bytes(std::string s, long long fail_at = -1) : s_(std::move(s)), fail_at_(fail_at) {}
  long long read(uint8_t* buf, size_t n) override {
    // The position is compared before the copy, so a read that starts below fail_at is served in
    // full even when it runs past it; the failure comes with the next call. With fail_at 4096, a
    // read starting at 4095 still succeeds and one starting at 4096 returns -1.
    if (fail_at_ >= 0 && at_ >= size_t(fail_at_)) return -1;
    const size_t k = std::min(n, s_.size() - at_);
    std::copy_n(s_.data() + at_, k, buf);
    at_ += k;
    return static_cast<long long>(k);
  }

 private:
  std::string s_;
  size_t at_ = 0;
  long long fail_at_;
};

// Outcome of one run of print(), copied out because the recording printer is local to it and gone
// when the caller looks.
struct Printed {
  int rc;
  PrintedDocument doc;
  int open_jobs;
};

// 600 dpi, 8 x 11 inches; font 100 px high, 60 px wide: (6600 - 300) / 100 = 63 lines of
// at most (4800 - 300) / 60 = 75 characters with the left margin.
Printed print(const std::string& data, uint32_t options, int tab = 0, const std::string& title = "",
              const std::string& label = "", kv::ui::PageMetrics page = {4800, 6600, 600, 600, false}) {
  RecordingPrinter p;
  p.page_metrics = page;
  kv::PrintRequest s;
  s.options = options;
  s.tab_width = tab;
  s.title = title;
  s.label = label;
  s.printer = "Laser";
  s.font = p.fonts("Laser")[1];
  auto job = p.open("Laser", s.font);
  Bytes src(data);
  Printed r;
  r.rc = kv::print_file(s, src, job.get(), nullptr);
  // The job handle goes before the printer's records are read, so that open_jobs tells what is
  // left after the caller has let go of it.
  job.reset();
  r.doc = p.documents.empty() ? PrintedDocument{} : p.documents.back();
  r.open_jobs = p.open_jobs;
  return r;
}

std::vector<std::string> texts(const kv::headless::PrintedPage& pg) {
  std::vector<std::string> v;
  for (const auto& t : pg.texts) v.push_back(t.text);
  return v;
}

TEST(PrintEngine, TextPagesNumbersAndBreaks) {
  std::string data;
  for (int i = 1; i <= 70; ++i) data += "line " + std::to_string(i) + "\r\n";
  data += "after\x0c" "next page\nlast without end";
  const Printed r = print(data, kv::kPrintNumberFile | kv::kPrintMarginLeft);
  EXPECT_EQ(r.rc, 0);
  EXPECT_TRUE(r.doc.ended);
  EXPECT_EQ(r.doc.name, "Kestrelvane");
  ASSERT_EQ(r.doc.pages.size(), 3u);
  EXPECT_EQ(r.doc.pages[0].texts.size(), 63u);
  EXPECT_EQ(r.doc.pages[0].texts[0].text, "       1 : line 1");
  EXPECT_EQ(r.doc.pages[0].texts[0].x, 300);
  EXPECT_EQ(r.doc.pages[0].texts[1].y, 100);
  EXPECT_EQ(texts(r.doc.pages[1]).back(), "      71 : after");
  EXPECT_EQ(texts(r.doc.pages[2]), (std::vector<std::string>{"      72 : next page", "      73 : last without end"}));
  EXPECT_EQ(r.open_jobs, 0);
  // Per page, the count starts again.
  const Printed p = print(data, kv::kPrintNumberPage);
  EXPECT_EQ(p.doc.pages[1].texts[0].text, "   1 : line 64");
  EXPECT_EQ(p.doc.pages[0].texts[0].x, 0);   // no margin chosen
}

TEST(PrintEngine, HeaderFrameBindingAndCutLines) {
  std::string data;
  for (int i = 0; i < 130; ++i) data += std::string(100, char('a' + i % 26)) + "\n";
  const Printed r = print(data, kv::kPrintFrame | kv::kPrintPageNumbers | kv::kPrintMarginBinding, 0, "Titre", "A.TXT");
  ASSERT_EQ(r.rc, 0);
  ASSERT_GE(r.doc.pages.size(), 2u);
  const auto t0 = texts(r.doc.pages[0]);
  EXPECT_EQ(t0[0], " Titre");
  EXPECT_EQ(t0[1], " Page : 1   A.TXT");
  EXPECT_EQ(r.doc.pages[0].rects, 1);
  // The frame leaves the first row empty; one empty row below the header.
  EXPECT_EQ(r.doc.pages[0].texts[0].y, 100);
  // Rows are 100 px: the empty one at 0, the title at 100, the page line at 200, an empty one at
  // 300, the first line of data at 400. That makes texts[2] the first data line here.
  EXPECT_EQ(r.doc.pages[0].texts[2].y, 400);
  EXPECT_EQ(texts(r.doc.pages[1])[1], " Page : 2   A.TXT");
  // Binding: odd pages get the half inch, even pages none.
  EXPECT_EQ(r.doc.pages[0].texts[2].x, 300);
  EXPECT_EQ(r.doc.pages[1].texts[2].x, 0);
  // 100 characters of 60 px on a 4500 px line: 75 are printed.
  EXPECT_EQ(r.doc.pages[0].texts[2].text.size(), 75u);
  const Printed rule = print("x\n", kv::kPrintRule | kv::kPrintPageNumbers);
  // Without a frame the header has no leading blank, and the empty title takes no line of its own.
  EXPECT_EQ(texts(rule.doc.pages[0]), (std::vector<std::string>{"Page : 1", "x"}));
  EXPECT_EQ(rule.doc.pages[0].lines, 1);
}

TEST(PrintEngine, ControlsTabsAndLineEnds) {
  struct Case {
    std::string data;
    uint32_t options;
    int tab;
    std::string want;
  };
  // The first printed line alone is compared, so the missing "cd" in the last case shows that CR
  // ended the line. The tab case fills up to the next multiple of 4: a at column 0, three blanks,
  // b at column 4. Literals are split before b because it would be read as another digit of the
  // hex escape.
  const Case cases[] = {
      {"a\r\n", 0, 0, "a"},
      {"a\r\n", kv::kPrintLineEnds, 0, "a<CR><LF>"},
      {"a\x07" "b\n", kv::kPrintControls, 0, "a<BEL>b"},
      {"a\x1f" "b\n", kv::kPrintNoSeparator, 0, "ab"},
      {"a\tb\n", 0, 4, "a   b"},
      {"a\x7f\n", kv::kPrintControls, 0, "a<DEL>"},
      {"ab\rcd\r", kv::kPrintEndCr, 0, "ab"},
  };
  for (const Case& c : cases) {
    const Printed r = print(c.data, c.options, c.tab);
    ASSERT_FALSE(r.doc.pages.empty()) << c.want;
    EXPECT_EQ(r.doc.pages[0].texts[0].text, c.want);
  }
}

TEST(PrintEngine, DumpEndsWithTheOffsetPastTheLastByte) {
  const Printed r = print("0123456789ABCDEF", kv::kPrintDump);
  ASSERT_EQ(r.doc.pages.size(), 1u);
  EXPECT_EQ(texts(r.doc.pages[0]),
            (std::vector<std::string>{"0000000: 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46  0123456789ABCDEF",
                                      "0000010:"}));
}

TEST(PrintEngine, RefusalsEndOrAbortTheJob) {
  // Five lines do not fit: 450 px of a 100 px font.
  Printed r = print("x\n", 0, 0, "", "", {4800, 450, 600, 600, false});
  EXPECT_EQ(r.rc, 2087);
  EXPECT_EQ(r.open_jobs, 0);
  r = print("x\n", 0, 0, "", "", {0, 6600, 600, 600, false});
  EXPECT_EQ(r.rc, 2086);
  EXPECT_EQ(r.open_jobs, 0);
  // No job at all gives 2081. The temporary unique_ptr lives until the full expression ends, so
  // the source it owns is there for the whole call.
  EXPECT_EQ(kv::print_file({}, *std::make_unique<Bytes>("x").get(), nullptr, nullptr), 2081);
  // A read failure mid-way: what was printed is ended, the message is given.
  RecordingPrinter p;
  kv::PrintRequest s;
  s.font = p.fonts("Laser")[1];
  auto job = p.open("Laser", s.font);
  Bytes src(std::string(5000, 'a') + "\n" + std::string(5000, 'b'), 4096);
  EXPECT_EQ(kv::print_file(s, src, job.get(), nullptr), 2018);
  // A read error still ends the document, whereas a cancel by the user aborts it.
  EXPECT_TRUE(p.documents.back().ended);
  job.reset();
  EXPECT_EQ(p.open_jobs, 0);
}

TEST(PrintFonts, SortedListLines) {
  std::vector<kv::ui::PrintFont> f(3);
  f[0].face = "zeta";
  f[0].height = 50;
  f[1].face = "Alpha";
  f[1].height = 100;
  f[1].internal_leading = 16;
  f[1].avg_width = f[1].max_width = 60;
  f[1].weight = 400;
  f[2].face = "Dev";
  f[2].device = true;
  f[2].raster = true;
  // Sorts in place, so the indexes below mean the new order. The device font comes first although
  // Alpha precedes it by name; that leaves zeta last.
  kv::sort_fonts(f);
  EXPECT_EQ(f[0].face, "Dev");
  EXPECT_EQ(f[1].face, "Alpha");
  // ((100 - 16) * 7200 / 600 + 50) / 100 = 10 points.
  EXPECT_EQ(kv::cp::ansi_to_utf8(kv::font_list_text(f[1], 600)), "GDI : Alpha - 10p - 60(60)*100 Pixel 400/1000 (vectorisée)");
  EXPECT_EQ(kv::cp::ansi_to_utf8(kv::font_list_text(f[0], 600)).substr(0, 16), "Externe : Dev - ");
}

// Runs the print commands through the dispatcher, with files put on drive C: and the dialog
// answers scripted beforehand. What was printed is read back from the recording printer.
class PrintCmd : public fotest::Machine {
 protected:
  void put(const std::string& rel, const std::string& data) {
    fotest::fs::create_directories(fotest::fs::path(c(rel)).parent_path());
    kvtest::write_file(c(rel), data);
  }
  RecordingPrinter& printer() { return kv::headless::recording_printer(); }
};

TEST_F(PrintCmd, SelectionPrintsEachFileWithItsTitle) {
  put("WORK/A.TXT", "alpha\n");
  put("WORK/B.TXT", "beta\n");
  panes("\\WORK");
  select("A", "TXT");
  select("B", "TXT");
  // PRINT1 and PRINT2 are answered once for the whole selection, HEADLINE once per file in
  // printing order: Premier goes to A.TXT, Second to B.TXT.
  script("dialog PRINT1\n  press 1\n"
         "dialog PRINT2\n  check 156 1\n  check 155 0\n  check 160 1\n  check 159 0\n  check 165 1\n  press 1\n"
         "dialog HEADLINE\n  set 171 Premier\n  press 1\n"
         "dialog HEADLINE\n  set 171 Second\n  press 1\n");
  kv::dispatch_command(9099, false);
  ASSERT_EQ(printer().documents.size(), 2u);
  const auto& a = printer().documents[0];
  EXPECT_EQ(a.printer, "Fichier PDF");
  EXPECT_TRUE(a.ended);
  EXPECT_EQ(texts(a.pages[0]), (std::vector<std::string>{"Premier", "Page : 1   C:\\WORK\\A.TXT", "alpha"}));
  EXPECT_EQ(texts(printer().documents[1].pages[0])[0], "Second");
  EXPECT_EQ(printer().open_jobs, 0);
  EXPECT_EQ(kvtest::read_file(c("WORK/A.TXT")), "alpha\n");
}

// "Annuler" in the PRINTING window while the third page starts: the job is aborted, no job
// stays open, the files after it are not printed and the file printed is unchanged.
TEST_F(PrintCmd, AnnulerWhilePrintingAbortsTheJob) {
  std::string data;
  for (int i = 0; i < 2000; ++i) data += "ligne " + std::to_string(i) + "\n";
  put("WORK/A.TXT", data);
  put("WORK/B.TXT", "beta\n");
  panes("\\WORK");
  select("A", "TXT");
  select("B", "TXT");
  // Called by the printer while the command is still running. The button has to be pressed from
  // here, because dispatch_command returns after printing has stopped. The 2000 lines make sure
  // that a third page comes.
  printer().on_new_page = [this](size_t pages) {
    if (pages == 3) {
      EXPECT_TRUE(screen.press_modeless("PRINTING", 2));
    }
  };
  script("dialog PRINT1\n  press 1\ndialog PRINT2\n  press 1\n");
  kv::dispatch_command(9099, false);
  // The handler captures this, and the printer is reached through a global function, so it must
  // not keep the handler once the fixture is gone.
  printer().on_new_page = nullptr;
  ASSERT_EQ(printer().documents.size(), 1u);
  const auto& a = printer().documents[0];
  EXPECT_TRUE(a.aborted);
  EXPECT_FALSE(a.ended);
  EXPECT_EQ(a.pages.size(), 3u);
  EXPECT_EQ(printer().open_jobs, 0);
  EXPECT_EQ(screen.open_modeless_count(), 0);
  EXPECT_NE(transcript().find("PRINT ABORT"), std::string::npos);
  EXPECT_EQ(kvtest::read_file(c("WORK/A.TXT")), data);
}

TEST_F(PrintCmd, OnlyDirectoriesGiveTheEmptyNote) {
  fotest::fs::create_directories(c("WORK/SUB"));
  panes("\\WORK");
  select("SUB");
  script("dialog PRINT1\n  press 1\ndialog PRINT2\n  press 1\n");
  kv::dispatch_command(9099, false);
  EXPECT_TRUE(printer().documents.empty());
  EXPECT_EQ(message(), "REMARQUE  : Impression de fichiers vides");
}

TEST_F(PrintCmd, PrintingTheLinesOfAView) {
  put("WORK/V.TXT", "un\ndeux\n");
  panes("\\WORK");
  select("V", "TXT");
  script("dialog SHOW\n  press 1\n");
  kv::dispatch_command(9102, false);
  run_steps();
  ASSERT_TRUE(kv::work_window_open());
  const kv::ui::MenuItem* m = screen.menu_item(9048);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->grayed);
  script("dialog PRINT2\n  press 1\n");
  kv::dispatch_command(9048);
  ASSERT_EQ(printer().documents.size(), 1u);
  // The empty line prints nothing but takes its row.
  const auto& pg = printer().documents[0].pages[0];
  EXPECT_EQ(texts(pg), (std::vector<std::string>{"C:\\WORK\\V.TXT", "un", "deux"}));
  // Path, empty line, un and deux sit on rows 0 to 3: un is two row heights down and deux one
  // more, so the check holds for whatever row height is in use.
  EXPECT_EQ(pg.texts[1].y, 2 * (pg.texts[2].y - pg.texts[1].y));
}

}  // namespace

namespace {

// The fields not set here keep the defaults of PrintFont and still show in the lines: underline,
// strike-out, the character codes and the 96 * 96.
TEST(FontInfo, EightLinesOfAFont) {
  kv::ui::PrintFont f;
  f.face = "Mono";
  f.raster = true;
  f.height = 16;
  f.ascent = 13;
  f.descent = 3;
  f.internal_leading = 2;
  f.external_leading = 1;
  f.avg_width = 8;
  f.max_width = 9;
  f.weight = 700;
  f.italic = true;
  f.proportional = false;
  f.family = 6;
  f.overhang = 0;
  std::vector<std::string> got;
  for (const auto& l : kv::font_info_lines(f)) got.push_back(kv::cp::ansi_to_utf8(l));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "Police en échelle (matrices)",
                     "Hauteur : 16 pixel (13 au-dessus et 3 au-dessous de la base)",
                     "Statut interne : 2 Pixel, Statut externe : 1 Pixel",
                     "Largeur moyenne : 8 Pixel, Largeur maximale : 9 Pixel, Intensité : 700/1000",
                     "Italique : Oui , Souligné : Non, Barré : Non",
                     "Premier caractère : 32, Dernier caractère : 255, Remplacement : 63, Pagination : 32",
                     "Fonte non proportionnelle   Famille (inconnu)",
                     "Surplus : 0 Pixel, pour 96 * 96",
                 }));
  EXPECT_EQ(kv::cp::ansi_to_utf8(kv::font_name_line(f)), "Mono - 16 Pixel");
}

class SetupCmd : public fotest::Machine {};

TEST_F(SetupCmd, PrinterSetupOpensTheChosenPrintersOwnDialog) {
  // The first block picks entry 1 of list 190 and presses 191 for the printer's own setup; the
  // second closes the dialog with button 1.
  script("dialog PRTSETUP\n  select 190 1\n  press 191\ndialog PRTSETUP\n  press 1\n");
  kv::dispatch_command(9136, false);
  // "Configurer..." leaves the dialog open: the second block answers the same dialog.
  EXPECT_FALSE(kv::headless::recording_printer().setups.empty());
}

}  // namespace
