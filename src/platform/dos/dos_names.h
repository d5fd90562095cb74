// DOS name rules as INT 21h applies them: valid characters, 8.3 shape, the 11-byte
// blank-padded form that find first/next matches patterns in, and packed dates.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kv::dos {

// True for a byte DOS accepts inside a file name (ANSI; upper-casing is the caller's).
bool is_name_char(unsigned char c);
// True when `s` is a valid DOS name: 1-8 name characters, optionally a dot and 1-3
// extension characters, only valid characters. With `wild`, '*' and '?' are accepted too.
// "." and ".." are not names.
bool is_valid_83(std::string_view s, bool wild = false);
// DOS tidies a typed name: blanks at the end of the name and of the extension go
// ("ABC .TX " is "ABC.TX"). Returns the tidied text.
std::string trim_83(std::string_view s);

// The 11-byte blank-padded form of a name ("README  TXT"); "." and ".." keep their dots.
void to_fcb(std::string_view name, char out[11]);
// The 11-byte form of a pattern: '*' fills the rest of its part with '?'.
void pattern_to_fcb(std::string_view pattern, char out[11]);
// DOS matching of the 11-byte forms: '?' matches any character, blank padding included.
bool fcb_match(const char pattern[11], const char name[11]);
// Both steps at once (name and pattern already upper-cased).
bool name_matches_pattern(std::string_view name, std::string_view pattern);
bool has_wildcards(std::string_view s);

// Packed DOS time and date from host time (local time, 2-second steps, 1980..2107).
void to_dos_time(time_t t, uint16_t& time, uint16_t& date);
// Host time of a packed DOS time and date (local time); -1 when the fields are impossible.
time_t from_dos_time(uint16_t time, uint16_t date);

}  // namespace kv::dos
