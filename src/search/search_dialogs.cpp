/*
 * Runs the search, replace, text-zone and found dialogs and hands their results back through
 * references the caller supplies. In the two pattern dialogs an edit or an option click reaches
 * command(), which recompiles the fields straight into the caller's pattern and writes the length,
 * cells or error text back into the dialog. OK compiles once more and closes even when the text is
 * invalid, so a caller has to test the pattern for empty as well as the result. The text-zone
 * dialog reads its buttons only at OK, and the found dialog just shows a context and returns the
 * button pressed.
 */
#include "search/search_dialogs.h"

#include "platform/dialog.h"
#include "search/char_rules.h"
#include "search/search_text.h"
#include "search/text_zones.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {

// The notification has to fit the kind of control: a text counts only when changed, a box only
// when clicked, so other notifications from the same ids do not recompile.
bool pattern_field_changed(int id, int notify, std::initializer_list<int> fields, std::initializer_list<int> boxes) {
  for (int f : fields)
    if (id == f && notify == ui::kNotifyChanged) return true;
  for (int b : boxes)
    if (id == b && notify == ui::kNotifyClicked) return true;
  return false;
}

namespace {

// Error 3, for example, gives message 2509 + 3 = 2512; zero and negative codes give no text.
std::string error_text(int e) { return e > 0 ? text_str(kPatternErrorText + e) : std::string(); }

class SearchProc : public ui::DialogProc {
 public:
  SearchProc(std::string header, SearchPattern& out, bool& manual) : header_(std::move(header)), out_(out), manual_(manual) {}
  void init(ui::DialogHost& h) override {
    h.set_text(543, header_);
    h.set_limit(544, kPatternTextMax);
    // The boxes are set before refresh() because the compile reads 545 and 547 back from the
    // dialog.
    h.set_check(545, true);
    h.set_check(547, false);
    h.set_check(546, false);
    refresh(h);
    h.focus(544);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    // 546 is left out of the list: it does not affect the pattern and is read only at OK.
    if (pattern_field_changed(id, notify, {544}, {545, 547})) refresh(h);
    if (id == 1) {
      refresh(h);
      manual_ = h.checked(546);
      h.end(1);
    } else if (id == 2) {
      // Cancel does not restore the pattern: `out_` keeps the last compile, so only the result 0
      // tells the caller to ignore it.
      h.end(0);
    }
  }

 private:
  void refresh(ui::DialogHost& h) { compile_search_fields(h, out_); }
  std::string header_;
  SearchPattern& out_;
  bool& manual_;
};

class ReplaceProc : public ui::DialogProc {
 public:
  ReplaceProc(std::string header, ReplacePattern& out) : header_(std::move(header)), out_(out) {}
  void init(ui::DialogHost& h) override {
    h.set_text(528, header_);
    h.set_limit(529, kPatternTextMax);
    h.set_limit(530, kPatternTextMax);
    h.set_check(531, false);
    refresh(h);
    h.focus(529);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (pattern_field_changed(id, notify, {529, 530}, {531})) refresh(h);
    if (id == 1) {
      refresh(h);
      h.end(1);
    } else if (id == 2) {
      h.end(0);
    }
  }

 private:
  void refresh(ui::DialogHost& h) { compile_replace_fields(h, out_); }
  std::string header_;
  ReplacePattern& out_;
};

class TextZoneProc : public ui::DialogProc {
 public:
  TextZoneProc(std::string header, int& zone, int& threshold)
      : header_(std::move(header)), zone_(zone), threshold_(threshold) {}
  void init(ui::DialogHost& h) override {
    h.set_text(625, header_);
    h.set_check(628, true);
    h.set_check(634, true);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
    } else if (id == 1) {
      // The two button groups run in parallel, 626..631 for sizes and 632..637 for thresholds. A
      // group with nothing checked leaves the caller's value as it was.
      for (int i = 0; i < 6; ++i) {
        if (h.checked(626 + i)) zone_ = kZoneSizes[i];
        if (h.checked(632 + i)) threshold_ = kZoneThresholds[i];
      }
      h.end(1);
    }
  }

