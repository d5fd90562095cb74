#include "shell/options_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/messages.h"

namespace kv {
namespace optdlg {

namespace {
uint16_t flag(bool on) { return on ? 1 : 0; }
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
  o_.confirm_all = flag(host.checked(200));
  o_.confirm_each = flag(host.checked(201));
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
  o_.format_full = flag(host.checked(200));
  o_.check_525 = flag(host.checked(201));
  o_.high_density = flag(host.checked(202));
  o_.erase_first_track = flag(host.checked(203));
  o_.check_35 = flag(host.checked(204));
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

}  // namespace kv
