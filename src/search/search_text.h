// Texts of the search and list commands: message formats filled in, the paths they show and
// the found-file line of the locate and duplicate lists.
#pragma once
#include <cstdint>
#include <string>

#include "panes/dir_entry.h"

namespace kv {

// Message n with one argument (ANSI).
std::string text_fmt_s(int n, const std::string& arg);
std::string text_fmt_u(int n, unsigned long arg);
std::string text_fmt_d(int n, int arg);
std::string text_fmt_su(int n, const std::string& s, unsigned long u);

// "NAME.EXT" or "NAME".
std::string entry_plain_name(const DirEntry& e);
// The Source pane's drive and path: "C:\WORK".
std::string source_dir_text();
// The directory of the current walk record: the Source pane's drive and path, then "\" and
// the walk path when it is not empty (without a doubled backslash at the root).
std::string walk_dir_text();
// A name under a directory ("C:\" + "A.TXT", "C:\WORK" + "A.TXT").
std::string join_dir(const std::string& dir, const std::string& name);
// The found-file line: the entry's listing text with attribute and date/time columns, three
// blanks, the full path.
int add_found_file_line(const DirEntry& e, const std::string& full_path);

// View-store lines; false when the store lost a line (it counts as a failed list).
void view_text(const std::string& ansi);
void view_empty();

// Shows a finished list in the report window: the view's scroll ranges and commands; the
// file commands too when `files` is set. Schedules the waiting step. A store that could not
// be finished shows 2071 and closes the window.
void show_finished_view(bool files);

}  // namespace kv
