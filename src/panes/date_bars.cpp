/*
 * Keeps six scroll bars and the fields of a date in step. One table pairs each bar's control id
 * with its field through member pointers, so init and scroll treat all six alike. The day is the
 * exception: its upper limit is computed from the month and year, in init and again after either
 * of them moves.
 */
#include "panes/date_bars.h"

#include "panes/listing_dialogs.h"

namespace kv {

namespace {

struct Field {
  int DateBarIds::*id;
  uint16_t DateFields::*value;
  int min, max, page, base;
};

// The day's maximum follows the month; 31 here is only its widest range.
constexpr Field kFields[] = {
    {&DateBarIds::day, &DateFields::day, 1, 31, 10, 0},
    {&DateBarIds::month, &DateFields::month, 1, 12, 3, 1},
    {&DateBarIds::year, &DateFields::year, 0, 119, 10, 0},
    {&DateBarIds::hour, &DateFields::hour, 0, 23, 6, 0},
    {&DateBarIds::minute, &DateFields::minute, 0, 59, 15, 0},
    {&DateBarIds::second, &DateFields::second2, 0, 29, 15, 0},
};

}  // namespace

void DateBars::init(ui::DialogHost& host, const DateFields& d) const {
  for (const Field& f : kFields) {
    const int id = ids_.*f.id;
    const int max = f.value == &DateFields::day ? days_in_month(d.month, d.year) : f.max;
    host.scroll_set_range(id, f.min, max);
    host.scroll_set_pos(id, d.*f.value);
  }
}

bool DateBars::scroll(ui::DialogHost& host, int id, ui::ScrollAction action, int thumb,
                      DateFields& d) const {
  for (const Field& f : kFields) {
    if (ids_.*f.id != id) continue;
    int lo = 0, hi = 0;
    // The range is read back from the bar because the table's 31 may exceed the current month.
    host.scroll_range(id, lo, hi);
    const int v = ui::scroll_target(action, d.*f.value, thumb, lo, hi, f.page, true, f.base);
    d.*f.value = uint16_t(v);
    host.scroll_set_pos(id, v);
    if (f.value == &DateFields::month || f.value == &DateFields::year) {
      // The new month or year is already stored in d here. From 31 January 2021, moving to
      // February gives 28 days, so the day drops to 28.
      const int days = days_in_month(d.month, d.year);
      host.scroll_set_range(ids_.day, 1, days);
      if (d.day > days) {
        d.day = uint16_t(days);
        host.beep();
      }
      host.scroll_set_pos(ids_.day, d.day);
    }
    return true;
  }
  return false;
}

}  // namespace kv
