/*
 * Builds the date, entry line and counts texts that describe a listing. The entry line is written
 * left to right into the caller's buffer, and its date columns go through format_entry_date, which
 * unpacks the DOS date and time for format_date_fields. The overloads without a format argument
 * use the shared g_intl, so set_intl_format has to run before them if the defaults are not wanted.
 * The counts line comes from message texts used as printf formats.
 */
#include "panes/listing_text.h"

#include <cstdio>
#include <cstring>

#include "panes/pane_model.h"
#include "services/messages.h"

namespace kv {
namespace {
IntlFormat g_intl;

// printf with a message text as the format: the texts come from our own table.
std::string format_text(int n, int a, int b, int c, int d, int e, int f) {
  // snprintf cuts a longer result at the buffer's end. A message may use at most six conversions,
  // all for int; values it does not use are ignored.
  char buf[kTextMax + 64];
  std::string fmt = text_str(n);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(buf, sizeof buf, fmt.c_str(), a, b, c, d, e, f);
#pragma GCC diagnostic pop
  return buf;
}
}  // namespace

IntlFormat intl_format_from(int itime, int idate, const char* sdate, const char* stime) {
  IntlFormat f;
  if (itime < 0 || itime > 1 || idate < 0 || idate > 2) {
    itime = 0;
    idate = 0;
  }
  f.itime = itime;
  f.idate = idate;
  // Only the first character of a separator is kept, and a null pointer counts as empty.
  f.sdate = (sdate && *sdate) ? *sdate : '/';
  f.stime = (stime && *stime) ? *stime : ':';
  return f;
}

void set_intl_format(const IntlFormat& f) { g_intl = f; }
const IntlFormat& intl_format() { return g_intl; }

char* format_date_fields(char* buf, unsigned year, unsigned month, unsigned day, unsigned hour,
                         unsigned minute, bool with_time, const IntlFormat& f) {
  // A year of 45 becomes 2025. It prints as 2025 only with the time on a 24-hour clock, otherwise
  // as 25.
  unsigned full_year = 1980 + year;
  char y[8];
  if (with_time && f.itime == 1)
    std::snprintf(y, sizeof y, "%04u", full_year % 10000);
  else
    std::snprintf(y, sizeof y, "%02u", full_year % 100);
  char d[4], m[4];
  // The remainders keep day and month at two digits, so they fit their small buffers even for
  // values outside the calendar.
  std::snprintf(d, sizeof d, "%02u", day % 100);
  std::snprintf(m, sizeof m, "%02u", month % 100);
  const char *p1, *p2, *p3;
  switch (f.idate) {
    case 1: p1 = d, p2 = m, p3 = y; break;
    case 2: p1 = y, p2 = m, p3 = d; break;
    default: p1 = m, p2 = d, p3 = y; break;
  }
  // With the time, both clocks give 16 characters: a 10-character date plus " 13:05", or an
  // 8-character date plus " 01:05PM".
  int n = std::snprintf(buf, 20, "%s%c%s%c%s", p1, f.sdate, p2, f.sdate, p3);
  if (with_time) {
    hour %= 100;
    minute %= 100;
    if (f.itime == 1) {
      std::snprintf(buf + n, 20 - n, " %02u%c%02u", hour, f.stime, minute);
    } else {
      // Hours 0 and 12 both show as 12, with AM and PM telling them apart; 13 shows as 01PM.
      unsigned h12 = hour % 12 == 0 ? 12 : hour % 12;
      std::snprintf(buf + n, 20 - n, " %02u%c%02u%s", h12, f.stime, minute, hour < 12 ? "AM" : "PM");
    }
  }
  return buf;
}

char* format_entry_date(char* buf, const DirEntry& e, bool with_time, const IntlFormat& f) {
  // The date holds the year from bit 9, the month in bits 5 to 8 and the day below. 0x5A21 splits
  // into 45, 1 and 1, which is 1 January 2025.
  uint16_t d = dos_date_from_entry(e.date), t = dos_time_from_entry(e.time);
  return format_date_fields(buf, d >> 9, (d >> 5) & 0x0F, d & 0x1F, t >> 11, (t >> 5) & 0x3F,
                            with_time, f);
}

char* format_entry_date(char* buf, const DirEntry& e, bool with_time) {
  return format_entry_date(buf, e, with_time, g_intl);
}

char* entry_line_text(int columns, const DirEntry& e, char* buf) {
  return entry_line_text(columns, e, buf, g_intl);
}

char* entry_line_text(int columns, const DirEntry& e, char* buf, const IntlFormat& f) {
  char* p = buf;
  // Reads at most max characters, so a field that fills its array needs no NUL, and then pads with
  // blanks to width.
  auto put_padded = [&](const char* s, size_t max, int width) {
    int n = 0;
    for (; n < width && size_t(n) < max && s[n]; ++n) *p++ = s[n];
    for (; n < width; ++n) *p++ = ' ';
  };
  auto put_dashes = [&](int n) {
    *p++ = ' ';
    for (int i = 0; i < n; ++i) *p++ = '-';
  };
  // Name, extension and size take 9, 4 and 9 characters. With attributes 5, date and time 17, date
  // 9 and extra 6, the line is 59 characters plus NUL, within kEntryLineMax.
  put_padded(e.name, 8, 9);
  put_padded(e.ext, 3, 4);
  bool placeholder = entry_is_placeholder(e);
  if (entry_is_dir(e)) {
    if (placeholder) {
      put_padded("<DIR>", 5, 9);
    } else {
      const char* dir = text(3638);
      put_padded(dir, std::strlen(dir), 9);
    }
  } else if (placeholder) {
    put_dashes(8);
  } else if (entry_size(e) <= 999999999u) {
    // Nine digits are the most this column holds; the limit of 10 includes the NUL, which the next
    // column overwrites.
    p += std::snprintf(p, 10, "%9u", unsigned(e.size));
  } else {
    const char* big = text(3639);
    int n = 0;
    for (; n < 8 && big[n]; ++n) *p++ = big[n];
    for (; n < 9; ++n) *p++ = ' ';
  }
  if (columns & kColAttributes) {
    if (placeholder) {
      put_dashes(4);
    } else {
      static const char kLetters[] = "AHRS";
      *p++ = ' ';
      // Bits 0 to 3 of the flags stand for the letters in order, so flags 5 gives "A.R.".
      for (int i = 0; i < 4; ++i) *p++ = (e.flags & (1u << i)) ? kLetters[i] : '.';
    }
  }
  if (columns & kColDateTime) {
    if (placeholder) {
      // Sixteen dashes match the width of a date with time on either clock, which keeps the
      // columns aligned.
      put_dashes(16);
    } else {
      char d[20];
      format_entry_date(d, e, true, f);
      *p++ = ' ';
      for (const char* s = d; *s; ++s) *p++ = *s;
    }
  }
  if (columns & kColDate) {
    if (placeholder) {
      put_dashes(8);
    } else {
      char d[20];
      format_entry_date(d, e, false, f);
      *p++ = ' ';
      for (const char* s = d; *s; ++s) *p++ = *s;
    }
  }
  if (columns & kColExtra) {
    if (placeholder || e.extra <= 1) {
      put_dashes(5);
    } else {
      p += std::snprintf(p, 7, " %5u", unsigned(e.extra));
    }
  }
  *p = '\0';
  return buf;
}

std::string counts_text(const Pane& p, bool source,
                        const std::function<bool(const std::string&)>& fits) {
  if (p.state != 0) return std::string();
  std::string forms[3];
  if (source) {
    forms[0] = format_text(3632, p.selected_files, p.files, p.selected_dirs, p.dirs, p.selected, p.count);
    forms[1] = format_text(3633, p.selected_files, p.files, p.selected_dirs, p.dirs, 0, 0);
    forms[2] = format_text(3634, p.selected, p.count, 0, 0, 0, 0);
  } else {
    forms[0] = format_text(3635, p.files, p.dirs, p.count, 0, 0, 0);
    forms[1] = format_text(3636, p.files, p.dirs, 0, 0, 0, 0);
    forms[2] = format_text(3637, p.count, 0, 0, 0, 0, 0);
  }
  // Without a fits function the longest form is returned at once. The last form is never tested.
  for (int i = 0; i < 2; ++i)
    if (!fits || fits(forms[i])) return forms[i];
  return forms[2];
}

}  // namespace kv
