// The character tables: every code as a raw byte in overview rows, then one line per code
// with its decimal, hexadecimal, octal and binary forms, shown in the view window.
#include <cstdio>

#include "fileops/driver.h"
#include "fileops/step_codes.h"
#include "fileops/view_store.h"
#include "fileops/view_window.h"
#include "fileops/work_window.h"
#include "platform/ui.h"
#include "programs/programs_commands.h"
#include "services/messages.h"

namespace kv {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::vector<std::string> character_table_lines(bool from_32) {
  std::vector<std::string> out;
  const int row = from_32 ? 32 : 64;
  const std::string head = text_str(2785), code = text_str(2786);
  char b[200];
  for (int k = from_32 ? 1 : 0; k < (from_32 ? 8 : 4); ++k) {
    std::snprintf(b, sizeof b, head.c_str(), row * k);
    std::string l = b;
    for (int c = row * k; c < row * (k + 1); ++c) l += char(c);
    out.push_back(l);
  }
  out.emplace_back();
  for (int c = from_32 ? 32 : 0; c < 256; ++c) {
    char bin[9];
    for (int i = 0; i < 8; ++i) bin[i] = (c >> (7 - i)) & 1 ? '1' : '0';
    bin[8] = 0;
    std::snprintf(b, sizeof b, code.c_str(), unsigned(c), unsigned(c), unsigned(c), bin);
    out.push_back(std::string(" ") + char(c) + b);
  }
  return out;
}
#pragma GCC diagnostic pop

void character_table_command(int id) {
  const bool from_32 = id == 9024;
  if (int rc = view_store_open()) {
    show_error(rc);
    return;
  }
  for (const std::string& l : character_table_lines(from_32)) add_view_line(l.data(), int(l.size()), 0);
  if (view_store_finish() != 0) {
    show_error(2071);
    view_store_free();
    return;
  }
  take_cancel();
  if (open_report_window(3711) != 0) {
    view_store_free();
    return;
  }
  view_reset_scroll(true);
  view_enable_commands(true);
  // Quit and the fonts; saving and printing only for the table without the control codes.
  for (int item : {9030, 9031, 9050, 9052, 9051, 9046, 9049, 9048})
    view_enable_item(item, from_32 && (item == 9049 || item == 9048));
  schedule_step(kStepWaitClose);
}

}  // namespace kv
