/*
 * Puts the questions of the attribute, rename and date commands to the user and turns the answers
 * into option bits or new values. The plain ask functions run a dialog to its end, give 0 or false
 * on a cancel, and change the caller's values only after an accepted answer. EntryQuestion instead
 * keeps one window open over many entries: it is opened once, then filled, waited on and cleared
 * for each entry. The window can close during a wait, so its host is fetched again after every
 * one.
 */
#include "fileops/change_dialogs.h"

#include <memory>

#include "fileops/copy_support.h"
#include "fileops/entry_date.h"
#include "panes/date_bars.h"
#include "panes/dir_entry.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

namespace {

// Control numbers, which must match those in the dialogs. Those of the attribute choice are
// computed from kChoiceFirst, so its twelve radios must stay consecutive.
enum : int {
  kModeGlobal = 701, kModeIndividual = 702, kModeTree = 703, kModeDirs = 704,
  kChoiceFirst = 711,  // three radios (set, ignore, clear) for each of A, H, R, S
  kLine1 = 731, kLine2 = 732, kBoxA = 733, kBoxH = 734, kBoxR = 735, kBoxS = 736,
  kAttrOk = 737, kAttrNext = 738,
  kRenTree = 741, kRenDirs = 742,
  kNameText = 751, kNameField = 752, kExtField = 753, kRename = 754, kRenameNext = 755,
  kDateGlobal = 761, kDateIndividual = 762, kDateSystem = 763, kDateCurrent = 764,
  kDateRound = 765,
  kDateTitle = 771, kDateText = 772, kDay = 773, kMonth = 774, kYear = 775, kHour = 776,
  kMinute = 777, kSecond = 778, kDateOk = 779, kDateNext = 780,
};

// Runs in parallel with kBoxFlags: box i stands for flag i, so the two arrays must keep the same
// order.
constexpr int kBoxes[4] = {kBoxA, kBoxH, kBoxR, kBoxS};
constexpr uint8_t kBoxFlags[4] = {kFlagArchive, kFlagHidden, kFlagReadOnly, kFlagSystem};

const DateBars kBars({kDay, kMonth, kYear, kHour, kMinute, kSecond});

// With on false the boxes are both emptied and disabled, whatever the flags say.
void show_boxes(ui::DialogHost& h, uint8_t flags, bool on) {
  for (int i = 0; i < 4; ++i) {
    h.set_check(kBoxes[i], on && (flags & kBoxFlags[i]));
    h.enable(kBoxes[i], on);
  }
}

// The four attributes are cleared first, so an unchecked box removes its flag; other bits pass
// through unchanged.
uint8_t read_boxes(ui::DialogHost& h, uint8_t flags) {
  flags = uint8_t(flags & ~(kFlagArchive | kFlagHidden | kFlagReadOnly | kFlagSystem));
  for (int i = 0; i < 4; ++i)
    if (h.checked(kBoxes[i])) flags |= kBoxFlags[i];
  return flags;
}

// Reads, checks and upper-cases the two name fields; false (the dialog stays) on a refusal.
bool take_name(ui::DialogHost& h, std::string& name, std::string& ext) {
  name = h.get_text(kNameField);
  ext = h.get_text(kExtField);
  const int r = check_typed_name(name, ext);
  // Shown again even on a refusal: the check has put the fields in upper case and emptied a bad
  // one, and the user should see what is left.
  h.set_text(kNameField, name);
  h.set_text(kExtField, ext);
  // A forbidden character only beeps; other refusals carry the number of a message to show.
  if (r == -1) {
    h.beep();
    return false;
  }
  if (r) {
    show_error(r);
    h.focus(kNameField);
    return false;
  }
  return true;
}

class AttrModeProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    h.set_check(kModeGlobal, true);
    h.set_check(kModeIndividual, false);
    h.set_check(kModeTree, true);
    h.set_check(kModeDirs, false);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) h.end(0);
    if (id != 1) return;
    // Keeps the result above 0 when no box is checked, as 0 already means cancelled.
    int r = kChangeValid;
    if (h.checked(kModeIndividual)) r |= kChangeIndividual;
    if (h.checked(kModeTree)) r |= kChangeSubtrees;
    if (h.checked(kModeDirs)) r |= kChangeDirsToo;
    h.end(r);
  }
};

class AttrChoiceProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    // The middle radio of each group, ignore, is the default, so accepting the dialog untouched
    // changes no attribute.
    for (int g = 0; g < 4; ++g)
      for (int k = 0; k < 3; ++k) h.set_check(kChoiceFirst + 3 * g + k, k == 1);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) h.end(0);
    if (id != 1) return;
    // Groups A, H, R, S: their set bit and their clear bit.
    static const int kSet[4] = {kChangeSetA, kChangeSetH, kChangeSetR, kChangeSetS};
    static const int kClear[4] = {kChangeClearA, kChangeClearH, kChangeClearR, kChangeClearS};
    int r = kChangeValid;
    for (int g = 0; g < 4; ++g) {
      // Group 2, which is R, has its radios at 717 (set), 718 (ignore) and 719 (clear). Ignore
      // adds no bit, and attributes_after then leaves that attribute alone.
      if (h.checked(kChoiceFirst + 3 * g)) r |= kSet[g];
      if (h.checked(kChoiceFirst + 3 * g + 2)) r |= kClear[g];
    }
    h.end(r);
  }
};

class RenDirProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    h.set_check(kRenTree, false);
    // Starts with the directories themselves renamed but their contents left out.
    h.set_check(kRenDirs, true);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) h.end(0);
    if (id != 1) return;
    int r = kChangeValid;
    if (h.checked(kRenTree)) r |= kChangeSubtrees;
    if (h.checked(kRenDirs)) r |= kChangeDirsToo;
    h.end(r);
  }
};

class DateModeProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    h.set_check(kDateGlobal, true);
    h.set_check(kDateIndividual, false);
    h.set_check(kDateSystem, true);
    h.set_check(kDateCurrent, false);
    h.set_check(kDateRound, false);
    proposals(h);
  }
  void command(ui::DialogHost& h, int id, int) override {
    // Switching between global and individual enables or disables the three date proposals, which
    // count only in individual mode.
    if (id == kDateGlobal || id == kDateIndividual) proposals(h);
    if (id == 2) h.end(0);
    if (id != 1) return;
    int r = kChangeValid;
    if (h.checked(kDateIndividual)) {
      r |= kChangeIndividual;
      // The system date adds no bit of its own: change_date falls back to it when neither of these
      // two is set.
      if (h.checked(kDateCurrent)) r |= kDateOwn;
      if (h.checked(kDateRound)) r |= kDateNextDay;
    }
    h.end(r);
  }

 private:
  static void proposals(ui::DialogHost& h) {
    const bool on = h.checked(kDateIndividual);
    for (int id : {kDateSystem, kDateCurrent, kDateRound}) h.enable(id, on);
  }
};

class AttrSingleProc : public ui::DialogProc {
 public:
  AttrSingleProc(std::string name, uint8_t flags) : name_(std::move(name)), flags_(flags) {}
  void init(ui::DialogHost& h) override {
    h.set_text(kLine1, text_with(2208, name_));
    h.set_text(kLine2, text_str(2209) + attribute_letters(flags_));
    show_boxes(h, flags_, true);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) h.end(0);
    if (id != 1) return;
    // The flags change only on acceptance, so bits outside the four boxes come back as they were
    // passed in.
    flags_ = read_boxes(h, flags_);
    h.end(1);
  }
  uint8_t flags() const { return flags_; }

 private:
  std::string name_;
  uint8_t flags_;
};

class NameSingleProc : public ui::DialogProc {
 public:
  NameSingleProc(std::string text, std::string name, std::string ext)
      : name_(std::move(name)), ext_(std::move(ext)), text_(std::move(text)) {}
  void init(ui::DialogHost& h) override {
    h.set_text(kNameText, text_);
    h.set_text(kNameField, name_);
    h.set_text(kExtField, ext_);
    h.focus(kNameField);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) h.end(0);
    // A refused name leaves the dialog open for another try. The members may hold the refused text
    // by then, but ask_name_single copies them only after a result of 1.
    if (id == 1 && take_name(h, name_, ext_)) h.end(1);
  }
  std::string name_, ext_;

 private:
  std::string text_;
};

// GETDATE2 and GETDATE share the bars and the text under them.
void show_date(ui::DialogHost& h, const DateFields& d) { h.set_text(kDateText, date_fields_text(d)); }

class DateSingleProc : public ui::DialogProc {
 public:
  DateSingleProc(std::string title, const DateFields& d) : d_(d), title_(std::move(title)) {}
  void init(ui::DialogHost& h) override {
    // Done before the bars are set up, so that they start from valid fields.
    if (!date_fields_valid(d_)) {
      h.beep();
      d_ = DateFields{};
    }
    h.set_text(kDateTitle, title_);
    kBars.init(h, d_);
    show_date(h, d_);
  }
  void scroll(ui::DialogHost& h, int id, ui::ScrollAction a, int thumb) override {
    // The bars change d_ directly; the text is redrawn only when they report true.
    if (kBars.scroll(h, id, a, thumb, d_)) show_date(h, d_);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) h.end(0);
    if (id == 1) h.end(1);
  }
  DateFields d_;

 private:
  std::string title_;
};

