// Small pieces shared by copy, move and delete: paths of walk records, message texts with
// a name, and the pane updates made entry by entry while a command runs.
#pragma once
#include <cstdint>
#include <string>

#include "fileops/copy_commands.h"
#include "panes/dir_entry.h"

namespace kv {

// "C:\DIR" + "SUB\X" + "NAME.EXT" with one backslash between non-empty parts.
std::string path_with(const std::string& dir, const std::string& part);
std::string path_with(const std::string& dir, const std::string& part, const std::string& name);
// Drive letter, colon and path of a pane ("C:\WORK", "C:\").
std::string pane_dir_text(const struct Pane& p);
// Message n with its "%s" filled.
std::string text_with(int n, const std::string& arg);
// "..." + the text of a result (3670 shows as "Annulé").
std::string result_suffix(int result);

// The entry of `e` in pane `p` without sorting or repainting it (the panes are hidden while
// a report window is open and read again when it closes): appended when absent, otherwise
// overwritten keeping its selected bit.
void pane_note_quietly(struct Pane& p, const DirEntry& e);
// A copy of `e` under another name ("NAME.EXT").
DirEntry entry_named(const DirEntry& e, const std::string& plain);

// The walk form of copy (false) and move (true): checks, report window, option dialog.
void start_copy_or_move(bool move);

const FileCommandSettings& file_command_settings();
bool setting(bool (*fn)());

}  // namespace kv
