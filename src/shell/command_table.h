// The table of commands: every command number the menus, accelerators, toolbox, pane buttons
// and work windows send has one row here, and everything else looks it up by number.
//
// Adding a command: write its handler in the folder that serves it (void handler(int id),
// declared in that folder's header), then add ONE row to kCommands in command_table.cpp:
// number, name, main view or work window, whether the Target pane takes the Source listing
// afterwards, the toolbox slot
// and face text (or -1 and nullptr), the help line (a message number, 0 for none), and the
// handler. A row whose handler is nullptr is a command not built yet: its menu items and
// toolbox button are grey and it does nothing. Nothing else needs to change: the menu item
// and the accelerator come from resources/menus/, the dispatcher finds the handler here.
// Step codes are declared in fileops/step_codes.h.
#pragma once
#include <span>
#include <string>

#include "shell/main_handler.h"

namespace kv {

// Where a command is sent: the main view (menus of the levels, the main accelerators, the
// toolbox, the panes' buttons) or a work window (its menu and accelerators).
enum CommandScope : unsigned char { kMain, kWork };

struct CommandRow {
  int id;              // 9001 to 9208
  const char* name;    // a short English name, unique, for tests and transcripts
  CommandScope scope;
  bool sync_target;    // afterwards the Target pane takes the Source listing when both
                       // panes show one directory (the panes are re-read in any case)
  int slot;            // toolbox slot 0 to 53, -1 when it has no button
  const char* face;    // UTF-8 text drawn on the button when its picture is missing
  int help;            // message number of the help line, 0 for none
  CommandFn run;       // the handler; nullptr: not built yet
};

// The rows in force (the program's own, unless a test put its own table in).
std::span<const CommandRow> command_rows();
// The program's own rows.
std::span<const CommandRow> program_command_rows();
// The row of a number, or nullptr.
const CommandRow* command_row(int id);
// The row of a name, or nullptr.
const CommandRow* command_row_named(const char* name);
// The number of a command by name (scripts: "menu copy"), 0 for none.
int command_number_named(const std::string& name);

// Puts another table in force (tests and fixtures); an empty span puts the program's back.
void use_command_table(std::span<const CommandRow> rows);

// The handler that runs a command: a handler put in with register_command (tests), else the
// row's; nullptr when the command is not built.
CommandFn command_handler(int id);
// A command is built when it has a handler. Menu items and toolbox buttons of the others
// are grey.
bool command_built(int id);

// The numbers of the work windows' own commands (rows of scope kWork).
bool work_window_command_number(int id);

}  // namespace kv
