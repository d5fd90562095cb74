/*
 * Hands out a fresh number per scope, so marks from earlier scopes stop matching.
 */
#include "platform/dos/lookup_scope.h"

namespace kv::dos {
namespace {
uint64_t g_last = 0;
uint64_t g_open = 0;
}  // namespace

void open_lookup_scope() { g_open = ++g_last; }
void close_lookup_scope() { g_open = 0; }
uint64_t lookup_scope() { return g_open; }

}  // namespace kv::dos