 private:
  std::string header_;
  int& zone_;
  int& threshold_;
};

class FoundProc : public ui::DialogProc {
 public:
  FoundProc(std::string header, const MatchContext& c) : header_(std::move(header)), c_(c) {}
  void init(ui::DialogHost& h) override {
    h.set_text(380, header_);
    const std::string fmt = text_str(2517);
    // Rows 0..7 go to fields 381..388; the format is fetched once for all eight.
    for (int r = 0; r < 8; ++r) h.set_text(381 + r, context_hex_row(c_, r, fmt));
    h.set_text(389, context_marker_row(c_, 0));
    h.set_text(390, context_text_row(c_, 0));
    h.set_text(391, context_text_row(c_, 1));
    h.set_text(392, context_marker_row(c_, 1));
    h.focus(408);
  }
  void command(ui::DialogHost& h, int id, int) override {
    // The button's own id is the result, so the caller can tell the three actions apart; cancel
    // becomes 0.
    if (id == 393 || id == 408 || id == 394) h.end(id);
    else if (id == 2) h.end(0);
  }

 private:
  std::string header_;
  const MatchContext& c_;
};

}  // namespace

void compile_search_fields(ui::DialogHost& h, SearchPattern& out) {
  PatternDisplay d;
  compile_search_pattern(h.get_text(544), h.checked(545), h.checked(547), windows_char_rules(), out, &d);
  // On an error the length and second row are blanked and the message takes the place of the first
  // row.
  h.set_text(549, d.error ? std::string() : text_fmt_d(2502, out.count));
  h.set_text(550, d.error ? error_text(d.error) : d.row1);
  h.set_text(551, d.error ? std::string() : d.row2);
}

void compile_replace_fields(ui::DialogHost& h, ReplacePattern& out) {
  ReplaceDisplay d;
  compile_replace_pattern(h.get_text(529), h.get_text(530), h.checked(531), windows_char_rules(), out, &d);
  h.set_text(533, d.search_error ? std::string() : text_fmt_d(2502, d.search_length));
  h.set_text(534, d.search_error ? error_text(d.search_error) : d.search_row);
  h.set_text(535, d.replace_error ? error_text(d.replace_error) : d.replace_row);
  // Errors 1-4 mean the replacement itself did not compile, so it has no length to show. Errors 5
  // and 6 concern the pair, and the length stays visible beside the search length, such as 3
  // against 4.
  const bool own_error = d.replace_error > 0 && d.replace_error < kPatternIdentical;
  h.set_text(536, own_error ? std::string() : text_fmt_d(2502, d.replace_length));
}

// The procedure keeps references to `out` and `manual`, so both must outlive the returned object.
std::unique_ptr<ui::DialogProc> search_dialog_proc(std::string header, SearchPattern& out, bool& manual) {
  return std::make_unique<SearchProc>(std::move(header), out, manual);
}

std::unique_ptr<ui::DialogProc> replace_dialog_proc(std::string header, ReplacePattern& out) {
  return std::make_unique<ReplaceProc>(std::move(header), out);
}

int search_dialog(const std::string& header, SearchPattern& out, bool& manual) {
  SearchProc p(header, out, manual);
  return run_dialog("SEARCH", p);
}

int replace_dialog(const std::string& header, ReplacePattern& out) {
  ReplaceProc p(header, out);
  return run_dialog("REPLACE", p);
}

int text_zone_dialog(const std::string& header, int& zone, int& threshold) {
  // These defaults overwrite the caller's values before the dialog runs, and remain even if it is
  // cancelled.
  zone = 25;
  threshold = 85;
  TextZoneProc p(header, zone, threshold);
  return run_dialog("TEXTPOS", p);
}

int found_dialog(bool replace, const std::string& file_name, uint64_t offset, const MatchContext& c) {
  FoundProc p(text_fmt_su(2503, file_name, static_cast<unsigned long>(offset)), c);
  return run_dialog(replace ? "FOUNDR" : "FOUNDS", p);
}

}  // namespace kv
