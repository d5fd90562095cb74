/*
 * Runs dialogs by template name through the current UI backend and supplies the shared prompts
 * built on them. A simple prompt is a table of texts plus a table of button results, both handled
 * by one procedure; prompts that need more derive from it or bring their own. The ask functions go
 * through run_dialog_owned(), where -1 means the dialog was not shown, and fold that into their
 * cancel answer. Two things outlive a call: the handle of the progress window and the registered
 * disk changer.
 */
#include "services/dialogs.h"

#include <cstring>

#include "platform/ui.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {
namespace {

// The one WORKINFO window.
ui::ModelessId g_workinfo = 0;
DiskChanger g_disk_changer = nullptr;

// A procedure that fills text controls at start and ends with the pressed button's own
// result (given by a table), the way most small dialogs work.
class TextsProc : public ui::DialogProc {
 public:
  struct Text { int id; std::string text; };
  // The value passed to end() when the control with id `button` sends a command.
  struct Result { int button; int value; };
  TextsProc(std::vector<Text> texts, std::vector<Result> results)
      : texts_(std::move(texts)), results_(std::move(results)) {}
  void init(ui::DialogHost& h) override {
    for (const auto& t : texts_) h.set_text(t.id, t.text);
  }
  // An id missing from the table is ignored and the dialog stays open, so an empty table gives a
  // dialog its buttons cannot end.
  void command(ui::DialogHost& h, int id, int notify) override {
    (void)notify;
    for (const auto& r : results_)
      if (r.button == id) { h.end(r.value); return; }
  }
 private:
  std::vector<Text> texts_;
  std::vector<Result> results_;
};

}  // namespace

// 2001 means there is no backend; 2002 covers both an unknown template and a failed run_modal(). A
// procedure must not end with -1 itself, since that would be reported as a failure.
int run_dialog_owned(const char* name, ui::DialogProc& proc, void* owner) {
  ui::Backend* b = ui::backend();
  if (!b) {
    show_error(2001);
    return -1;
  }
  const ui::DialogTemplate* tpl = ui::find_dialog(name);
  int r = tpl ? b->run_modal(*tpl, proc, owner) : -1;
  if (r == -1) show_error(2002);
  return r;
}

int run_dialog(const char* name, ui::DialogProc& proc) { return run_dialog_owned(name, proc, nullptr); }

// Calls the backend directly because run_dialog_owned() would report a failure as 2001 or 2002 and
// the text of message n would be lost.
void info_box_owned(void* owner, int n, bool beep_first) {
  if (beep_first) beep();
  TextsProc p({{427, text_str(n)}}, {{1, 0}, {2, 0}});
  ui::Backend* b = ui::backend();
  const ui::DialogTemplate* tpl = ui::find_dialog("INFOBOX");
  // When the box cannot be shown, the message goes to the message line instead.
  if (!b || !tpl || b->run_modal(*tpl, p, owner) == -1) show_error(n);
}

void info_box(int n, bool beep_first) { info_box_owned(nullptr, n, beep_first); }

int ask_continue(const char* t) {
  class Proc : public TextsProc {
   public:
    Proc(const char* t) : TextsProc({}, {{1, 1}, {2, 0}}), t_(t ? t : "") {}
    // Replaces the base init(), so the text table stays empty; without a text, control 538 is
    // hidden rather than left blank.
    void init(ui::DialogHost& h) override {
      if (!t_.empty()) h.set_text(538, t_);
      else h.show(538, false);
    }
   private:
    std::string t_;
  } p(t);
  int r = run_dialog("REQ01", p);
  return r == 1 ? 1 : 0;
}

// Buttons 539 and 540 return their own ids. A dialog that could not be shown counts as 2, the
// cancel answer, so a failure is never taken for a choice.
int ask_yes_no_cancel(const char* l1, const char* l2) {
  TextsProc p({{541, l1 ? l1 : ""}, {542, l2 ? l2 : ""}}, {{539, 539}, {540, 540}, {2, 2}});
  int r = run_dialog("REQ02", p);
  return r == -1 ? 2 : r;
}

int ask_replace_or_rename(const char* t) {
  class Proc : public ui::DialogProc {
   public:
    explicit Proc(const char* t) : t_(t ? t : "") {}
    void init(ui::DialogHost& h) override {
      h.set_text(367, t_);
      h.set_check(365, true);
      h.set_check(366, false);
    }
    void command(ui::DialogHost& h, int id, int) override {
      // Only 366 is read, as 365 is its counterpart: 3 when 366 is checked, otherwise 1.
      if (id == 1) h.end(h.checked(366) ? 3 : 1);
      else if (id == 2) h.end(0);
    }
   private:
    std::string t_;
  } p(t);
  int r = run_dialog("EXISTS", p);
  return r < 0 ? 0 : r;
}

