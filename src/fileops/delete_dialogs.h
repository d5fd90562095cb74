// The dialogs of delete: DELETE (options of a walk), DELETE2 (one file), DELETE3 (the
// whole selection confirmed) and the modeless DELETE4 (asked before each file).
#pragma once
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "services/modeless_wait.h"

namespace kv {

// Option bits of a delete (the end value of DELETE).
enum : int {
  kDeleteValid = 0x01,
  kDeleteSubdirs = 0x02,       // remove selected directories and those inside them
  kDeleteSubdirFiles = 0x04,   // delete the files inside selected directories
  kDeleteProtected = 0x08,     // read-only, hidden and system files too
  kDeleteRecovery = 0x10,      // keep recovery data in the journal
  kDeleteConfirmEach = 0x20,   // ask before each file
};

struct DeleteDefaults {
  bool confirm_each = false;   // the individual-confirmation option
  bool recovery = false;       // the recovery option
  bool recovery_possible = false;  // the journal can be kept on this drive
};

class DeleteOptionsProc : public ui::DialogProc {
 public:
  explicit DeleteOptionsProc(const DeleteDefaults& d) : d_(d) {}
  void init(ui::DialogHost& h) override;
  void command(ui::DialogHost& h, int id, int notify) override;
 private:
  DeleteDefaults d_;
};

class DeleteSingleProc : public ui::DialogProc {
 public:
  DeleteSingleProc(std::string name, const DeleteDefaults& d) : name_(std::move(name)), d_(d) {}
  void init(ui::DialogHost& h) override;
  void command(ui::DialogHost& h, int id, int notify) override;
 private:
  std::string name_;
  DeleteDefaults d_;
};

// 0 when cancelled, else the option bits.
int ask_delete_options(const DeleteDefaults& d);
// DELETE2: 0 when cancelled, else kDeleteValid with kDeleteProtected ("&Même s'il est
// protégé") and kDeleteRecovery.
int ask_delete_single(const char* name, const DeleteDefaults& d);
// DELETE3: 1 "Ok", 0 otherwise.
int ask_delete_confirm_all();

// DELETE4's two states: the question about `path` with "S&upprimer" and "&Suivant" enabled,
// "S&upprimer" the default button with the focus; or no question, both disabled, the lines
// empty and "Annuler" the default with the focus.
void delete_question_show(ui::DialogHost& h, const std::string& path);
void delete_question_clear(ui::DialogHost& h);

// DELETE4, the question before each file. Its buttons work while the question waits,
// which dispatches pending input itself.
class DeleteConfirm {
 public:
  enum : int { kClosed = 0, kDelete = 1, kNext = 2 };
  DeleteConfirm();
  ~DeleteConfirm();
  // False when the dialog cannot be opened.
  bool open();
  void close();
  bool is_open() const;
  ui::ModelessId id() const { return dialog_.id(); }
  // Shows the path and the question with both buttons enabled, and waits until a button is
  // pressed, the dialog is closed or the cancel flag is set: kDelete, kNext or kClosed.
  // The buttons are disabled and both lines cleared again afterwards.
  int ask(const std::string& path);
  // Without a question: shows the path, lets waiting input through once and clears it;
  // false when the dialog is gone (closed, or the cancel flag set).
  bool pass(const std::string& path);

 private:
  ModelessWait dialog_;
};

}  // namespace kv
