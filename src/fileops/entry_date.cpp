/*
 * Converts dates and times between the packed words of an entry, DateFields and text. The fields
 * keep the DOS units: years counted from 1980 and seconds halved.
 */
#include "fileops/entry_date.h"

#include "panes/dir_entry.h"
#include "panes/listing_dialogs.h"
#include "panes/listing_text.h"
#include "services/fs.h"

namespace kv {

DateFields fields_from_entry(uint16_t entry_time, uint16_t entry_date) {
  const uint16_t t = dos_time_from_entry(entry_time);
  const uint16_t d = dos_date_from_entry(entry_date);
  DateFields f;
  // The date word 0x5A21 gives day 1, month 1 and year 45, which is 1 January 2025.
  f.day = uint16_t(d & 0x1F);
  f.month = uint16_t((d >> 5) & 0x0F);
  f.year = uint16_t(d >> 9);
  f.hour = uint16_t(t >> 11);
  f.minute = uint16_t((t >> 5) & 0x3F);
  f.second2 = uint16_t(t & 0x1F);
  return f;
}

uint16_t dos_time_of(const DateFields& d) {
  // The hour is not masked, so it must be in range already. 15:30:20 has second2 10 and packs to
  // 0x7800 | 0x03C0 | 0x0A = 0x7BCA.
  return uint16_t((d.hour << 11) | ((d.minute & 0x3F) << 5) | (d.second2 & 0x1F));
}

uint16_t dos_date_of(const DateFields& d) {
  return uint16_t((d.year << 9) | ((d.month & 0x0F) << 5) | (d.day & 0x1F));
}

bool date_fields_valid(const DateFields& d) { return since_in_range(d); }

DateFields start_of_next_day(const DateFields& d) {
  DateFields n = d;
  n.hour = n.minute = n.second2 = 0;
  // The length is that of the old month. 31 December of year 45 becomes day 32, then month 13,
  // then 1 January of year 46.
  if (++n.day > days_in_month(n.month, n.year)) {
    n.day = 1;
    if (++n.month > 12) {
      n.month = 1;
      ++n.year;
    }
  }
  return n;
}

DateFields system_date_fields() {
  NowFields now{};
  fs_now_fields(&now);
  DateFields f;
  f.day = now.day;
  f.month = now.month;
  f.year = now.year;
  f.hour = now.hour;
  f.minute = now.minute;
  f.second2 = now.second2;
  return f;
}

std::string date_fields_text(const DateFields& d) {
  char buf[24];
  return format_date_fields(buf, d.year, d.month, d.day, d.hour, d.minute, true, intl_format());
}

}  // namespace kv
