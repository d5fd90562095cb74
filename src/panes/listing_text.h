// The texts of a listing: the entry line, the date text in the [intl] format, the counts line.
#pragma once
#include <functional>
#include <string>

#include "panes/dir_entry.h"

namespace kv {

struct Pane;

// The [intl] settings of the date texts, read once at start-up.
struct IntlFormat {
  int itime = 0;        // 0 12-hour clock with AM/PM, 1 24-hour clock
  int idate = 0;        // 0 month day year, 1 day month year, 2 year month day
  char sdate = '/';
  char stime = ':';
};
// The settings from the profile's values (empty separators take the defaults; iTime other
// than 0 or 1, or iDate other than 0 to 2, make both 0).
IntlFormat intl_format_from(int itime, int idate, const char* sdate, const char* stime);
void set_intl_format(const IntlFormat& f);
const IntlFormat& intl_format();

// Column bits of an entry line.
enum : int {
  kColAttributes = 0x01,
  kColDateTime = 0x02,
  kColDate = 0x04,
  kColExtra = 0x08,
};

constexpr int kEntryLineMax = 64;   // longest entry line with every column, plus NUL

// Date, optionally with the time, in the [intl] format; returns buf (>= 20 bytes).
char* format_entry_date(char* buf, const DirEntry& e, bool with_time);
char* format_entry_date(char* buf, const DirEntry& e, bool with_time, const IntlFormat& f);
// Same for separate fields (year - 1980, seconds / 2).
char* format_date_fields(char* buf, unsigned year, unsigned month, unsigned day, unsigned hour,
                         unsigned minute, bool with_time, const IntlFormat& f);

// Fixed-width line of an entry; returns buf (>= kEntryLineMax bytes).
char* entry_line_text(int columns, const DirEntry& e, char* buf);
char* entry_line_text(int columns, const DirEntry& e, char* buf, const IntlFormat& f);

// The counts line of a pane (ANSI): the longest form for which `fits` says yes, the shortest
// form in any case; empty when the pane's state is not 0.
std::string counts_text(const Pane& p, bool source, const std::function<bool(const std::string&)>& fits);

}  // namespace kv
