/*
 * Formats messages and paths for the search and list commands, and feeds finished lists to the
 * view window. Lines are added to the view store first; show_finished_view() then closes the list
 * and schedules the next step.
 */
#include "search/search_text.h"

#include <cstdio>

#include "fileops/driver.h"
#include "fileops/view_store.h"
#include "fileops/view_window.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/listing_text.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "services/messages.h"

namespace kv {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Message n must hold exactly the conversions that fit the arguments, as the compiler cannot check
// it. Longer results are cut at 599 bytes.
std::string text_fmt_s(int n, const std::string& arg) {
  char b[600];
  std::snprintf(b, sizeof b, text_str(n).c_str(), arg.c_str());
  return b;
}
std::string text_fmt_u(int n, unsigned long arg) {
  char b[300];
  std::snprintf(b, sizeof b, text_str(n).c_str(), arg);
  return b;
}
std::string text_fmt_d(int n, int arg) {
  char b[300];
  std::snprintf(b, sizeof b, text_str(n).c_str(), arg);
  return b;
}
std::string text_fmt_su(int n, const std::string& s, unsigned long u) {
  char b[600];
  std::snprintf(b, sizeof b, text_str(n).c_str(), s.c_str(), u);
  return b;
}
#pragma GCC diagnostic pop

std::string entry_plain_name(const DirEntry& e) {
  std::string n = e.name;
  if (e.ext[0]) n += std::string(".") + e.ext;
  return n;
}

std::string source_dir_text() {
  const Pane& s = source_pane();
  return std::string(1, s.drive) + ":" + s.path;
}

std::string join_dir(const std::string& dir, const std::string& name) {
  if (name.empty()) return dir;
  // A root such as "C:\" already ends in a backslash, so none is added; an empty name returns the
  // directory unchanged.
  if (!dir.empty() && dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

std::string walk_dir_text() { return join_dir(source_dir_text(), walk_path()); }

int add_found_file_line(const DirEntry& e, const std::string& full_path) {
  char buf[kEntryLineMax];
  entry_line_text(kColAttributes | kColDateTime, e, buf);
  return add_view_file_line(buf, full_path);
}

void view_text(const std::string& ansi) { add_view_text(ansi); }
void view_empty() { add_view_line("", 0, 0); }

void show_finished_view(bool files) {
  // On failure the window's commands are not enabled and the close step replaces the waiting step.
  if (view_store_finish() != 0) {
    show_error(2071);
    schedule_step(kStepClose);
    if (step_running()) g_step.keep_stepping = true;
    return;
  }
  view_reset_scroll(true);
  view_enable_commands(true);
  if (ui::Backend* b = ui::backend()) {
    // An empty list keeps the file commands disabled even when `files` is set.
    const bool file_cmds = files && view_line_count() > 0;
    for (int id : {9030, 9031, 9050, 9052, 9051}) b->enable_menu_item(id, file_cmds);
  }
  schedule_step(kStepWaitClose);
  if (step_running()) g_step.keep_stepping = true;
}

}  // namespace kv
