// The commands of this folder and the work window's own commands, handed to the shell's
// command table.
#pragma once
#include <string>

namespace kv {

using CommandRegistrar = void (*)(int id, void (*fn)(int id));
void register_fileops_commands(CommandRegistrar reg);

// A command while a work window is shown (view menu, the report's "Annuler").
void work_command(int id);
// Mouse input over the work window (client coordinates of the main window).
void work_window_mouse(int kind, int x, int y, int buttons);
// The work window's scroll bars: bar 0 vertical, 1 horizontal.
void work_window_scroll(int bar, int action, int position);

// The script's "show work": the work window as it is drawn, into the transcript.
void show_work_window(const std::string& what);

// Directory information (9021) and new directory (9117).
void dirinfo_command(int id);
void new_directory_command(int id);

}  // namespace kv
