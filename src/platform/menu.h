// Menus as data: the logic builds them (from resources/menus/), the backend shows them and
// reports the chosen command through MainHandler::on_command.
#pragma once
#include <string>
#include <vector>

namespace kv::ui {

struct MenuItem {
  int id = 0;                 // command number; 0 for a pop-up or a separator
  std::string text;           // ANSI, '&' marks the mnemonic, "\t" separates the key text
  bool separator = false;
  bool checked = false;
  bool grayed = false;
  std::vector<MenuItem> items;  // a pop-up's items
};

struct MenuBar {
  std::string name;           // "MainMenu1", "Cw01Menu", ...
  std::vector<MenuItem> items;  // the pop-ups of the bar
};

}  // namespace kv::ui
