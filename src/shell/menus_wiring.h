// Puts the menus into the run: read with the other resources at start-up, the menu of the
// user level installed once the main window exists.
#pragma once

namespace kv {

// Registers the start-up hook of the menus and accelerators (call from wire_program, after
// the options hook, so that the level is known when the menu is installed).
void wire_menus();

// Step 6 of start-up: the menus and accelerator tables; 0, or 2076 when one of them cannot
// be had.
int load_menu_resources();

}  // namespace kv
