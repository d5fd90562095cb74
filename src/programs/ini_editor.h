// The INI editors: the guided editors of WIN.INI (9183) and SYSTEM.INI (9176) with their
// built-in help, and the free editor of any INI file (9112). Every write goes through the
// profile functions, which replace the file as a whole.
#pragma once
#include <string>
#include <vector>

namespace kv {

// Section names of an INI file in file order, as a scan of its lines finds them: lines of
// at most 152 characters (a longer line is cut, its rest skipped), carriage returns
// dropped, blanks and tabs skipped before a "[" whose name runs to the next "]" ("[]" and a
// line without "]" give nothing). 0; 2117 when the names do not fit in 5120 bytes (each
// with its NUL, and a final NUL); 2017 / 2018 when the file cannot be opened / read. A
// missing file has no sections.
int scan_ini_sections(const char* path, std::vector<std::string>* names);

// One guided set: the message numbers of its tables.
struct GuidedSet {
  int counts;        // the line-count string, one digit 1-9 per entry
  int entries;       // the number of digits it must hold
  int first_section; // section of entry 0; "@@" after the last
  int first_key;
  int first_help;
  int file_name;     // "win.ini" / "system.ini"
  int caption;       // of EDITINI2
  int edit_caption;  // of EDITINI3
  bool broadcast;    // a change is announced to the other programs (WIN.INI)
};
extern const GuidedSet kWinIniSet;
extern const GuidedSet kSystemIniSet;

// The first help line of every entry; false when the count string is not exactly
// `entries` digits 1-9 (the command then does nothing).
bool guided_start_table(const GuidedSet& set, std::vector<int>* starts);
// The help text of entry i: its lines joined, each "~" a line break ("\n"), the final "@@"
// dropped.
std::string guided_help_text(const GuidedSet& set, const std::vector<int>& starts, int i);

// The list line of entry i: "[section] key".
std::string guided_list_line(const GuidedSet& set, int i);

// The value field of the edit dialogs takes 149 characters; a longer value already in the
// file is shown whole (the field takes its length), never cut.
constexpr int kIniValueField = 149;

void edit_win_ini(int id);
void edit_system_ini(int id);
void edit_any_ini(int id);

}  // namespace kv
