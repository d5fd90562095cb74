/*
 * Asks for the settings of a file view or an analysis, and fills numbers and names into message
 * texts. show_dialog and analysis_dialog each build a dialog proc on the stack and pass it to
 * run_dialog; init sets the controls, scroll moves the tab bar that both procs use, and command
 * ends the dialog with 1 or 0. The chosen values go through references into the caller's variables
 * just before the 1, so a cancel leaves them untouched.
 */
#include "viewing/view_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/dialog.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "viewing/view_format.h"

namespace kv {
namespace {

int (*g_tab_default)() = nullptr;

constexpr int kIdHeader = 101, kIdNumbers = 103, kIdControls = 104, kIdLineEnds = 105, kIdNoSeparator = 106,
              kIdLf = 107, kIdCr = 108, kIdBytes = 109, kIdWords = 110, kIdLongs = 111, kIdTab = 112,
              kIdTabText = 113, kIdDump = 120;

// The tab bar: arrows by one, page steps to the previous or next multiple of 10; at its
// lowest value `low_text` names "no tabs".
class TabBar {
 public:
  TabBar(int min, int max, int low_text, int text) : min_(min), max_(max), low_text_(low_text), text_(text) {}
  // The start value is clamped to the bar's range: in a bar from 2 to 30, a default of 40 starts
  // at 30 and one of 0 at 2.
  void init(ui::DialogHost& h, int start) {
    h.scroll_set_range(kIdTab, min_, max_);
    h.scroll_set_pos(kIdTab, std::clamp(start, min_, max_));
    show(h);
  }
  void scroll(ui::DialogHost& h, int id, ui::ScrollAction a, int thumb) {
    if (id != kIdTab) return;
    h.scroll_set_pos(kIdTab, ui::scroll_target(a, h.scroll_pos(kIdTab), thumb, min_, max_, 10, true));
    show(h);
  }
  void show(ui::DialogHost& h) {
    const int v = h.scroll_pos(kIdTab);
    // With low_text_ 0, as in the analysis dialog, the lowest value is shown as a number too.
    h.set_text(kIdTabText, low_text_ && v <= min_ ? text_str(low_text_) : msg_fmt_d(text_, v));
  }

 private:
  int min_, max_, low_text_, text_;
};

class ShowProc : public ui::DialogProc {
 public:
  ShowProc(std::string header, uint16_t& options, int& tab) : header_(std::move(header)), options_(options), tab_(tab) {}
  // The caller's options are not looked at: each opening starts from the same check marks, and the
  // tab bar from the registered default.
  void init(ui::DialogHost& h) override {
    h.set_text(kIdHeader, header_);
    for (int id : {kIdNumbers, kIdControls, kIdLineEnds, kIdNoSeparator}) h.set_check(id, false);
    h.set_check(kIdLf, true);
    h.set_check(kIdCr, false);
    h.set_check(kIdBytes, true);
    h.set_check(kIdWords, false);
    h.set_check(kIdLongs, false);
    bar_.init(h, view_tab_default());
  }
  void scroll(ui::DialogHost& h, int id, ui::ScrollAction a, int thumb) override { bar_.scroll(h, id, a, thumb); }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (notify != ui::kNotifyClicked) return;
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1 && id != kIdDump) return;
    uint16_t o = id == kIdDump ? kViewDump : kViewText;
    if (h.checked(kIdNumbers)) o |= kViewNumbers;
    if (h.checked(kIdControls)) o |= kViewControls;
    if (h.checked(kIdLineEnds)) o |= kViewLineEnds;
    if (h.checked(kIdNoSeparator)) o |= kViewNoSeparator;
    // Of the line end pair only the CR box is read, and of the sizes only words and longs; with
    // none of them checked, lines end at LF and the dump groups single bytes.
    if (h.checked(kIdCr)) o |= kViewEndCr;
    if (h.checked(kIdWords)) o |= kViewWords;
    if (h.checked(kIdLongs)) o |= kViewLongs;
    tab_ = h.scroll_pos(kIdTab);
    // Position 1 means no tabs: the flag stays clear and format_text_line does not widen tab
    // bytes.
    if (tab_ > 1) o |= kViewTabs;
    options_ = o;
    h.end(1);
  }

 private:
  std::string header_;
  uint16_t& options_;
  int& tab_;
  TabBar bar_{1, 30, 2275, 2276};
};

class AnalysisProc : public ui::DialogProc {
 public:
  AnalysisProc(std::string header, int& tab) : header_(std::move(header)), tab_(tab) {}
  void init(ui::DialogHost& h) override {
    h.set_text(kIdHeader, header_);
    bar_.init(h, view_tab_default());
  }
  void scroll(ui::DialogHost& h, int id, ui::ScrollAction a, int thumb) override { bar_.scroll(h, id, a, thumb); }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (notify != ui::kNotifyClicked) return;
    if (id == 1) {
      tab_ = h.scroll_pos(kIdTab);
      h.end(1);
    } else if (id == 2) {
      h.end(0);
    }
  }

 private:
  std::string header_;
  int& tab_;
  TabBar bar_{2, 30, 0, 2306};
};

}  // namespace

void set_view_tab_default(int (*fn)()) { g_tab_default = fn; }
int view_tab_default() { return g_tab_default ? g_tab_default() : 8; }

// Replaces the first %s only. The argument is joined in as plain text, so a percent sign in a file
// name stays as it is.
std::string msg_fmt_s(int n, const std::string& arg) {
  const std::string f = text_str(n);
  const size_t at = f.find("%s");
  return at == std::string::npos ? f : f.substr(0, at) + arg + f.substr(at + 2);
}

// Replaces the first conversion whole, from the percent sign over flags, width and any l to its
// letter: "%5ld K" with 12 gives "12 K", the width being dropped. The min keeps substr from
// throwing when the text ends inside the conversion.
std::string msg_fmt_d(int n, long long arg) {
  const std::string f = text_str(n);
  size_t at = f.find('%');
  if (at == std::string::npos) return f;
  size_t end = at + 1;
  while (end < f.size() && !std::isalpha(static_cast<unsigned char>(f[end]))) ++end;
  while (end < f.size() && f[end] == 'l') ++end;
  return f.substr(0, at) + std::to_string(arg) + f.substr(std::min(end + 1, f.size()));
}

int show_dialog(const std::string& header, uint16_t& options, int& tab_width) {
  ShowProc p(header, options, tab_width);
  return run_dialog("SHOW", p);
}

int analysis_dialog(const std::string& header, int& tab_width) {
  AnalysisProc p(header, tab_width);
  return run_dialog("UNTERS", p);
}

}  // namespace kv
