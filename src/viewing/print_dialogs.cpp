/*
 * Runs three dialogs that collect print settings, and sorts and formats the printer fonts that one
 * of them lists. Each dialog has a small handler that fills its controls in init() and, when
 * accepted, turns their state into option bits, names or text written straight into the caller's
 * variables. Button 2 closes with 0 and leaves those variables untouched. The options dialog
 * replaces the option word while the layout dialog only adds bits to it, so the options have to be
 * gathered first.
 */
#include "viewing/print_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "viewing/view_dialogs.h"

namespace kv {

void sort_fonts(std::vector<ui::PrintFont>& fonts) {
  auto lower = [](const std::string& s) {
    std::string o = s;
    for (char& c : o) c = char(cp::ansi_lower(static_cast<unsigned char>(c)));
    return o;
  };
  // Fonts that tie on all these keys, such as two that differ only in italic, keep the order they
  // came in.
  std::stable_sort(fonts.begin(), fonts.end(), [&](const ui::PrintFont& a, const ui::PrintFont& b) {
    if (a.device != b.device) return a.device;
    const std::string fa = lower(a.face), fb = lower(b.face);
    if (fa != fb) return fa < fb;
    if (a.height != b.height) return a.height < b.height;
    if (a.avg_width != b.avg_width) return a.avg_width < b.avg_width;
    if (a.weight != b.weight) return a.weight < b.weight;
    return a.max_width < b.max_width;
  });
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string font_list_text(const ui::PrintFont& f, int dpi_y) {
  // Works in hundredths of a point and adds 50 to round: at 300 dpi a height of 52 with 8 of
  // internal leading gives 44 * 7200 / 300 = 1056, then 1106 / 100 = 11. A dpi of zero or less
  // gives 0 instead of a division by zero.
  const unsigned long points =
      dpi_y > 0 ? static_cast<unsigned long>(((f.height - f.internal_leading) * 7200 / dpi_y + 50) / 100) : 0;
  char b[400];
  // The format is message 2488, fetched at run time, so its placeholders must match these
  // arguments in number, order and type. A longer result is cut at 399 characters.
  std::snprintf(b, sizeof b, text_str(2488).c_str(), text_str(f.device ? 2489 : 2490).c_str(), f.face.c_str(), points,
                unsigned(f.avg_width), unsigned(f.max_width), unsigned(f.height), unsigned(f.weight));
  std::string s = b;
  if (!f.raster) s += " " + text_str(2491);
  return s;
}
#pragma GCC diagnostic pop

namespace {

class Print1Proc : public ui::DialogProc {
 public:
  Print1Proc(std::string header, uint32_t& o, int& tab) : header_(std::move(header)), o_(o), tab_(tab) {}
  void init(ui::DialogHost& h) override {
    h.set_text(130, header_);
    // 135, 137 and 140 have no option bit: command() reads just their alternatives, so these
    // defaults mean LF line ends, no line numbers and a dump by single bytes.
    h.set_check(132, true);
    h.set_check(133, false);
    h.set_check(134, false);
    h.set_check(135, true);
    h.set_check(137, true);
    h.set_check(140, true);
    h.scroll_set_range(143, 1, 30);
    h.scroll_set_pos(143, std::clamp(view_tab_default(), 1, 30));
    show(h);
  }
  void scroll(ui::DialogHost& h, int id, ui::ScrollAction a, int thumb) override {
    if (id != 143) return;
    h.scroll_set_pos(143, ui::scroll_target(a, h.scroll_pos(143), thumb, 1, 30, 10, true));
    show(h);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (notify != ui::kNotifyClicked) return;
    if (id == 2) return h.end(0);
    if (id != 1 && id != 131) return;
    // Buttons 1 and 131 both accept and read the same controls. A dump can therefore carry text
    // bits too, which print_dump() doesn't look at.
    uint32_t o = id == 131 ? uint32_t(kPrintDump) : 0u;
    if (h.checked(132)) o |= kPrintControls;
    if (h.checked(133)) o |= kPrintLineEnds;
    if (h.checked(134)) o |= kPrintNoSeparator;
    if (h.checked(136)) o |= kPrintEndCr;
    if (h.checked(138)) o |= kPrintNumberPage;
    if (h.checked(139)) o |= kPrintNumberFile;
    if (h.checked(141)) o |= kPrintWords;
    if (h.checked(142)) o |= kPrintLongs;
    const int t = h.scroll_pos(143);
    // Position 1 is stored as 0, which makes print_text() leave tabs unexpanded; 2 to 30 are
    // stored as they are.
    tab_ = t < 2 ? 0 : t;
    o_ = o;
    h.end(1);
  }

 private:
  void show(ui::DialogHost& h) {
    const int v = h.scroll_pos(143);
    h.set_text(144, v <= 1 ? text_str(2486) : msg_fmt_d(2487, v));
  }
  std::string header_;
  uint32_t& o_;
  int& tab_;
};

// Row numbers of list 150 index printers_ and those of list 151 index listed_, so each list and
// its vector must change together.
class Print2Proc : public ui::DialogProc {
 public:
  Print2Proc(PrintRequest& s, bool from_view, bool common, std::vector<std::string> printers)
      : s_(s), from_view_(from_view), common_(common), printers_(std::move(printers)) {}
  void init(ui::DialogHost& h) override {
    for (const auto& p : printers_) h.list_add(150, p);
    // Must come before fill_fonts(), which reads the selected printer from this list. Row 0 exists
    // because print_layout_dialog() gives up when there are no printers.
    h.list_select(150, 0);
    h.enable(150, printers_.size() > 1);
    h.set_check(153, true);
    h.set_check(155, true);
    // 158 has no option bit, so printing from a view adds neither name bit.
    h.set_check(from_view_ ? 158 : 159, true);
    if (from_view_)
      for (int id : {158, 159, 160}) h.enable(id, false);
    h.enable(157, common_);
    h.set_check(162, true);
    fill_fonts(h);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == 150 && notify == ui::kNotifySelChange) return fill_fonts(h);
    if (notify != ui::kNotifyClicked) return;
    if (id == 2) return h.end(0);
    if (id != 1) return;
    const int pi = h.list_selection(150), fi = h.list_selection(151);
    // An empty font list ends here too. The dialog stays open, so another printer can be chosen.
    if (pi < 0 || fi < 0 || size_t(fi) >= listed_.size()) {
      show_error(2094);
      return;
    }
    s_.printer = printers_[size_t(pi)];
    s_.font = listed_[size_t(fi)];
    // Starts from the bits the request already holds, so the text or dump choices survive.
    uint32_t o = s_.options;
    if (h.checked(153)) o |= kPrintRule;
    if (h.checked(154)) o |= kPrintFrame;
    if (h.checked(156)) o |= kPrintTitleEach;
    if (h.checked(157)) o |= kPrintTitleCommon;
    if (h.checked(159)) o |= kPrintNameOnly;
    if (h.checked(160)) o |= kPrintNamePath;
    if (h.checked(162)) o |= kPrintMarginLeft;
    if (h.checked(163)) o |= kPrintMarginBinding;
    if (h.checked(164)) o |= kPrintDraft;
    if (h.checked(165)) o |= kPrintPageNumbers;
    s_.options = o;
    h.end(1);
  }

 private:
  // Rebuilds the list for the selected printer, so an earlier font choice is lost. An early return
  // leaves both list 151 and listed_ empty, and button 1 then refuses with 2094.
  void fill_fonts(ui::DialogHost& h) {
    h.list_clear(151);
    listed_.clear();
    const int pi = h.list_selection(150);
    ui::PrintService* ps = ui::print_service();
    if (!ps || pi < 0) return;
    const std::string& printer = printers_[size_t(pi)];
    std::vector<ui::PrintFont> all = ps->fonts(printer);
    if (all.empty()) {
      show_error(2094);
      return;
    }
    sort_fonts(all);
    const int dpi = ps->page(printer).dpi_y;
    for (const auto& f : all) {
      // Skipping before both additions keeps the row numbers and listed_ in step.
      if (f.italic || f.underline || f.strike) continue;
      listed_.push_back(f);
      h.list_add(151, font_list_text(f, dpi));
    }
    if (!listed_.empty()) h.list_select(151, 0);
  }
  PrintRequest& s_;
  bool from_view_, common_;
  std::vector<std::string> printers_;
  std::vector<ui::PrintFont> listed_;
};

class HeadlineProc : public ui::DialogProc {
 public:
  HeadlineProc(std::string prompt, std::string& title) : prompt_(std::move(prompt)), title_(title) {}
  void init(ui::DialogHost& h) override {
    h.set_text(170, prompt_);
    h.set_limit(171, 60);
    h.set_text(171, "");
    h.focus(171);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (notify != ui::kNotifyClicked) return;
    if (id == 1) {
      // Cuts at 60 again, so the bound on the title doesn't rest on the control's own limit.
      title_ = h.get_text(171).substr(0, 60);
      h.end(1);
    } else if (id == 2) {
      h.end(0);
    }
  }

 private:
  std::string prompt_;
  std::string& title_;
};

}  // namespace

int print_options_dialog(const std::string& header, uint32_t& options, int& tab_width) {
  Print1Proc p(header, options, tab_width);
  return run_dialog("PRINT1", p);
}

int print_layout_dialog(PrintRequest& req, bool from_view, bool common) {
  ui::PrintService* ps = ui::print_service();
  std::vector<std::string> printers = ps ? ps->printers() : std::vector<std::string>{};
  // No print service and a service without printers both end here, and the caller gets the same 0
  // as for a cancelled dialog.
  if (printers.empty()) {
    show_error(2062);
    return 0;
  }
  Print2Proc p(req, from_view, common, std::move(printers));
  return run_dialog("PRINT2", p);
}

int headline_dialog(const std::string& prompt, std::string& title) {
  HeadlineProc p(prompt, title);
  return run_dialog("HEADLINE", p);
}

}  // namespace kv
