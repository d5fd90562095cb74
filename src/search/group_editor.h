// The group editor (9114).
#pragma once
#include "search/groups.h"

namespace kv {

// Runs MULTIPATT on a table; 1 when "Ok" stored the edits into it.
int edit_group_table(GroupTable& t);
// The command: edits a copy of the run's groups and saves them on "Ok".
void edit_groups(int id);

}  // namespace kv
