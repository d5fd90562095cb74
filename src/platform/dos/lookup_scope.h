// A stretch of work (one step of a command) in which host drives may trust what they
// checked earlier in the same stretch: the directories on the way to a path and their
// listings. Outside a scope every lookup checks the host again.
#pragma once
#include <cstdint>

namespace kv::dos {

void open_lookup_scope();   // a new scope; one still open ends
void close_lookup_scope();
uint64_t lookup_scope();    // the open scope's number, 0 when none is open

}  // namespace kv::dos