// The procedure of the three modeless questions: "Annuler" closes, the take and skip
// buttons are noted while enabled; RENAME's take button checks the fields first.
class QuestionProc : public ModelessProc {
 public:
  explicit QuestionProc(int options) : options_(options) {}
  void init(ui::DialogHost& h) override { clear(h); }
  void command(ui::DialogHost& h, int id, int notify) override {
    // Returning before the base class sees the button keeps a refused name from being noted as an
    // answer, so the wait goes on. The button is disabled between entries, and then the fields are
    // not checked.
    if (id == kRename && h.enabled(kRename) && !take_name(h, name, ext)) return;
    ModelessProc::command(h, id, notify);
  }
  void scroll(ui::DialogHost& h, int id, ui::ScrollAction a, int thumb) override {
    // The bars are not disabled by clear(), so the state of the take button decides whether a date
    // is being asked for.
    if (!h.enabled(kDateOk)) return;
    if (kBars.scroll(h, id, a, thumb, date)) show_date(h, date);
  }
  // Between entries: nothing to answer, "Annuler" the default button.
  void clear(ui::DialogHost& h) const {
    // Each dialog has only its own controls, so the options select the group to reset. Only the
    // controls are cleared: name, ext and date keep their values for the caller to fetch
    // afterwards.
    if (options_ & kChangeAttributes) {
      h.set_text(kLine1, "");
      h.set_text(kLine2, "");
      show_boxes(h, 0, false);
      h.enable(kAttrOk, false);
      h.enable(kAttrNext, false);
    } else if (options_ & kChangeRename) {
      h.set_text(kNameText, "");
      h.set_text(kNameField, "");
      h.set_text(kExtField, "");
      h.enable(kNameField, false);
      h.enable(kExtField, false);
      h.enable(kRename, false);
      h.enable(kRenameNext, false);
    } else {
      h.set_text(kDateTitle, "");
      h.set_text(kDateText, "");
      h.enable(kDateOk, false);
      h.enable(kDateNext, false);
    }
    h.set_default(2);
    h.focus(2);
  }
  // Filled by take_name when the rename button is pressed, and read by EntryQuestion::name after
  // the wait.
  std::string name, ext;
  // Set by EntryQuestion::date, then edited in place by the bars.
  DateFields date;

 private:
  int options_;
};

}  // namespace

// Bits 0 to 3 become the letters A, H, R and S in that order, with a dot for a bit not set: 0x05
// gives "A.R.".
std::string attribute_letters(uint8_t flags) {
  static const char kLetters[] = "AHRS";
  std::string s(4, '.');
  for (int i = 0; i < 4; ++i)
    if (flags & (1u << i)) s[size_t(i)] = kLetters[i];
  return s;
}

// Clearing comes after setting, so clear would win if both bits were given for one attribute. An
// archive file with "set R" and "clear A" ends up read-only without archive.
uint8_t attributes_after(uint8_t flags, int o) {
  if (o & kChangeSetA) flags |= kFlagArchive;
  if (o & kChangeSetH) flags |= kFlagHidden;
  if (o & kChangeSetR) flags |= kFlagReadOnly;
  if (o & kChangeSetS) flags |= kFlagSystem;
  if (o & kChangeClearA) flags = uint8_t(flags & ~kFlagArchive);
  if (o & kChangeClearH) flags = uint8_t(flags & ~kFlagHidden);
  if (o & kChangeClearR) flags = uint8_t(flags & ~kFlagReadOnly);
  if (o & kChangeClearS) flags = uint8_t(flags & ~kFlagSystem);
  return flags;
}

// Both fields are changed in place and both are checked, even when the first is bad. "readme" and
// "txt" become README and TXT and give 0; "read me" is emptied for its blank and gives -1. An
// empty name gives 2011 with an extension and 2010 without.
int check_typed_name(std::string& name, std::string& ext) {
  bool bad = false;
  for (std::string* f : {&name, &ext}) {
    for (char& ch : *f)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    if (name_is_invalid(f->c_str()) || f->find_first_of("*?. ") != std::string::npos) {
      f->clear();
      bad = true;
    }
  }
  if (bad) return -1;
  if (name.empty()) return ext.empty() ? 2010 : 2011;
  return 0;
}

int ask_attribute_mode() {
  AttrModeProc p;
  int r = run_dialog("ATTRMODE", p);
  // A negative result is turned into 0 as well, so callers need to test only for zero.
  return r > 0 ? r : 0;
}

int ask_attribute_choice() {
  AttrChoiceProc p;
  int r = run_dialog("ATTRMD2", p);
  return r > 0 ? r : 0;
}

int ask_rename_dirs() {
  RenDirProc p;
  int r = run_dialog("RENDIR", p);
  return r > 0 ? r : 0;
}

int ask_date_mode() {
  DateModeProc p;
  int r = run_dialog("DATEMODE", p);
  return r > 0 ? r : 0;
}

