// A modeless dialog that a command keeps open while it works, and the one wait for its
// buttons: "show the question, let input through until one of these buttons is pressed,
// the dialog is closed or the command is cancelled". DELETE4 (the question before each file)
// and the view's delete use it; the modeless ATTRIB, RENAME, GETDATE and the disk windows
// are meant to.
//
//   auto proc = std::make_shared<MyProc>();        // derives from ModelessProc
//   ModelessWait w;
//   if (!w.open("DELETE4", proc)) { show_error(2012); ... }
//   w.host()->enable(633, true);
//   int b = w.wait({633, 634});   // 633, 634, ModelessWait::kClosed or kCancelled
//   w.poll();                     // without a question: let waiting input through once
//
// A work frame calls w.pump_this_window_only(true) after open(): then only its own input
// is taken (after each track, cluster ...) and everything else waits.
#pragma once
#include <initializer_list>
#include <memory>

#include "platform/dialog.h"
#include "platform/ui.h"

namespace kv {

// The procedure of a dialog that is waited on. The default command notes every enabled
// button as pressed, and Esc / "Annuler" (2) closes the dialog. A procedure that handles
// commands itself calls ModelessProc::command for the buttons it leaves to the wait, or
// note_pressed / note_closed.
class ModelessProc : public ui::DialogProc {
 public:
  void command(ui::DialogHost& host, int id, int notify) override;

  int pressed() const { return pressed_; }
  bool closed() const { return closed_; }
  // Forgets the last press (the wait does so before it starts).
  void clear_pressed() { pressed_ = 0; }

 protected:
  void note_pressed(int id) { pressed_ = id; }
  void note_closed() { closed_ = true; }

 private:
  friend class ModelessWait;
  int pressed_ = 0;
  bool closed_ = false;
};

class ModelessWait {
 public:
  enum : int { kClosed = 0, kCancelled = -1 };

  ModelessWait() = default;
  ~ModelessWait();
  ModelessWait(const ModelessWait&) = delete;
  ModelessWait& operator=(const ModelessWait&) = delete;

  // Opens the named dialog; false when it cannot be had (no backend, no template, the
  // backend refused). A dialog already open is closed first.
  bool open(const char* name, std::shared_ptr<ModelessProc> proc);
  void close();
  // Open, and neither closed by its procedure nor ended.
  bool is_open() const;
  ui::ModelessId id() const { return id_; }
  // The dialog's controls, or nullptr when it is not open.
  ui::DialogHost* host() const;

  // Lets input through until one of `buttons` is pressed (an empty list: any button) and
  // returns it; kClosed when the dialog was closed, kCancelled when the cancel flag is set
  // (the flag stays set for the command to take). Never starts a step. With nobody at the
  // screen to answer, the dialog is closed as Esc would close it ("UNANSWERED" in the
  // transcript) and the wait returns kClosed.
  int wait(std::initializer_list<int> buttons = {});
  // Lets waiting input through once, without waiting; false when the dialog is gone
  // afterwards.
  bool poll();

  // A work frame (DISKWORK, the purge window) takes only its own input while it works and
  // waits: with this set, wait() and poll() pump this window alone and the input of the
  // main window and the other dialogs waits for later.
  void pump_this_window_only(bool on) { window_only_ = on; }

 private:
  void pump_once(ui::Backend& b);
  bool possible(ui::Backend& b) const;
  bool awaited(int pressed, std::initializer_list<int> buttons) const;
  std::shared_ptr<ModelessProc> proc_;
  const ui::DialogTemplate* tpl_ = nullptr;
  ui::ModelessId id_ = 0;
  bool window_only_ = false;
};

}  // namespace kv
