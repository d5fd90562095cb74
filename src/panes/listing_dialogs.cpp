/*
 * Runs the display filter dialog and applies its result to both panes. Each dialog procedure edits
 * its own copy of the settings, and the caller takes value() only when the dialog ended with 1, so
 * cancelling at either level discards the changes made there. cmd_display_filter then compares old
 * and new options to choose between reading the directories again and merely sorting what is
 * already listed. The extension switch changes no filter, so it goes straight to sorting.
 */
#include "panes/listing_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "panes/date_bars.h"
#include "panes/pane_internal.h"
#include "panes/pane_model.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

// The plain test by 4 holds for offsets 0 to 119, the years 1980 to 2099: 2000 is a leap year, and
// 2100, which is not, would be offset 120. A month outside 1 to 12 gives 31.
int days_in_month(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  if (month == 2 && year % 4 == 0) return 29;
  return kDays[month - 1];
}

bool since_in_range(const DateFields& d) {
  return d.month >= 1 && d.month <= 12 && d.year <= 119 && d.day >= 1 &&
         d.day <= days_in_month(d.month, d.year) && d.hour <= 23 && d.minute <= 59 && d.second2 <= 29;
}

namespace listdlg {

enum : int {
  kIdYear = 411, kIdMinute = 412, kIdMonth = 413, kIdSecond = 414, kIdHour = 415, kIdDay = 416,
  kIdDateText = 418,
  kIdSinceCheck = 308, kIdSinceButton = 309, kIdSinceText = 310,
  kIdExt = 311, kIdByExt = 312, kIdSizeDesc = 313, kIdName = 314, kIdDateDesc = 307,
  kIdSortFirst = 315, kIdModeFilter = 511, kIdModeGroup = 512, kIdGroupList = 224,
};

namespace {
std::string since_text(const DateFields& d) {
  char buf[20];
  return format_date_fields(buf, d.year, d.month, d.day, d.hour, d.minute, true, intl_format());
}
const DateBars kSinceBars({kIdDay, kIdMonth, kIdYear, kIdHour, kIdMinute, kIdSecond});
}  // namespace

void SinceDateProc::show_text(ui::DialogHost& host) { host.set_text(kIdDateText, since_text(d_)); }

void SinceDateProc::init(ui::DialogHost& host) {
  // The bars need a date within their ranges, so one that fails the test is replaced by the
  // default before they are set up.
  if (!since_in_range(d_)) {
    host.beep();
    d_ = DateFields{};
  }
  kSinceBars.init(host, d_);
  show_text(host);
}

void SinceDateProc::scroll(ui::DialogHost& host, int id, ui::ScrollAction action, int thumb) {
  // The text is redrawn only when the id belonged to one of the six bars.
  if (kSinceBars.scroll(host, id, action, thumb, d_)) show_text(host);
}

void SinceDateProc::command(ui::DialogHost& host, int id, int notify) {
  (void)notify;
  if (id == 1) host.end(1);
  else if (id == 2) host.end(0);
}

void DisplayFilterProc::show_since(ui::DialogHost& host) { host.set_text(kIdSinceText, since_text(o_.since)); }

void DisplayFilterProc::init(ui::DialogHost& host) {
  const GroupFilter& g = group_filter();
  host.list_clear(kIdGroupList);
  for (int i = 0; g.name_text && i < g.count; ++i) host.list_add(kIdGroupList, g.name_text(i));
  // The list must hold exactly one line per group, because the selected line number is stored as
  // the group index. Otherwise the dialog ends with -1, which cmd_display_filter treats like a
  // cancel.
  if (!g.name_text || g.count <= 0 || host.list_count(kIdGroupList) != g.count) {
    host.end(-1);
    return;
  }
  // A stored index that no longer fits the list falls back to the first group.
  host.list_select(kIdGroupList, o_.group_index >= 0 && o_.group_index < g.count ? o_.group_index : 0);
  host.set_check(kIdModeFilter, !o_.group_mode);
  host.set_check(kIdModeGroup, o_.group_mode);
  host.set_text(kIdName, o_.name_pattern);
  host.set_text(kIdExt, o_.ext_pattern);
  host.set_check(kIdSinceCheck, o_.since_enabled);
  show_since(host);
  for (int k = 0; k < 5; ++k) host.set_check(kIdSortFirst + k, o_.sort_key == k);
  host.set_check(kIdByExt, o_.by_extension);
  host.set_check(kIdSizeDesc, o_.size_descending);
  host.set_check(kIdDateDesc, o_.date_descending);
}

void DisplayFilterProc::command(ui::DialogHost& host, int id, int notify) {
  (void)notify;
  if (id == kIdSinceButton) {
    // The date dialog works on a further copy. An accepted date goes into o_ at once, but reaches
    // the panes only if this dialog is also accepted.
    SinceDateProc p(o_.since);
    if (run_dialog("DISPMUSDATE", p) == 1) {
      o_.since = p.value();
      show_since(host);
    }
    return;
  }
  if (id == 2) {
    host.end(0);
    return;
  }
  if (id != 1) return;
  char name[16], ext[16];
  // Cut to the 8 and 3 characters of a DOS name, whatever the length of the typed text.
  std::snprintf(name, sizeof name, "%.8s", host.get_text(kIdName).c_str());
  std::snprintf(ext, sizeof ext, "%.3s", host.get_text(kIdExt).c_str());
  upper_ascii(name);
  upper_ascii(ext);
  bool corrected = pattern_fix(name) != 0;
  // The |= form makes sure the extension is fixed even when the name already needed a correction.
  corrected |= pattern_fix(ext) != 0;
  if (name[0] == '\0') {
    std::strcpy(name, "*");
    corrected = true;
  }
  if (host.list_selection(kIdGroupList) < 0) {
    host.list_select(kIdGroupList, 0);
    corrected = true;
  }
  // Any correction is shown with a beep and the dialog stays open with nothing stored, so the user
  // sees the changed values and must confirm again.
  if (corrected) {
    host.beep();
    host.set_text(kIdName, name);
    host.set_text(kIdExt, ext);
    return;
  }
  std::strcpy(o_.name_pattern, name);
  std::strcpy(o_.ext_pattern, ext);
  o_.group_mode = host.checked(kIdModeGroup);
  o_.group_index = host.list_selection(kIdGroupList);
  o_.since_enabled = host.checked(kIdSinceCheck);
  // With no sort button checked, the former key is kept.
  for (int k = 0; k < 5; ++k)
    if (host.checked(kIdSortFirst + k)) o_.sort_key = k;
  o_.by_extension = host.checked(kIdByExt);
  o_.size_descending = host.checked(kIdSizeDesc);
  o_.date_descending = host.checked(kIdDateDesc);
  // Comes after the assignments above, since it works from the finished options.
  rebuild_filter_text(o_);
  host.end(1);
}

}  // namespace listdlg

