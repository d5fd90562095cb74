#include "recovery/recovery_commands.h"

#include "recovery/journal.h"

namespace kv {

void register_recovery_commands(RecoveryRegistrar reg) {
  recovery::register_journal();
  reg(9179, journal_undelete_command);
  reg(9180, entry_undelete_command);
  reg(9056, partial_recovery_command);
}

void entry_undelete_command(int) {}
void partial_recovery_command(int) {}

}  // namespace kv
