#include "fileops/driver.h"
#include "search/search_commands.h"

namespace kv {
namespace {

bool (*g_single_entry)() = nullptr;
bool for_cursor() { return g_single_entry && g_single_entry(); }

}  // namespace

void register_search_commands(CommandRegistrar reg, bool (*single_entry)()) {
  g_single_entry = single_entry;
  driver_init();
  register_search_steps();
  reg(9101, [](int) { search_command(for_cursor()); });
  reg(9100, [](int) { replace_command(for_cursor()); });
  reg(9103, [](int) { text_zone_command(for_cursor()); });
}

}  // namespace kv
