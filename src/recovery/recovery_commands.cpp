/*
 * Connects the recovery journal at start-up and releases it, if present, at shutdown.
 */
#include "recovery/recovery_commands.h"

#include "fileops/recovery_journal.h"
#include "recovery/journal.h"

namespace kv {

void recovery_init() { recovery::register_journal(); }

void recovery_shutdown() {
  if (const RecoveryJournal* j = recovery_journal()) j->release();
}

}  // namespace kv
