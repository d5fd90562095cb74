// The print command (9099) and printing from a view (9048).
#pragma once

namespace kv {

void wire_print_commands(bool (*single_entry)());
void print_menu_command(int id);
void print_files_command(bool for_cursor);
void print_view_command();

}  // namespace kv
