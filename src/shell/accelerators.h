// The accelerator tables: the keys that become commands in the main view and in each kind of
// work window, read from resources/menus/accelerators.acc.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Accelerator {
  int vk;       // Windows virtual-key code
  int mods;     // ui::kModShift | kModCtrl | kModAlt, exactly as held
  int command;
};
using AcceleratorTables = std::map<std::string, std::vector<Accelerator>>;

// Reads the text of an accelerator file; false with `why` (line number and reason).
bool parse_accelerator_file(std::string_view utf8, AcceleratorTables& out, std::string& why);

// Reads the tables of the resources; 0, or 2076 when one is missing or cannot be read. The
// other calls load them on first use.
int load_accelerators();

// The table of that name, or nullptr.
const std::vector<Accelerator>* accelerator_table(const char* name);

// The command a key sends through the table, or 0. Only the Shift, Ctrl and Alt bits of
// `mods` count, and they must match exactly.
int accelerator_command(const char* table, int vk, int mods);

// The table in force: "MainAcce" in the main view (work kind 0), else the table of the work
// window's kind (the string number of its title); nullptr for a kind without accelerators.
const char* accelerator_table_for(int work_kind, bool editor_editing);

}  // namespace kv
