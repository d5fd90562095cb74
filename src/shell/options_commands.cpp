// The option commands: each runs its dialog and applies what it changed.
#include <algorithm>
#include <string>

#include "services/dialogs.h"
#include "services/messages.h"
#include "shell/config_file.h"
#include "shell/options_dialogs.h"

namespace kv {

namespace {
bool (*g_mouse_swap)(bool) = nullptr;

void repaint_panes() {
  if (options_hooks().repaint_panes) options_hooks().repaint_panes();
}

// True only when the dialog ends with 1 (Ok); any other result of run_dialog counts as a refusal.
int ask(const char* name) {
  optdlg::OkCancelProc p;
  return run_dialog(name, p) == 1;
}
}  // namespace

void set_mouse_swap(bool (*swap)(bool on)) { g_mouse_swap = swap; }

int ask_standard_password() {
  if (!standard_password_set(g_options)) return 1;
  optdlg::CompKeyProc p(g_options);
  return run_dialog("COMPKEY", p) == 1 ? 1 : 0;
}

void cmd_confirm_options() {
  // The dialog writes to the record and sets the changed flag itself on Ok, so the result needs no
  // test here.
  optdlg::ConfirmProc p(g_options, g_options_changed);
  run_dialog("CONFIRM", p);
}

void cmd_start_path() {
  optdlg::StartPathProc p(g_options, g_options_changed);
  run_dialog("STARTPATH", p);
}

void cmd_mouse_buttons() {
  // The state is learned by setting it: a true result means the buttons were swapped until this
  // very call, which has just unswapped them.
  if (g_mouse_swap && g_mouse_swap(false)) {
    // The buttons were swapped: give them back their state, then warn.
    g_mouse_swap(true);
    if (!ask("LEFTHAND")) return;
  }
  optdlg::MouseKeysProc p(g_options, g_options_changed);
  run_dialog("MOUSEKEYS", p);
}

void cmd_view_options() {
  optdlg::ViewOptionsProc p(g_options, g_options_changed);
  // The panes are redrawn only after an Ok that really switched the display.
  if (run_dialog("VIEWOPTIONS", p) == 1 && p.display_changed()) repaint_panes();
}

void cmd_tab_width() {
  optdlg::NormTabProc p(g_options, g_options_changed);
  run_dialog("NORMTAB", p);
}

void cmd_disk_options() {
  optdlg::DiskOptionsProc p(g_options, g_options_changed);
  run_dialog("DISKOPTIONS", p);
}

void cmd_set_password() {
  if (!ask_standard_password()) return;
  optdlg::SetKeyProc p(g_options);
  // Ok with an untouched empty field also ends with 1, so the action is tested as well. Only a new
  // or removed password is saved, and that at once.
  if (run_dialog("SETKEY", p) == 1 && p.action() != optdlg::SetKeyProc::kKeep) {
    g_options_changed = true;
    config_save();
  }
}

namespace {
void apply_options(uint16_t toolbox_before) {
  if (options_hooks().apply) options_hooks().apply(toolbox_before != g_options.toolbox);
}
}  // namespace

void cmd_reload_options() {
  if (!ask("OPTRELOAD")) return;
  // Kept from before the load, so that the hook can be told whether the toolbox setting differs
  // afterwards.
  uint16_t toolbox = g_options.toolbox;
  config_load(false);
  apply_options(toolbox);
}

void config_defaults() {
  // The reset also empties the standard password, so the current one has to be given first.
  if (!ask_standard_password()) return;
  if (!ask("OPTDEFAULT")) return;
  uint16_t toolbox = g_options.toolbox;
  options_defaults(g_options);
  g_options_changed = true;
  // With the toolbox off before, the default of 1 differs from the kept 0 and the hook receives
  // true.
  apply_options(toolbox);
}

void lock_keyboard() {
  optdlg::KeyLockOnProc on;
  if (run_dialog("KEYLOCKON", on) != 1) return;
  std::string lock = on.text();
  // The check refers to the local string, which must live until the dialog has ended.
  optdlg::KeyLockOffProc off([&lock](const std::string& t) { return t == lock; });
  // The dialog can only end through the right text; a failure to show it leaves no lock.
  run_dialog("KEYLOCKOFF", off);
  std::fill(lock.begin(), lock.end(), '\0');
}

void lock_with_standard_password() {
  if (!standard_password_set(g_options)) {
    show_error(2112);
    return;
  }
  if (!ask("FASTLOCK")) return;
  // Compares through the stored hash, so the password itself is not needed in plain form here.
  optdlg::KeyLockOffProc off(
      [](const std::string& t) { return standard_password_matches(g_options, t.c_str()); });
  run_dialog("KEYLOCKOFF", off);
}

}  // namespace kv
