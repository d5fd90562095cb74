// The recovery commands (journal undelete 9179, DOS undelete 9180, partial recovery 9056)
// and the journal delete keeps, handed to the shell.
#pragma once

namespace kv {

using RecoveryRegistrar = void (*)(int id, void (*fn)(int id));
void register_recovery_commands(RecoveryRegistrar reg);

void journal_undelete_command(int id);
void entry_undelete_command(int id);
void partial_recovery_command(int id);

}  // namespace kv
