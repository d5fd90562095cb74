#include "fileops/driver.h"
#include "platform/ui.h"
#include "search/checksum_command.h"
#include "search/group_editor.h"
#include "search/locate_commands.h"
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
  reg(9025, checksum_command);
  reg(9114, edit_groups);
  reg(9116, locate_by_filter);
  reg(9170, locate_by_group);
  reg(9091, find_duplicates);
  reg(9133, show_catalogue);
  reg(9134, show_directory_tree);
  reg(9135, show_file_tree);
  reg(9260, sha256_list_command);
  add_close_hook(forget_checked_files);
}

}  // namespace kv
