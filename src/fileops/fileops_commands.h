// The commands of this folder and the work window's own commands; the shell's command table
// names them.
#pragma once
#include <string>

namespace kv {

// The steps every command of the operation driver shares and the view family's mouse
// (call once at start-up).
void fileops_commands_init();

// A command while a work window is shown (view menu, the report's "Annuler").
void work_command(int id);
// The work window's scroll bars: bar 0 vertical, 1 horizontal.
void work_window_scroll(int bar, int action, int position);

// The script's "show work": the work window as it is drawn, into the transcript.
void show_work_window(const std::string& what);

// Directory information (9021) and new directory (9117).
void dirinfo_command(int id);
void new_directory_command(int id);

// Attributes (9079), rename (9086) and date (9083) of the selection or the cursor entry.
void attributes_command(int id);
void rename_command(int id);
void date_command(int id);

// Compare (9081) and verify (9080) of the selection or the cursor file.
void compare_command(int id);
void verify_command(int id);
// Reads the file to its end from the medium: 0, or 2017, 2018, 2020, 3670 (cancelled; only
// when not quiet, which polls for cancel after each piece).
int read_test(const char* path, bool quiet);

}  // namespace kv