// Settings that have no effect in the new state are ignored: a new date with the switch off, or
// new patterns in group mode, do not cause a reload. Past the first line both sides have the same
// mode and switch, so testing b alone is enough.
bool filter_needs_reload(const ListingOptions& a, const ListingOptions& b) {
  if (a.group_mode != b.group_mode || a.since_enabled != b.since_enabled) return true;
  if (b.since_enabled && !(a.since == b.since)) return true;
  if (b.group_mode) return a.group_index != b.group_index;
  return std::strcmp(a.name_pattern, b.name_pattern) != 0 || std::strcmp(a.ext_pattern, b.ext_pattern) != 0;
}

namespace {
void sort_and_repaint_both() {
  for (Pane& p : g_panes) {
    pane_sort(p, true);
    pane_detail::repaint(p);
  }
}
}  // namespace

void cmd_display_filter() {
  listdlg::DisplayFilterProc p(g_listing_options);
  if (run_dialog("DISPMUS", p) != 1) return;
  // The old options must be saved before the assignment, as the comparison needs both.
  ListingOptions before = g_listing_options;
  g_listing_options = p.value();
  if (filter_needs_reload(before, g_listing_options)) {
    for (Pane& pane : g_panes) {
      char dir[131];
      // The reload is given a copy of the path, not the pane's own buffer.
      std::memcpy(dir, pane.path, sizeof dir);
      // A pane with no drive set has nothing to read again.
      if (pane.drive) pane_reload(pane, pane.drive, dir, false);
    }
  } else {
    sort_and_repaint_both();
  }
}

// The set of listed entries does not depend on this option, so the disk is not read.
void toggle_sort_by_extension() {
  g_listing_options.by_extension = !g_listing_options.by_extension;
  sort_and_repaint_both();
}

}  // namespace kv
