// The program menu: USERMENU.KV2 (ten entries of a call line with up to seven parameters),
// its call-line syntax, and the menu items it names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "programs/launch.h"

namespace kv {

constexpr int kProgramEntries = 10;
constexpr int kProgramParams = 7;

#pragma pack(push, 1)
struct ProgramEntry {
  char name[21];                       // menu name, 20 characters
  char call[101];                      // call line, 100 characters
  char title[kProgramParams][21];      // parameter titles
  char ident[kProgramParams][21];      // text put before a parameter's value
  char value[kProgramParams][31];      // default values
};
struct ProgramMenuFile {
  char magic[40];
  uint16_t zero;
  ProgramEntry entry[kProgramEntries];
};
#pragma pack(pop)
static_assert(sizeof(ProgramEntry) == 633, "program entry layout");
static_assert(sizeof(ProgramMenuFile) == 6372, "USERMENU.KV2 layout");

constexpr const char* kProgramMenuFileName = "USERMENU.KV2";
extern const char kProgramMenuMagic[40];

// The table of the run (all zero when its file failed to load).
extern ProgramMenuFile g_program_menu;

// Reads a USERMENU.KV2; every text is NUL-terminated at its field's end whatever the file
// holds. A missing file gives empty entries and 0. 2018 (fewer than 42 bytes), 2092 (magic
// or the word after it wrong), -1 (fewer entry bytes than 6330: a beep); the table is then
// all zero.
int program_menu_read_file(const char* path, ProgramMenuFile* m);
// Writes it through a complete new file put in the old one's place, every byte after a
// text's terminator cleared. 0, 2022, 2023, 2020, 2021.
int program_menu_write_file(const char* path, ProgramMenuFile* m);
// The run's table from / to the installation directory; messages shown. 0 or 1.
int load_program_menu();
int save_program_menu();

// The ten menu items: "&i : name\t^i", grey when the name is empty. The shell registers how
// an item is set (programs come before the shell).
using ProgramItemFn = void (*)(int index, const std::string& ansi_text);
void set_program_item_setter(ProgramItemFn fn);
void update_program_menu_items();

// The command line of an entry: the call line cut at its blanks into words, in which %1..%7
// become the parameter's identification and value (nothing when the value is empty), %s /
// %S the selected file (a DOS path handed over as its host file), %% one per cent sign.
// `length` is the length of the line as text (words joined by blanks).
std::vector<CallWord> build_call_words(const ProgramEntry& e, const std::string values[kProgramParams],
                                       const std::string& selected, size_t* length);
// The checks of the menu editor on one entry (number = its index): 0, or the message
// number; `c` gets the character the message names (the parameter digit).
int check_program_entry(const ProgramEntry& e, char* c);
// Where %s or %S stands in a call line.
bool call_uses_file(const char* call);
bool call_uses_param(const char* call, int param);  // param 1-7

// Commands.
void run_program_entry(int id);      // 9149-9158
void exec_command_line(int id);      // 9161
void launch_selected_file(int id);   // 9166
void launch_accessory(int id);       // 9159, 9160, 9162-9165
void edit_program_menu(int id);      // 9182
void edit_associations(int id);      // 9190

}  // namespace kv
