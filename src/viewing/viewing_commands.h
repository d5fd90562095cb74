// The commands of this folder as the command table runs them: the file view (9102), the
// analysis (9104) and the view's "Fichier suivant" (9046).
#pragma once

namespace kv {

// Registers the steps, the close hook and the view's next-file command; `single_entry`:
// the running command was started for the cursor entry; `tab_default`: the standard tab
// width of the options.
void wire_viewing_commands(bool (*single_entry)(), int (*tab_default)());

void view_menu_command(int id);
void analyse_menu_command(int id);

void view_file_command(bool for_cursor);
void analyse_command(bool for_cursor);

}  // namespace kv
