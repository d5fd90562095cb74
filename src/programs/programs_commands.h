// The informative commands: system information (9175), the DOS environment (9078), the
// character tables (9023, 9024), the help (9107-9111) and the about box (9001).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/system_facts.h"

namespace kv {

// `intern`: the about box shows the internal number.
void wire_program_commands(bool (*intern)());

void system_info_command(int id);
void dos_environment_command(int id);
void character_table_command(int id);
void help_command(int id);
void about_command(int id);

// The eight fields of the system dialog (607-614), ANSI.
std::array<std::string, 8> system_info_fields(const SystemFacts& f);

// The names the environment list shows and, for each, its value; strings of 199
// characters or more are left out.
struct EnvEntry {
  std::string name, value;
};
std::vector<EnvEntry> environment_entries(const std::vector<std::string>& env);

// The lines of a character table: all 256 codes (9023) or the codes from 32 (9024).
std::vector<std::string> character_table_lines(bool from_32);

}  // namespace kv
