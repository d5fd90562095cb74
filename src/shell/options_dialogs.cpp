#include "shell/options_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/dialogs.h"
#include "services/messages.h"
#include "shell/config_file.h"

namespace kv {
namespace optdlg {

namespace {
void set_flag(uint16_t& field, bool on, bool& any) {
  uint16_t v = on ? 1 : 0;
  if (field != v) {
    field = v;
    any = true;
  }
}
}  // namespace

void OptionsDialog::command(ui::DialogHost& host, int id, int notify) {
  (void)notify;
  if (id == kIdOk) {
    if (!store(host)) return;
    changed_ = true;
    host.end(1);
  } else if (id == kIdCancel) {
    host.end(0);
  }
}

void ConfirmProc::init(ui::DialogHost& host) {
  host.set_check(200, o_.confirm_all != 0);
  host.set_check(201, o_.confirm_each != 0);
}
bool ConfirmProc::store(ui::DialogHost& host) {
  bool any = false;
  set_flag(o_.confirm_all, host.checked(200), any);
  set_flag(o_.confirm_each, host.checked(201), any);
  return true;
}

void StartPathProc::init(ui::DialogHost& host) {
  for (int i = 0; i < 4; ++i) host.set_check(504 + i, o_.start_dir == i);
}
bool StartPathProc::store(ui::DialogHost& host) {
  for (int i = 0; i < 4; ++i)
    if (host.checked(504 + i)) o_.start_dir = uint16_t(i);
  return true;
}

void MouseKeysProc::init(ui::DialogHost& host) {
  host.set_check(504, o_.mouse_mode == 0);
  host.set_check(505, o_.mouse_mode == 1);
}
bool MouseKeysProc::store(ui::DialogHost& host) {
  o_.mouse_mode = host.checked(505) ? 1 : 0;
  return true;
}

void ViewOptionsProc::init(ui::DialogHost& host) {
  host.set_check(504, o_.bold_selection == 0);
  host.set_check(505, o_.bold_selection != 0);
}
bool ViewOptionsProc::store(ui::DialogHost& host) {
  uint16_t v = host.checked(505) ? 1 : 0;
  display_changed_ = v != o_.bold_selection;
  o_.bold_selection = v;
  return true;
}

void NormTabProc::show_value(ui::DialogHost& host, int value) {
  char buf[kTextMax + 16];
  std::string fmt = text_str(2787);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(buf, sizeof buf, fmt.c_str(), value);
#pragma GCC diagnostic pop
  host.set_text(kIdTabText, buf);
}

void NormTabProc::init(ui::DialogHost& host) {
  host.set_text(kIdTabValue, std::to_string(o_.tab_width));
  show_value(host, o_.tab_width);
}

namespace {
// The typed width, or -1 when it is not a number from 2 to 30.
int tab_value(const std::string& s) {
  if (s.empty() || s.size() > 2) return -1;
  for (char c : s)
    if (c < '0' || c > '9') return -1;
  int v = std::atoi(s.c_str());
  return (v >= 2 && v <= 30) ? v : -1;
}
}  // namespace

void NormTabProc::command(ui::DialogHost& host, int id, int notify) {
  if (id == kIdTabValue && notify == ui::kNotifyChanged) {
    int v = tab_value(host.get_text(kIdTabValue));
    if (v > 0) show_value(host, v);
    return;
  }
  OptionsDialog::command(host, id, notify);
}

bool NormTabProc::store(ui::DialogHost& host) {
  int v = tab_value(host.get_text(kIdTabValue));
  if (v < 0) {
    host.beep();
    host.set_text(kIdTabValue, std::to_string(o_.tab_width));
    show_value(host, o_.tab_width);
    host.focus(kIdTabValue);
    return false;
  }
  o_.tab_width = uint16_t(v);
  return true;
}

void DiskOptionsProc::init(ui::DialogHost& host) {
  host.set_check(200, o_.format_full != 0);
  host.set_check(201, o_.check_525 != 0);
  host.set_check(202, o_.high_density != 0);
  host.set_check(203, o_.erase_first_track != 0);
  host.set_check(204, o_.check_35 != 0);
}
bool DiskOptionsProc::store(ui::DialogHost& host) {
  bool any = false;
  set_flag(o_.format_full, host.checked(200), any);
  set_flag(o_.check_525, host.checked(201), any);
  set_flag(o_.high_density, host.checked(202), any);
  set_flag(o_.erase_first_track, host.checked(203), any);
  set_flag(o_.check_35, host.checked(204), any);
  return true;
}

void SetKeyProc::init(ui::DialogHost& host) {
  host.set_text(kIdPasswordField, "");
  host.focus(kIdPasswordField);
}

void SetKeyProc::command(ui::DialogHost& host, int id, int notify) {
  (void)notify;
  if (id == kIdRemovePassword) {
    remove_pressed_ = true;
    host.set_text(kIdPasswordField, "");
    host.focus(kIdOk);
  } else if (id == kIdOk) {
    std::string t = host.get_text(kIdPasswordField);
    if (t.size() > 20) t.resize(20);
    if (!t.empty()) {
      if (!set_standard_password(o_, t.c_str())) {
        host.beep();
        return;
      }
      action_ = kSet;
    } else if (remove_pressed_) {
      set_standard_password(o_, "");
      action_ = kRemove;
    } else {
      action_ = kKeep;
    }
    host.end(1);
  } else if (id == kIdCancel) {
    action_ = kKeep;
    host.end(0);
  }
}

void CompKeyProc::init(ui::DialogHost& host) {
  host.set_text(kIdPasswordField, "");
  host.focus(kIdPasswordField);
}

void CompKeyProc::command(ui::DialogHost& host, int id, int notify) {
  (void)notify;
  if (id == kIdOk) {
    if (standard_password_matches(o_, host.get_text(kIdPasswordField).c_str())) {
      host.end(1);
    } else {
      show_error(2078);
      host.end(0);
    }
  } else if (id == kIdCancel) {
    host.end(0);
  }
}

void KeyLockOnProc::init(ui::DialogHost& host) {
  host.set_text(kIdPasswordField, "");
  host.focus(kIdPasswordField);
}

void KeyLockOnProc::command(ui::DialogHost& host, int id, int notify) {
  (void)notify;
  if (id == kIdOk) {
    std::string t = host.get_text(kIdPasswordField);
    if (t.empty()) {
      show_error(2010);
      host.focus(kIdPasswordField);
      return;
    }
    if (t.size() > 20) t.resize(20);
    text_ = t;
    host.end(1);
  } else if (id == kIdCancel) {
    host.end(0);
  }
}

void KeyLockOffProc::init(ui::DialogHost& host) {
  host.set_text(kIdPasswordField, "");
  host.focus(kIdPasswordField);
}

void KeyLockOffProc::command(ui::DialogHost& host, int id, int notify) {
  (void)notify;
  // Only "Ok" exists; Esc and closing do nothing while the lock lasts.
  if (id != kIdOk) return;
  std::string t = host.get_text(kIdPasswordField);
  if (unlocks_ && unlocks_(t)) {
    host.end(1);
    return;
  }
  show_error(2111);
  host.set_text(kIdPasswordField, "");
  host.focus(kIdPasswordField);
}

void OkCancelProc::command(ui::DialogHost& host, int id, int notify) {
  (void)notify;
  if (id == kIdOk) host.end(1);
  else if (id == kIdCancel) host.end(0);
}

}  // namespace optdlg

namespace {
bool (*g_mouse_swap)(bool) = nullptr;

void repaint_panes() {
  if (options_hooks().repaint_panes) options_hooks().repaint_panes();
}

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
  optdlg::ConfirmProc p(g_options, g_options_changed);
  run_dialog("CONFIRM", p);
}

void cmd_start_path() {
  optdlg::StartPathProc p(g_options, g_options_changed);
  run_dialog("STARTPATH", p);
}

void cmd_mouse_buttons() {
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
  uint16_t toolbox = g_options.toolbox;
  config_load(false);
  apply_options(toolbox);
}

void config_defaults() {
  if (!ask_standard_password()) return;
  if (!ask("OPTDEFAULT")) return;
  uint16_t toolbox = g_options.toolbox;
  options_defaults(g_options);
  g_options_changed = true;
  apply_options(toolbox);
}

void lock_keyboard() {
  optdlg::KeyLockOnProc on;
  if (run_dialog("KEYLOCKON", on) != 1) return;
  std::string lock = on.text();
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
  optdlg::KeyLockOffProc off(
      [](const std::string& t) { return standard_password_matches(g_options, t.c_str()); });
  run_dialog("KEYLOCKOFF", off);
}

}  // namespace kv
