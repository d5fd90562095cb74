// The recovery commands (journal undelete 9179, DOS undelete 9180, partial recovery 9056)
// and the journal delete keeps; the shell's command table names the handlers.
#pragma once

namespace kv {

// Connects the journal to delete (call once at start-up).
void recovery_init();
// At shutdown: the work file of a delete run still open is closed and deleted.
void recovery_shutdown();

void journal_undelete_command(int id);
void entry_undelete_command(int id);
void partial_recovery_command(int id);

}  // namespace kv
