/*
 * Connects the menu commands to the search, replace and text-zone commands, asking the wired
 * callback at each call whether to work on the cursor entry; with no callback the answer is false.
 */
#include "fileops/driver.h"
#include "search/checksum_command.h"
#include "search/search_commands.h"

namespace kv {
namespace {

bool (*g_single_entry)() = nullptr;
bool for_cursor() { return g_single_entry && g_single_entry(); }

}  // namespace

void wire_search_commands(bool (*single_entry)()) {
  g_single_entry = single_entry;
  driver_init();
  register_search_steps();
  static bool hooked = false;
  // Repeated wiring must not add the hook twice.
  if (!hooked) add_close_hook(forget_checked_files);
  hooked = true;
}

void search_menu_command(int) { search_command(for_cursor()); }
void replace_menu_command(int) { replace_command(for_cursor()); }
void text_zone_menu_command(int) { text_zone_command(for_cursor()); }

}  // namespace kv
