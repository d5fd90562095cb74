// A date and time as its six fields, to and from the packed words of a directory entry:
// the validity test, the start of the next day and the system's date, for the date command.
#pragma once
#include <cstdint>
#include <string>

#include "panes/listing_options.h"

namespace kv {

// The fields of an entry's own time and date words (DirEntry::time, DirEntry::date).
DateFields fields_from_entry(uint16_t entry_time, uint16_t entry_date);
// The DOS time word (hour 15-11, minute 10-5, seconds / 2 4-0) and date word (year 15-9,
// month 8-5, day 4-0) of the fields.
uint16_t dos_time_of(const DateFields& d);
uint16_t dos_date_of(const DateFields& d);
// The fields in range: year count 0-119, month 1-12, day 1 to the month's length, hour 0-23,
// minute 0-59, seconds field 0-29.
bool date_fields_valid(const DateFields& d);
// 00:00:00 of the day after d, carrying into the month and the year.
DateFields start_of_next_day(const DateFields& d);
DateFields system_date_fields();
// The date and time as a listing shows them (the country settings).
std::string date_fields_text(const DateFields& d);

}  // namespace kv