namespace {

// Holds the caller's two buffers by pointer. They must be terminated strings on entry, outlive the
// dialog and have room for kNameLen + 1 and kExtLen + 1 bytes.
class GetNameProc : public ui::DialogProc {
 public:
  GetNameProc(const char* t, char* name, char* ext) : t_(t ? t : ""), name_(name), ext_(ext) {}
  void init(ui::DialogHost& h) override {
    h.set_text(422, t_);
    h.set_text(421, name_);
    h.set_text(420, ext_);
    h.focus(421);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) { h.end(0); return; }
    if (id != 1) return;
    // The zeroed extra byte keeps both terminated, since strncpy() adds no terminator when the
    // typed text fills the limit; longer text is cut.
    char name[kNameLen + 1] = {0}, ext[kExtLen + 1] = {0};
    std::string n = h.get_text(421), e = h.get_text(420);
    std::strncpy(name, n.c_str(), kNameLen);
    std::strncpy(ext, e.c_str(), kExtLen);
    upper_ascii(name);
    upper_ascii(ext);
    if (!name[0]) {
      show_error(ext[0] ? 2011 : 2010);
      return;
    }
    bool bad = false;
    // Both parts are checked before returning, so one press of OK clears every bad field.
    if (name_is_invalid(name)) {
      h.set_text(421, "");
      h.beep();
      bad = true;
    }
    if (ext[0] && name_is_invalid(ext)) {
      h.set_text(420, "");
      if (!bad) h.beep();  // the name is not empty here: the beep comes once
      bad = true;
    }
    if (bad) return;
    // The caller's buffers are written only here; cancelling or a rejected entry leaves them as
    // they were.
    std::strcpy(name_, name);
    std::strcpy(ext_, ext);
    h.end(1);
  }
 private:
  std::string t_;
  char* name_;
  char* ext_;
};

}  // namespace

int ask_name(const char* t, char* name, char* ext) {
  GetNameProc p(t, name, ext);
  return run_dialog("GETNAME", p) == 1 ? 1 : 0;
}

int ask_insert_disk_drive(char letter, const char* l1, const char* l2, const char* l3) {
  class Proc : public TextsProc {
   public:
    Proc(char letter, const char* a, const char* b, const char* c)
        : TextsProc({{430, a ? a : ""}, {431, b ? b : ""}, {432, c ? c : ""}}, {{1, 1}, {2, 0}}),
          letter_(letter) {}
    // Button 433 leaves the dialog open whatever the changer returns, so the user still has to
    // confirm or cancel afterwards.
    void command(ui::DialogHost& h, int id, int notify) override {
      // The person changes the disk: mount another image, or a new blank one.
      if (id == 433) { open_disk_changer(letter_, nullptr); return; }
      TextsProc::command(h, id, notify);
    }
   private:
    char letter_;
  } p(letter, l1, l2, l3);
  return run_dialog("INSDISK", p) == 1 ? 1 : 0;
}

int ask_insert_disk(const char* l1, const char* l2, const char* l3) {
  return ask_insert_disk_drive('A', l1, l2, l3);
}

int ask_other_disk() {
  TextsProc p({}, {{1, 1}, {2, 0}});
  return run_dialog("ALTDISK", p) == 1 ? 1 : 0;
}

int ask_ok_cancel(const char* dialog_name) {
  TextsProc p({}, {{1, 1}, {2, 0}});
  return run_dialog(dialog_name, p) == 1 ? 1 : 0;
}

void show_info_text(const char* dialog_name, const char* t, void* owner, void* focus) {
  (void)focus;
  TextsProc p({{192, t ? t : ""}}, {{1, 0}, {2, 0}});
  run_dialog_owned(dialog_name, p, owner);
}

void progress_open(int n) {
  // A second open replaces the first window; otherwise its handle would be overwritten and it
  // could no longer be closed.
  progress_close();
  ui::Backend* b = ui::backend();
  const ui::DialogTemplate* tpl = ui::find_dialog("WORKINFO");
  if (!b || !tpl) return;
  // Shared ownership, because the modeless window outlives this call.
  auto p = std::make_shared<TextsProc>(std::vector<TextsProc::Text>{{607, text_str(n)}},
                                       std::vector<TextsProc::Result>{});
  g_workinfo = b->open_modeless(*tpl, p, nullptr);
}

// Does nothing when no window is open. The handle is cleared even if the backend is already gone,
// so progress_is_open() turns false either way.
void progress_close() {
  if (!g_workinfo) return;
  if (ui::Backend* b = ui::backend()) b->close_modeless(g_workinfo);
  g_workinfo = 0;
}

bool progress_is_open() { return g_workinfo != 0; }

void set_disk_changer(DiskChanger fn) { g_disk_changer = fn; }

// -1 while no changer is registered, otherwise the changer's own result.
int open_disk_changer(char letter, void* owner) {
  if (!g_disk_changer) return -1;
  return g_disk_changer(letter, owner);
}

}  // namespace kv
