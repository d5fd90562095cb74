// Helpers shared by the files of the listing model.
#pragma once
#include "panes/pane_model.h"

namespace kv::pane_detail {

void repaint(Pane& p);
void place_cursor(Pane& p);
void follow_cursor(Pane& p);
void wait_cursor(bool on);
// The next multiple of 64 above n.
int round_capacity(int n);
// Room for one more entry; 0 or 2071.
int ensure_room(Pane& p);
// Adds (1) or takes away (-1) an entry's share of the counts.
void count_entry(Pane& p, const DirEntry& e, int sign);
void zero_counts(Pane& p);
// Maximum top from the count and the visible rows; top kept within it.
void fix_top(Pane& p);
// Drive letter, ':', path.
void full_path_of(const Pane& p, char* out);

}  // namespace kv::pane_detail
