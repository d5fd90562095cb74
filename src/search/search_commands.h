// The commands of this folder, handed to the shell's command table: search and replace in
// files, text zones, the locate, duplicate, catalogue and tree lists, the group editor and
// the checksums.
#pragma once

namespace kv {

using CommandRegistrar = void (*)(int id, void (*fn)(int id));
// `single_entry`: the running command was started for the cursor entry.
void register_search_commands(CommandRegistrar reg, bool (*single_entry)());

void search_command(bool for_cursor);
void replace_command(bool for_cursor);
void text_zone_command(bool for_cursor);
void register_search_steps();

}  // namespace kv
