// Text search, replace and text zones on the raw tracks of a floppy: each track is read
// whole and examined alone, past the file system (a string that runs from one track into
// the next is not found).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "search/pattern_scan.h"

namespace kv {

// The text-zone thresholds of DISKTEXT: 26 .. 31 printable bytes out of 32.
constexpr int kZoneThresholdMin = 26, kZoneThresholdMax = 31;
constexpr int kZoneThresholdDefault = 28;
constexpr int kZoneWindow = 32;
constexpr int kZoneWindowStarts = 480;  // windows 0..31 through 479..510 of a sector

// The context of a find at `pos` (pattern length `length`) in a track of `track_length`
// bytes: 128 bytes at most, from the track's start when the find lies in its first 128
// bytes, else centred on the find, and moved back so that it reaches 128 bytes where the
// track ends early. window_offset is the track offset of its first byte.
MatchContext track_match_context(const uint8_t* track, size_t track_length, size_t pos, int length);

// True when some 32-byte window starting at 0..479 of the 512-byte sector holds at least
// `threshold` printable bytes (32..127).
bool sector_has_text_zone(const uint8_t* sector, int threshold);

// Row 0..7 of a sector shown as text: its bytes 64 * row .. 64 * row + 63, those below 32
// as blanks.
std::string sector_text_row(const uint8_t* sector, int row);

void disk_search_command(int id);
void disk_replace_command(int id);
void disk_text_zone_command(int id);

}  // namespace kv
