/*
 * Runs the dialogs in which the user enters a search or replace pattern, picks a threshold, or
 * decides what to do with a find. Each entry function builds a dialog procedure on its own stack,
 * passes it to run_dialog with a template name and reduces the returned button id to the few
 * results callers expect. The pattern and threshold procedures write straight into the caller's
 * variable through a reference, so the answer is in place when run_dialog returns. The found
 * procedures only show data and end with the id of the button pressed.
 */
#include "disk/disk_search_dialogs.h"

#include <cstdio>
#include <string>

#include "disk/disk_search.h"
#include "platform/dialog.h"
#include "search/search_dialogs.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {
namespace {

// Control id that stands for kZoneThresholdMin. The ids run on from there, so with a minimum of 26
// the threshold 28 is control 634.
constexpr int kThresholdFirst = 632;

class SearchProc : public ui::DialogProc {
 public:
  explicit SearchProc(SearchPattern& out) : out_(out) {}
  void init(ui::DialogHost& h) override {
    h.set_limit(544, kPatternTextMax);
    h.set_check(545, true);
    h.set_check(547, false);
    // Compiled once the check boxes have their defaults, so out_ matches the fields even before
    // the first change.
    compile_search_fields(h, out_);
    h.focus(544);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    // Ok compiles once more before the base class handles it, so out_ holds the final state of the
    // fields when the dialog ends.
    if (id == 1 || pattern_field_changed(id, notify, {544}, {545, 547})) compile_search_fields(h, out_);
    ui::DialogProc::command(h, id, notify);
  }

 private:
  SearchPattern& out_;
};

class ReplaceProc : public ui::DialogProc {
 public:
  explicit ReplaceProc(ReplacePattern& out) : out_(out) {}
  void init(ui::DialogHost& h) override {
    h.set_limit(529, kPatternTextMax);
    h.set_limit(530, kPatternTextMax);
    h.set_check(531, false);
    compile_replace_fields(h, out_);
    h.focus(529);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == 1 || pattern_field_changed(id, notify, {529, 530}, {531})) compile_replace_fields(h, out_);
    ui::DialogProc::command(h, id, notify);
  }

 private:
  ReplacePattern& out_;
};

class ThresholdProc : public ui::DialogProc {
 public:
  explicit ThresholdProc(int& threshold) : threshold_(threshold) {}
  void init(ui::DialogHost& h) override {
    // Preselects the value that disk_text_dialog has already stored in the threshold.
    h.set_check(kThresholdFirst + kZoneThresholdDefault - kZoneThresholdMin, true);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    // The buttons are read only on Ok. After a cancel, or with no button checked, the threshold
    // keeps its default.
    if (id == 1)
      for (int t = kZoneThresholdMin; t <= kZoneThresholdMax; ++t)
        if (h.checked(kThresholdFirst + t - kZoneThresholdMin)) threshold_ = t;
    ui::DialogProc::command(h, id, notify);
  }

 private:
  int& threshold_;
};

class FoundProc : public ui::DialogProc {
 public:
  // The context is kept by reference and must outlive the dialog, while the position text is owned
  // here.
  FoundProc(std::string position, const MatchContext& c) : position_(std::move(position)), c_(c) {}
  void init(ui::DialogHost& h) override {
    h.set_text(395, position_);
    const std::string fmt = text_str(2517);
    // The eight hex rows fill controls 396 to 403 and share one format text, fetched once before
    // the loop.
    for (int r = 0; r < 8; ++r) h.set_text(396 + r, context_hex_row(c_, r, fmt));
    h.set_text(404, context_text_row(c_, 0));
    h.set_text(405, context_text_row(c_, 1));
    h.set_text(406, context_marker_row(c_, 0));
    h.set_text(407, context_marker_row(c_, 1));
    h.focus(kFoundNext);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == kFoundReplace || id == kFoundNext || id == kFoundNextTrack) h.end(id);
    else ui::DialogProc::command(h, id, notify);
  }

 private:
  std::string position_;
  const MatchContext& c_;
};

// Message n serves as the format, so its conversions must fit int, int, unsigned in that order.
// Arguments the text does not use are ignored, and a line too long for the buffer is cut.
std::string formatted(int n, int a, int b = 0, unsigned c = 0) {
  char line[kTextMax];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(line, sizeof line, text(n), a, b, c);
#pragma GCC diagnostic pop
  return line;
}

class ZoneProc : public ui::DialogProc {
 public:
  ZoneProc(char letter, int track, int head, int sector, const uint8_t* bytes)
      : letter_(letter), track_(track), head_(head), sector_(sector), bytes_(bytes) {}
  void init(ui::DialogHost& h) override {
    for (int r = 0; r < 8; ++r) h.set_text(396 + r, sector_text_row(bytes_, r));
    h.set_text(406, formatted(3542, letter_));
    h.set_text(404, formatted(3543, track_));
    h.set_text(405, formatted(3544, head_));
    // Sectors are counted from 0 in the code but shown from 1, so sector 0 appears as 1.
    h.set_text(407, formatted(3545, sector_ + 1));
    h.focus(kFoundNext);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == kFoundNext || id == kFoundNextTrack) h.end(id);
    else ui::DialogProc::command(h, id, notify);
  }

 private:
  char letter_;
  int track_, head_, sector_;
  const uint8_t* bytes_;
};

}  // namespace

int disk_search_dialog(SearchPattern& out) {
  // Drops any earlier pattern. Typing refills it even if the user then cancels, so callers must go
  // by the return value and not by the content of out.
  out = SearchPattern{};
  SearchProc p(out);
  return run_dialog("DISKSEARCH", p) == 1 ? 1 : 0;
}

int disk_replace_dialog(ReplacePattern& out) {
  out = ReplacePattern{};
  ReplaceProc p(out);
  return run_dialog("DISKREPLACE", p) == 1 ? 1 : 0;
}

int disk_text_dialog(int& threshold) {
  threshold = kZoneThresholdDefault;
  ThresholdProc p(threshold);
  return run_dialog("DISKTEXT", p) == 1 ? 1 : 0;
}

int disk_found_dialog(bool replace, int track, int head, unsigned offset, const MatchContext& c) {
  FoundProc p(formatted(3541, track, head, offset), c);
  const int r = run_dialog(replace ? "DISKFOUND2" : "DISKFOUND", p);
  // Every other way of ending the dialog, a cancel included, becomes 0.
  return r == kFoundReplace || r == kFoundNext || r == kFoundNextTrack ? r : 0;
}

int disk_zone_dialog(char drive_letter, int track, int head, int sector, const uint8_t* bytes) {
  ZoneProc p(drive_letter, track, head, sector, bytes);
  const int r = run_dialog("DISKFOUND3", p);
  return r == kFoundNext || r == kFoundNextTrack ? r : 0;
}

}  // namespace kv
