// The display filter and sort dialog of the panes (DISPMUS, with DISPMUSDATE for the since
// date) and the quick sort-by-extension switch.
#pragma once
#include "panes/listing_options.h"
#include "platform/dialog.h"

namespace kv {

// Days of a month (year - 1980; February has 29 days when the offset is divisible by 4).
int days_in_month(int month, int year);
// True when every field of the since date lies in the ranges of DISPMUSDATE.
bool since_in_range(const DateFields& d);

namespace listdlg {

// DISPMUSDATE: day, month, year, hour, minute and second scroll bars and the text of the
// choice; "Ok" (end 1) takes the six values.
class SinceDateProc : public ui::DialogProc {
 public:
  explicit SinceDateProc(const DateFields& d) : d_(d) {}
  void init(ui::DialogHost& host) override;
  void command(ui::DialogHost& host, int id, int notify) override;
  void scroll(ui::DialogHost& host, int id, ui::ScrollAction action, int thumb) override;
  const DateFields& value() const { return d_; }

 private:
  void show_text(ui::DialogHost& host);
  DateFields d_;
};

// DISPMUS: edits a copy of the listing options; value() holds them after "Ok" (end 1).
class DisplayFilterProc : public ui::DialogProc {
 public:
  explicit DisplayFilterProc(const ListingOptions& o) : o_(o) {}
  void init(ui::DialogHost& host) override;
  void command(ui::DialogHost& host, int id, int notify) override;
  const ListingOptions& value() const { return o_; }

 private:
  void show_since(ui::DialogHost& host);
  ListingOptions o_;
};

}  // namespace listdlg

// Whether new settings need the panes read again (mode, since switch, since date while on,
// group in group mode, patterns in filter mode) or only sorted again.
bool filter_needs_reload(const ListingOptions& before, const ListingOptions& after);

// 9106: the dialog, then both panes reloaded or sorted again.
void cmd_display_filter();
// 9022: sort by extension switched for the running panes (the saved option stays).
void toggle_sort_by_extension();

}  // namespace kv
