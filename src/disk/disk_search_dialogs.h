// The dialogs of the raw-track search, replace and text zones: the pattern dialogs, the
// threshold and the three found dialogs.
#pragma once
#include <cstdint>

#include "search/pattern_scan.h"
#include "search/search_pattern.h"

namespace kv {

// The buttons of the found dialogs (Annuler gives 0).
constexpr int kFoundReplace = 393, kFoundNext = 408, kFoundNextTrack = 394;

// DISKSEARCH: 1 on "Ok" (the pattern is empty when the text was invalid), else 0.
int disk_search_dialog(SearchPattern& out);
// DISKREPLACE: the same with a pair.
int disk_replace_dialog(ReplacePattern& out);
// DISKTEXT: 1 with the threshold (26..31), else 0.
int disk_text_dialog(int& threshold);

// DISKFOUND (search) or DISKFOUND2 (replace) for a find at `offset` of track `track`,
// head `head`: kFoundReplace, kFoundNext, kFoundNextTrack or 0.
int disk_found_dialog(bool replace, int track, int head, unsigned offset, const MatchContext& c);
// DISKFOUND3 for sector `sector` (0-based) of the track: kFoundNext, kFoundNextTrack or 0.
int disk_zone_dialog(char drive_letter, int track, int head, int sector, const uint8_t* bytes);

}  // namespace kv