bool ask_attributes_single(const std::string& name, uint8_t& flags) {
  AttrSingleProc p(name, flags);
  if (run_dialog("ATTRIB2", p) != 1) return false;
  flags = p.flags();
  return true;
}

bool ask_name_single(const std::string& name, std::string& new_name, std::string& new_ext) {
  NameSingleProc p(text_with(2210, name), new_name, new_ext);
  if (run_dialog("RENAME2", p) != 1) return false;
  new_name = p.name_;
  new_ext = p.ext_;
  return true;
}

bool ask_date_single(const std::string& title, DateFields& d) {
  DateSingleProc p(title, d);
  if (run_dialog("GETDATE2", p) != 1) return false;
  d = p.d_;
  return true;
}

bool EntryQuestion::open(int options) {
  // The options choose the dialog here and the group of controls in QuestionProc::clear(); both
  // test attributes first, then rename, and take date as the rest.
  options_ = options;
  proc_ = std::make_shared<QuestionProc>(options);
  const char* name = (options & kChangeAttributes) ? "ATTRIB" : (options & kChangeRename) ? "RENAME" : "GETDATE";
  return wait_.open(name, proc_);
}

// Waits for one of the two buttons, translates it and empties the window for the next entry. The
// procedure object outlives this clearing, so name() and date() can still read the answer from it.
int EntryQuestion::ask(int take, int skip) {
  const int b = wait_.wait({take, skip});
  int r = b == take ? kTake : b == skip ? kSkip : b == ModelessWait::kCancelled ? kCancelled : kClosed;
  if (ui::DialogHost* h = wait_.is_open() ? wait_.host() : nullptr)
    static_cast<QuestionProc&>(*proc_).clear(*h);
  return r;
}

// Does its own waiting instead of calling ask(), which would clear the boxes before they could be
// read.
int EntryQuestion::attributes(const std::string& line1, const std::string& line2, uint8_t& flags) {
  ui::DialogHost* h = wait_.is_open() ? wait_.host() : nullptr;
  if (!h) return kClosed;
  h->set_text(kLine1, line1);
  h->set_text(kLine2, line2);
  show_boxes(*h, flags, true);
  h->enable(kAttrOk, true);
  h->enable(kAttrNext, true);
  h->set_default(kAttrOk);
  h->focus(kAttrOk);
  uint8_t chosen = flags;
  // The boxes are read before the dialog clears them.
  const int b = wait_.wait({kAttrOk, kAttrNext});
  if (b == kAttrOk && (h = wait_.is_open() ? wait_.host() : nullptr) != nullptr) chosen = read_boxes(*h, flags);
  int r = b == kAttrOk ? kTake : b == kAttrNext ? kSkip : b == ModelessWait::kCancelled ? kCancelled : kClosed;
  if ((h = wait_.is_open() ? wait_.host() : nullptr) != nullptr) static_cast<QuestionProc&>(*proc_).clear(*h);
  // After a skip, a cancel or a close the caller's flags stay as they were.
  if (r == kTake) flags = chosen;
  return r;
}

int EntryQuestion::name(const std::string& text, std::string& name, std::string& ext) {
  ui::DialogHost* h = wait_.is_open() ? wait_.host() : nullptr;
  if (!h) return kClosed;
  h->set_text(kNameText, text);
  h->enable(kNameField, true);
  h->enable(kExtField, true);
  h->set_text(kNameField, name);
  h->set_text(kExtField, ext);
  h->enable(kRename, true);
  h->enable(kRenameNext, true);
  h->set_default(kRename);
  h->focus(kNameField);
  const int r = ask(kRename, kRenameNext);
  if (r == kTake) {
    // Taken from the procedure and not from the fields, which ask() has already emptied; these are
    // the checked, upper-case forms.
    name = static_cast<QuestionProc&>(*proc_).name;
    ext = static_cast<QuestionProc&>(*proc_).ext;
  }
  return r;
}

int EntryQuestion::date(const std::string& title, DateFields& d) {
  ui::DialogHost* h = wait_.is_open() ? wait_.host() : nullptr;
  if (!h) return kClosed;
  QuestionProc& p = static_cast<QuestionProc&>(*proc_);
  // The procedure's copy is set before the bars are shown, because scrolling works on that copy
  // and the caller's date changes only on a take.
  p.date = d;
  h->set_text(kDateTitle, title);
  kBars.init(*h, p.date);
  show_date(*h, p.date);
  h->enable(kDateOk, true);
  h->enable(kDateNext, true);
  h->set_default(kDateOk);
  h->focus(kDateOk);
  const int r = ask(kDateOk, kDateNext);
  if (r == kTake) d = p.date;
  return r;
}

}  // namespace kv
