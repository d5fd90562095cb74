// The recovery commands (journal undelete 9179, DOS undelete 9180, partial recovery 9056)
// and the journal delete keeps. The shell's command table names a command's handler once
// it does its work; until then its row has none and its menu item is grey.
#pragma once

namespace kv {

// Connects the journal to delete (call once at start-up).
void recovery_init();

void journal_undelete_command(int id);
void entry_undelete_command(int id);
void partial_recovery_command(int id);

}  // namespace kv
