// The main window's title and the clock shown in it.
#pragma once
#include <string>

namespace kv {

// Whether the title shows the date and time (the option "Date et &heure").
void set_title_clock(bool on);
bool title_clock_on();
// Timer 91: re-reads the clock and sets the title again when the minute changed.
void title_clock_tick();
// Sets the title of the main view / a work window (kind = its title's message number).
void update_title();
// The clock text, built from the last reading.
const std::string& clock_text();
// How the clock text is formatted (the listing's date formatter plugs in here).
using ClockFormatter = std::string (*)(int day, int month, int year, int hour, int minute);
void set_clock_formatter(ClockFormatter f);

}  // namespace kv
