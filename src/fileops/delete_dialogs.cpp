#include "fileops/delete_dialogs.h"

#include <chrono>
#include <thread>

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
  h.set_check(kBoxRecovery, d_.recovery_possible && d_.recovery);
  h.enable(kBoxRecovery, d_.recovery_possible);
  h.set_check(kBoxConfirmEach, d_.confirm_each);
}

void DeleteOptionsProc::command(ui::DialogHost& h, int id, int) {
  if (id == 2) {
    h.end(0);
  } else if (id == 1) {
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
    if (h.checked(kSingleEvenProtected)) r |= kDeleteProtected;
    if (d_.recovery_possible && h.enabled(kSingleRecovery) && h.checked(kSingleRecovery))
      r |= kDeleteRecovery;
    h.end(r);
  }
}

int ask_delete_options(const DeleteDefaults& d) {
  DeleteOptionsProc p(d);
  int r = run_dialog("DELETE", p);
  return r > 0 ? r : 0;
}

int ask_delete_single(const char* name, const DeleteDefaults& d) {
  DeleteSingleProc p(name ? name : "", d);
  int r = run_dialog("DELETE2", p);
  return r > 0 ? r : 0;
}

int ask_delete_confirm_all() { return ask_ok_cancel("DELETE3"); }

// What the modeless dialog and its waiting caller share.
struct DeleteConfirm::State {
  int pressed = 0;      // the last button pressed (633, 634), 0 when none since the question
  bool closed = true;
};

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

class DeleteConfirmProc : public ui::DialogProc {
 public:
  explicit DeleteConfirmProc(std::shared_ptr<DeleteConfirm::State> s) : s_(std::move(s)) {}
  void init(ui::DialogHost& h) override {
    delete_question_clear(h);
    s_->closed = false;
    s_->pressed = 0;
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      s_->closed = true;
      h.end(0);
    } else if ((id == kAskDelete || id == kAskNext) && h.enabled(id)) {
      s_->pressed = id;
    }
  }
 private:
  std::shared_ptr<DeleteConfirm::State> s_;
};

}  // namespace

DeleteConfirm::DeleteConfirm() : state_(std::make_shared<State>()) {}

DeleteConfirm::~DeleteConfirm() { close(); }

bool DeleteConfirm::open() {
  close();
  ui::Backend* b = ui::backend();
  const ui::DialogTemplate* tpl = ui::find_dialog("DELETE4");
  if (!b || !tpl) return false;
  state_->closed = true;
  id_ = b->open_modeless(*tpl, std::make_shared<DeleteConfirmProc>(state_), nullptr);
  if (id_ <= 0 || !b->modeless_host(id_)) {
    id_ = 0;
    state_->closed = true;
    return false;
  }
  return true;
}

void DeleteConfirm::close() {
  if (!id_) return;
  if (ui::Backend* b = ui::backend()) {
    if (b->modeless_host(id_)) b->close_modeless(id_);
  }
  id_ = 0;
  state_->closed = true;
}

bool DeleteConfirm::is_open() const {
  ui::Backend* b = ui::backend();
  return id_ && !state_->closed && b && b->modeless_host(id_);
}

int DeleteConfirm::ask(const std::string& path) {
  ui::Backend* b = ui::backend();
  if (!is_open()) return kClosed;
  ui::DialogHost* h = b->modeless_host(id_);
  delete_question_show(*h, path);
  state_->pressed = 0;
  while (state_->pressed == 0 && is_open() && !cancel_pending()) {
    b->pump();
    if (state_->pressed == 0 && is_open() && !b->input_pending())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int r = kClosed;
  if (state_->pressed == kAskDelete) r = kDelete;
  else if (state_->pressed == kAskNext) r = kNext;
  if (state_->closed || !is_open()) r = kClosed;
  if ((h = b->modeless_host(id_)) != nullptr && !state_->closed) delete_question_clear(*h);
  state_->pressed = 0;
  return r;
}

}  // namespace kv
