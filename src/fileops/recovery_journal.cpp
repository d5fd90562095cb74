/*
 * Keeps a copy of the registered journal functions for delete and tells whether a drive could hold
 * a journal.
 */
#include "fileops/recovery_journal.h"

#include <cctype>

#include "platform/dos/machine.h"

namespace kv {

namespace {
RecoveryJournal g_journal;
bool g_set = false;
}  // namespace

void set_recovery_journal(const RecoveryJournal& j) {
  g_journal = j;
  // Registering a journal without prepare takes the registration back.
  g_set = j.prepare != nullptr;
}

const RecoveryJournal* recovery_journal() { return g_set ? &g_journal : nullptr; }

bool recovery_possible(char drive) {
  dos::Machine* m = dos::Machine::current();
  // Either case works: 'c' and 'C' both give 2.
  int i = std::toupper(static_cast<unsigned char>(drive)) - 'A';
  if (!g_set || !m || i < 0 || i >= 26) return false;
  dos::Drive* d = m->drive(i);
  return d && d->has_sector_access();
}

}  // namespace kv
