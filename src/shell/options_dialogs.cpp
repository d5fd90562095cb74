/*
 * Fills the controls of the option dialogs from the record and writes them back on Ok. The plain
 * ones share one command method, which calls the dialog's own store, sets the changed flag and
 * ends with 1; Cancel ends with 0 and leaves the record as it was. The password and lock dialogs
 * handle their buttons themselves, because their Ok may reject the text. Callers test the number
 * given to end and, where needed, read an accessor such as the action or the lock text afterwards.
 */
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
    // Set on every stored Ok, even when no value differs from before.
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
  // Buttons 504 to 507 stand for the values 0 to 3, so a start directory of 2 checks 506.
  for (int i = 0; i < 4; ++i) host.set_check(504 + i, o_.start_dir == i);
}
bool StartPathProc::store(ui::DialogHost& host) {
  // With no button checked the old value stays.
  for (int i = 0; i < 4; ++i)
    if (host.checked(504 + i)) o_.start_dir = uint16_t(i);
  return true;
}

void MouseKeysProc::init(ui::DialogHost& host) {
  host.set_check(504, o_.mouse_mode == 0);
  host.set_check(505, o_.mouse_mode == 1);
}
bool MouseKeysProc::store(ui::DialogHost& host) {
  // Button 505 alone decides; anything else gives 0.
  o_.mouse_mode = host.checked(505) ? 1 : 0;
  return true;
}

void ViewOptionsProc::init(ui::DialogHost& host) {
  host.set_check(504, o_.bold_selection == 0);
  host.set_check(505, o_.bold_selection != 0);
}
bool ViewOptionsProc::store(ui::DialogHost& host) {
  uint16_t v = host.checked(505) ? 1 : 0;
  // Must come before the assignment, after which the two would always be equal. Going from 1 to 0
  // gives true, a second Ok on the same choice false.
  display_changed_ = v != o_.bold_selection;
  o_.bold_selection = v;
  return true;
}

void NormTabProc::show_value(ui::DialogHost& host, int value) {
  char buf[kTextMax + 16];
  std::string fmt = text_str(2787);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The format comes from the text resources and takes the width as its one argument; a longer
  // result is cut to the buffer.
  std::snprintf(buf, sizeof buf, fmt.c_str(), value);
#pragma GCC diagnostic pop
  host.set_text(kIdTabText, buf);
}

namespace {
constexpr int kTabMin = 2, kTabMax = 30;
}  // namespace

void NormTabProc::init(ui::DialogHost& host) {
  // The range goes first because the position is held to it: a stored width of 40 starts the bar
  // at 30.
  host.scroll_set_range(kIdTabValue, kTabMin, kTabMax);
  // A width out of range in the options file starts the bar at its nearer end.
  host.scroll_set_pos(kIdTabValue, o_.tab_width);
  // Reads the position back instead of using the field, so that text and bar agree even when the
  // width was out of range.
  show_value(host, host.scroll_pos(kIdTabValue));
}

void NormTabProc::scroll(ui::DialogHost& host, int id, ui::ScrollAction action, int thumb) {
  if (id != kIdTabValue) return;
  // Arrows by one, page steps to the previous or next multiple of 10.
  int v = ui::scroll_target(action, host.scroll_pos(id), thumb, kTabMin, kTabMax, 10, true);
  host.scroll_set_pos(id, v);
  show_value(host, v);
}

bool NormTabProc::store(ui::DialogHost& host) {
  // The scroll bar holds the value; the text beside it is only a display.
  o_.tab_width = uint16_t(host.scroll_pos(kIdTabValue));
  return true;
}

// The control numbers do not follow the order of the record: 202 is the high density, 203 the
// first track and 204 the 3.5-inch check. Init and store must keep the same pairing.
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
    // Only remembered here; the password goes when Ok follows. Text typed in between wins, because
    // Ok looks at the field first.
    remove_pressed_ = true;
    host.set_text(kIdPasswordField, "");
    host.focus(kIdOk);
  } else if (id == kIdOk) {
    std::string t = host.get_text(kIdPasswordField);
    if (t.size() > 20) t.resize(20);
    if (!t.empty()) {
      // A failed hash leaves the dialog open with the action unchanged, so the caller does not
      // save.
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
      // There is one try per dialog: the command that asked is refused and must be started again.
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
    // Staying open here means that a result of 1 comes with a lock text that is not empty.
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
  // Calling an empty std::function would throw, so a missing check counts as a wrong text.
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
