// The option dialogs and the commands that run them: confirmations, start directory, mouse
// buttons, selection display, tab width, floppy options, the standard password, reloading
// and resetting the options, and the keyboard lock.
#pragma once
#include <functional>
#include <string>

#include "platform/dialog.h"
#include "shell/options.h"

namespace kv {

// Control numbers the procedures use beside those of the option record's table.
enum : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdPasswordField = 300,
  kIdRemovePassword = 210,
  kIdTabValue = 606,
  kIdTabText = 607,
};

namespace optdlg {

// The base of the option dialogs: "Ok" stores through store() and sets the changed flag,
// "Annuler" keeps everything.
class OptionsDialog : public ui::DialogProc {
 public:
  OptionsDialog(Options& o, bool& changed) : o_(o), changed_(changed) {}
  void command(ui::DialogHost& host, int id, int notify) override;

 protected:
  // Reads the controls into the record; false keeps the dialog open.
  virtual bool store(ui::DialogHost& host) = 0;
  Options& o_;
  bool& changed_;
};

class ConfirmProc : public OptionsDialog {  // CONFIRM
 public:
  using OptionsDialog::OptionsDialog;
  void init(ui::DialogHost& host) override;
 protected:
  bool store(ui::DialogHost& host) override;
};

class StartPathProc : public OptionsDialog {  // STARTPATH
 public:
  using OptionsDialog::OptionsDialog;
  void init(ui::DialogHost& host) override;
 protected:
  bool store(ui::DialogHost& host) override;
};

class MouseKeysProc : public OptionsDialog {  // MOUSEKEYS
 public:
  using OptionsDialog::OptionsDialog;
  void init(ui::DialogHost& host) override;
 protected:
  bool store(ui::DialogHost& host) override;
};

class ViewOptionsProc : public OptionsDialog {  // VIEWOPTIONS
 public:
  using OptionsDialog::OptionsDialog;
  void init(ui::DialogHost& host) override;
  bool display_changed() const { return display_changed_; }
 protected:
  bool store(ui::DialogHost& host) override;
 private:
  bool display_changed_ = false;
};

class NormTabProc : public OptionsDialog {  // NORMTAB
 public:
  using OptionsDialog::OptionsDialog;
  void init(ui::DialogHost& host) override;
  void scroll(ui::DialogHost& host, int id, ui::ScrollAction action, int thumb) override;
 protected:
  bool store(ui::DialogHost& host) override;
 private:
  void show_value(ui::DialogHost& host, int value);
};

class DiskOptionsProc : public OptionsDialog {  // DISKOPTIONS
 public:
  using OptionsDialog::OptionsDialog;
  void init(ui::DialogHost& host) override;
 protected:
  bool store(ui::DialogHost& host) override;
};

// SETKEY: the field starts empty; "Ok" with an empty field keeps the password, "&Supprimer"
// then "Ok" removes it, any other text becomes the new password.
class SetKeyProc : public ui::DialogProc {
 public:
  enum Action { kKeep, kRemove, kSet };
  explicit SetKeyProc(Options& o) : o_(o) {}
  void init(ui::DialogHost& host) override;
  void command(ui::DialogHost& host, int id, int notify) override;
  Action action() const { return action_; }
 private:
  Options& o_;
  bool remove_pressed_ = false;
  Action action_ = kKeep;
};

// COMPKEY: the typed text must be the standard password; a wrong one shows 2078 and ends
// the dialog as refused (0).
class CompKeyProc : public ui::DialogProc {
 public:
  explicit CompKeyProc(const Options& o) : o_(o) {}
  void init(ui::DialogHost& host) override;
  void command(ui::DialogHost& host, int id, int notify) override;
 private:
  const Options& o_;
};

// KEYLOCKON: the lock's password; an empty entry shows 2010 and keeps the dialog.
class KeyLockOnProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& host) override;
  void command(ui::DialogHost& host, int id, int notify) override;
  const std::string& text() const { return text_; }
 private:
  std::string text_;
};

// KEYLOCKOFF: stays until the text that unlocks is typed; each wrong text shows 2111.
class KeyLockOffProc : public ui::DialogProc {
 public:
  explicit KeyLockOffProc(std::function<bool(const std::string&)> unlocks)
      : unlocks_(std::move(unlocks)) {}
  void init(ui::DialogHost& host) override;
  void command(ui::DialogHost& host, int id, int notify) override;
 private:
  std::function<bool(const std::string&)> unlocks_;
};

// A plain question with "Ok" / "Annuler" (OPTRELOAD, OPTDEFAULT, FASTLOCK, LEFTHAND).
class OkCancelProc : public ui::DialogProc {
 public:
  void command(ui::DialogHost& host, int id, int notify) override;
};

}  // namespace optdlg

// The platform's mouse-button swap: sets the swap state, returns the state it had.
void set_mouse_swap(bool (*swap)(bool on));

// 1 when accepted or no password is set.
int ask_standard_password();

// The commands.
void cmd_confirm_options();        // CONFIRM
void cmd_start_path();             // STARTPATH
void cmd_mouse_buttons();          // 9119: LEFTHAND, MOUSEKEYS
void cmd_view_options();           // VIEWOPTIONS
void cmd_tab_width();              // NORMTAB
void cmd_disk_options();           // DISKOPTIONS
void cmd_set_password();           // 9131: SETKEY
void cmd_reload_options();         // 9115: OPTRELOAD
void config_defaults();            // 9146: OPTDEFAULT
void lock_keyboard();              // 9167: KEYLOCKON, KEYLOCKOFF
void lock_with_standard_password();  // 9094: FASTLOCK, KEYLOCKOFF

}  // namespace kv
