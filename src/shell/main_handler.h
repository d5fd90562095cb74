// The main window's procedure: input, timers, closing, and the idle turn that runs steps.
#pragma once
#include "platform/ui.h"

namespace kv {

class MainHandler : public ui::MainHandler {
 public:
  bool on_key(int vk, int mods) override;
  void on_char(unsigned char ansi) override;
  void on_command(int id) override;
  bool on_close() override;
  void on_timer(int id) override;
  bool on_idle() override;
  void on_show(const std::string& what) override;
  void on_size(int w, int h) override;
  void on_menu_select(int id) override;
  void on_mouse(ui::MouseKind kind, int x, int y, int buttons, int mods) override;
  void on_scroll(int pane, ui::ScrollAction action, int position) override;
};

using CommandFn = void (*)(int id);
// Puts a handler in place of the command table's (tests and fixtures; nullptr takes it back).
// Commands get their handlers from the table (shell/command_table.h).
void register_command(int id, CommandFn fn);
// The handler put in for a command, or nullptr.
CommandFn registered_command(int id);
// A command of the main window: in the main view through the dispatcher (shell/dispatcher.h),
// while a work window is shown to that window's handlers.
void dispatch_command(int id);
// The same from a quick command box (single_entry set): the command works on the entry
// under the cursor instead of the selection. Main view only.
void dispatch_command(int id, bool single_entry);
// A "show" request of the script facility: other folders add what they can show.
using ShowFn = void (*)(const std::string& what);
void register_show(const char* what, ShowFn fn);

}  // namespace kv
