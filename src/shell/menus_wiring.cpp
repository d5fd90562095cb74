/*
 * Registers one start-up hook whose resource step reads the menus and accelerators and whose
 * window step installs the main menu once the window exists.
 */
#include "shell/menus_wiring.h"

#include "shell/accelerators.h"
#include "shell/menus.h"
#include "shell/startup_hooks.h"

namespace kv {

int load_menu_resources() {
  if (int r = load_menus()) return r;
  return load_accelerators();
}

void wire_menus() {
  add_startup_hook({"menus", nullptr,
                    [] {
                      install_main_menu();
                      return 0;
                    },
                    nullptr, nullptr, load_menu_resources});
}

}  // namespace kv
