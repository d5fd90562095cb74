// The commands of this folder as the command table runs them: search and replace in files
// and text zones (their steps registered by the wiring), the list commands, the group editor
// and the checksums have their own headers.
#pragma once

namespace kv {

// Registers the steps and close hooks; `single_entry`: the running command was started for
// the cursor entry.
void wire_search_commands(bool (*single_entry)());

void search_menu_command(int id);
void replace_menu_command(int id);
void text_zone_menu_command(int id);

void search_command(bool for_cursor);
void replace_command(bool for_cursor);
void text_zone_command(bool for_cursor);
void register_search_steps();

}  // namespace kv
