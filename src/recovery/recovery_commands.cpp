#include "recovery/recovery_commands.h"

#include "recovery/journal.h"

namespace kv {

void recovery_init() { recovery::register_journal(); }


}  // namespace kv
