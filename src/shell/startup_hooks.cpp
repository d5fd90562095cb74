/*
 * Holds what other folders plug into start-up: hooks keyed by name, and two function pointers that
 * stay null until set.
 */
#include "shell/startup_hooks.h"

namespace kv {
namespace {
FloppyFormatFn g_format = nullptr;
TablesCheckFn g_check = nullptr;
}  // namespace

std::vector<StartupHook>& startup_hooks() {
  static std::vector<StartupHook> v;
  return v;
}

void add_startup_hook(const StartupHook& h) {
  // A hook with a known name replaces the old one in place, so it keeps its position in the order.
  for (auto& x : startup_hooks())
    if (std::string(x.name) == h.name) { x = h; return; }
  startup_hooks().push_back(h);
}

void set_startup_floppy_formatter(FloppyFormatFn f) { g_format = f; }
FloppyFormatFn startup_floppy_formatter() { return g_format; }

void set_startup_tables_check(TablesCheckFn f) { g_check = f; }
bool startup_tables_valid(const uint8_t* tables) { return !g_check || g_check(tables); }

}  // namespace kv
