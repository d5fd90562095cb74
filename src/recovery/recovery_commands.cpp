#include "recovery/recovery_commands.h"

#include "recovery/journal.h"

namespace kv {

void recovery_init() { recovery::register_journal(); }

void entry_undelete_command(int) {}
void partial_recovery_command(int) {}

}  // namespace kv
