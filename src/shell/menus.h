// The menus of the main window: the main menu of each user level and the menus of the work
// windows, read from resources/menus/*.menu, with the check marks that follow the options
// and the ten items of the user's program menu.
#pragma once
#include <set>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/menu.h"

namespace kv {

// The user levels (the option record keeps the current one).
enum : int { kLevelBeginner = 0, kLevelIntermediate = 1, kLevelExpert = 2 };

// The commands of the program menu: entry k is command 9149 + k.
constexpr int kProgramMenuFirst = 9149;
constexpr int kProgramMenuEntries = 10;

// One menu as read from a .menu file.
struct MenuResource {
  ui::MenuBar bar;
  std::map<int, int> min_level;   // command -> lowest user level showing it (main menu)
  std::set<int> checkable;        // commands whose check mark follows a program state
  std::set<int> grayed;           // items the file marks grey
};

// Reads the text of a .menu file; false with `why` (line number and reason) when it cannot
// be read.
bool parse_menu_file(std::string_view utf8, std::vector<MenuResource>& out, std::string& why);

// Items of commands not built yet (shell/command_table.h) are grey in every menu.
// The menu of `level` made from the expert menu: items above the level dropped, then the
// separators left at either end of a pop-up or next to another, then the empty pop-ups.
ui::MenuBar derive_level_menu(const MenuResource& expert, int level, const std::string& name);

// Reads every menu of the resources; 0, or 2076 when one is missing or cannot be read.
// The other calls load the menus on first use.
int load_menus();

// The main menu of a user level ("MainMenu1" to "MainMenu3"), its check marks and program
// items brought up to date.
const ui::MenuBar& main_menu(int level);
// A work window's menu by name ("Cw01Menu" ...), or nullptr.
const ui::MenuBar* work_menu(const char* name);
// The menu a work window of this kind (the string number of its title) shows; nullptr for a
// kind without a menu. 0 is the main view: the main menu's name of the current level.
const char* menu_name_for_work_kind(int work_kind, bool editor_editing);

// The lowest user level whose menu holds the command; -1 when the expert menu has no such
// item.
int main_menu_level_of(int command);
// Command items of a bar (pop-ups and separators not counted).
int menu_command_count(const ui::MenuBar& bar);
// The item of a command in a bar, or nullptr.
const ui::MenuItem* find_menu_item(const ui::MenuBar& bar, int command);

// The state behind a check mark of the main menu: true when the option of that command is
// on. Without one registered the marks follow the option record's toggles. The marks of
// the user levels follow the current level.
using MenuCheckFn = bool (*)(int command);
void set_menu_check(MenuCheckFn fn);
bool menu_item_checked(int command);

// Sets the text of program-menu entry `index` (0 to 9) in the three main menus (ANSI); an
// empty text greys the item. The menu shown is brought up to date.
void set_program_menu_item(int index, const std::string& ansi_text);
const std::string& program_menu_item(int index);

// Menu installation on the main window (through the backend).
void install_main_menu();                          // main view: the menu of the level
void install_work_menu(int work_kind, bool editor_editing);  // a work window's menu
bool work_menu_editing();                          // the text editor's last editing state
// The bar shown, or nullptr.
const ui::MenuBar* installed_menu();
// Sets the check marks of the bar shown again (after an option or the level changed).
void refresh_menu_checks();

}  // namespace kv
