// The six scroll bars of a date and time (day, month, year, hour, minute, two-second units),
// shared by the dialogs that choose a date: ranges, page steps, and the day bar that follows
// the length of the chosen month.
#pragma once
#include "panes/listing_options.h"
#include "platform/dialog.h"

namespace kv {

struct DateBarIds {
  int day, month, year, hour, minute, second;
};

class DateBars {
 public:
  explicit DateBars(DateBarIds ids) : ids_(ids) {}
  // Sets the six ranges and positions from d (which must lie in range).
  void init(ui::DialogHost& host, const DateFields& d) const;
  // Moves one of the bars and its field of d: arrows by one, page steps to the previous or
  // next multiple of the field's step (day 10, month 3 from 1, year 10, hour 6, minute 15,
  // seconds 15), home and end to the ends, the thumb where it stands. A change of month or
  // year sets the day bar's range to the month's length; a day beyond it is lowered, with a
  // beep. False when id is none of the six.
  bool scroll(ui::DialogHost& host, int id, ui::ScrollAction action, int thumb, DateFields& d) const;

 private:
  DateBarIds ids_;
};

}  // namespace kv
