// Font information (9105) and printer setup (9136).
#pragma once
#include <string>
#include <vector>

#include "platform/printing.h"

namespace kv {

void font_info_command(int id);
void printer_setup_command(int id);

// The list line of a display font and the eight lines that describe it (ANSI).
std::string font_name_line(const ui::PrintFont& f);
std::vector<std::string> font_info_lines(const ui::PrintFont& f);

}  // namespace kv
