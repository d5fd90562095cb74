/*
 * Shows the dialogs of a delete and turns the state of their controls into one int of option bits.
 * The two option dialogs take their starting checks from DeleteDefaults; on id 1 they pack the
 * checks into the end value, which the ask functions hand to the caller. DeleteConfirm instead
 * keeps one modeless dialog open across files: open() comes first, then ask() or pass() for a
 * file. Both look up the host again after dispatching input, because the dialog can close
 * meanwhile.
 */
#include "fileops/delete_dialogs.h"

#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {

namespace {

enum : int {
  kBoxSubdirs = 331,
  kBoxSubdirFiles = 332,
  kBoxProtected = 333,
  kBoxRecovery = 334,
  kBoxConfirmEach = 335,
  kSingleText = 341,
  kSingleOnlyAllowed = 342,
  kSingleEvenProtected = 343,
  kSingleRecovery = 344,
  kAskPath = 631,
  kAskQuestion = 632,
  kAskDelete = 633,
  kAskNext = 634,
};

}  // namespace

void DeleteOptionsProc::init(ui::DialogHost& h) {
  h.set_check(kBoxSubdirs, true);
  h.set_check(kBoxSubdirFiles, true);
  h.set_check(kBoxProtected, false);
  // The box starts checked only if the option is on and the drive allows it, so a saved option
  // never shows as active on a drive without recovery.
  h.set_check(kBoxRecovery, d_.recovery_possible && d_.recovery);
  h.enable(kBoxRecovery, d_.recovery_possible);
  h.set_check(kBoxConfirmEach, d_.confirm_each);
}

void DeleteOptionsProc::command(ui::DialogHost& h, int id, int) {
  if (id == 2) {
    h.end(0);
  } else if (id == 1) {
    // kDeleteValid goes into every confirmed result, so a dialog confirmed with no box checked
    // ends with 1 and not with the 0 of a cancel. With just the two subdirectory boxes checked, r
    // is 0x01 | 0x02 | 0x04 = 0x07.
    int r = kDeleteValid;
    if (h.checked(kBoxSubdirs)) r |= kDeleteSubdirs;
    if (h.checked(kBoxSubdirFiles)) r |= kDeleteSubdirFiles;
    if (h.checked(kBoxProtected)) r |= kDeleteProtected;
    if (d_.recovery_possible && h.enabled(kBoxRecovery) && h.checked(kBoxRecovery))
      r |= kDeleteRecovery;
    if (h.checked(kBoxConfirmEach)) r |= kDeleteConfirmEach;
    h.end(r);
  }
}

void DeleteSingleProc::init(ui::DialogHost& h) {
  h.set_text(kSingleText, text_str(2142) + name_);
  h.set_check(kSingleOnlyAllowed, true);
  h.set_check(kSingleEvenProtected, false);
  h.set_check(kSingleRecovery, d_.recovery_possible && d_.recovery);
  h.enable(kSingleRecovery, d_.recovery_possible);
  h.focus(1);
}

void DeleteSingleProc::command(ui::DialogHost& h, int id, int) {
  if (id == 2) {
    h.end(0);
  } else if (id == 1) {
    int r = kDeleteValid;
    // Only this control decides the bit; kSingleOnlyAllowed is not read.
    if (h.checked(kSingleEvenProtected)) r |= kDeleteProtected;
    if (d_.recovery_possible && h.enabled(kSingleRecovery) && h.checked(kSingleRecovery))
      r |= kDeleteRecovery;
    h.end(r);
  }
}

int ask_delete_options(const DeleteDefaults& d) {
  DeleteOptionsProc p(d);
  int r = run_dialog("DELETE", p);
  // A negative result of run_dialog is folded into 0, so callers test one value for "do not
  // delete".
  return r > 0 ? r : 0;
}

int ask_delete_single(const char* name, const DeleteDefaults& d) {
  // A std::string cannot be built from a null pointer, hence the empty name.
  DeleteSingleProc p(name ? name : "", d);
  int r = run_dialog("DELETE2", p);
  return r > 0 ? r : 0;
}

int ask_delete_confirm_all() { return ask_ok_cancel("DELETE3"); }

void delete_question_show(ui::DialogHost& h, const std::string& path) {
  h.set_text(kAskPath, path);
  h.set_text(kAskQuestion, text_str(2143));
  h.enable(kAskDelete, true);
  h.enable(kAskNext, true);
  h.set_default(kAskDelete);
  h.focus(kAskDelete);
}

void delete_question_clear(ui::DialogHost& h) {
  h.enable(kAskDelete, false);
  h.enable(kAskNext, false);
  h.set_text(kAskPath, "");
  h.set_text(kAskQuestion, "");
  h.set_default(2);
  h.focus(2);
}

namespace {

// DELETE4's procedure: both lines empty and both buttons off until a question is asked;
// "S&upprimer" and "&Suivant" are noted for the wait, "Annuler" closes.
class DeleteConfirmProc : public ModelessProc {
 public:
  void init(ui::DialogHost& h) override {
    delete_question_clear(h);
  }
};

}  // namespace

DeleteConfirm::DeleteConfirm() = default;

DeleteConfirm::~DeleteConfirm() { close(); }

bool DeleteConfirm::open() { return dialog_.open("DELETE4", std::make_shared<DeleteConfirmProc>()); }

void DeleteConfirm::close() { dialog_.close(); }

bool DeleteConfirm::is_open() const { return dialog_.is_open(); }

int DeleteConfirm::ask(const std::string& path) {
  ui::DialogHost* h = dialog_.is_open() ? dialog_.host() : nullptr;
  if (!h) return kClosed;
  delete_question_show(*h, path);
  const int pressed = dialog_.wait({kAskDelete, kAskNext});
  // Whatever is not one of the two buttons, such as a close or a cancel, becomes kClosed.
  int r = pressed == kAskDelete ? kDelete : pressed == kAskNext ? kNext : kClosed;
  // The host pointer from before the wait may be stale by now, so it is fetched again and the
  // clearing is left out when the dialog has gone.
  if ((h = dialog_.is_open() ? dialog_.host() : nullptr) != nullptr) delete_question_clear(*h);
  return r;
}

bool DeleteConfirm::pass(const std::string& path) {
  ui::DialogHost* h = dialog_.is_open() ? dialog_.host() : nullptr;
  if (!h) return false;
  h->set_text(kAskPath, path);
  // A pending cancel counts like a closed dialog; the path then stays in place.
  if (!dialog_.poll() || cancel_pending()) return false;
  if ((h = dialog_.host()) != nullptr) h->set_text(kAskPath, "");
  return true;
}

}  // namespace kv
