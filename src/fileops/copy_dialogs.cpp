/*
 * Turns clicks in the copy and move dialogs into return values. Each ask_ function builds a
 * handler on the stack and runs it modally through run_dialog. The handler's init fills the
 * controls, and its command answers the buttons: id 1 gathers the boxes into the end value, id 2
 * ends with the cancel value. The name dialog also writes through its caller's pointers once
 * take_name_fields has accepted both fields.
 */
#include "fileops/copy_dialogs.h"

#include <cstring>

#include "fileops/byte_compare.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

namespace {

enum : int {
  kBoxClearSourceArchive = 301,
  kBoxSetTargetArchive = 302,
  kBoxDirAttributes = 303,
  kBoxFastMove = 304,
  kRepText = 310,
  kRepOne = 311,
  kRepAll = 312,
  kRepRename = 313,
  kRepSkip = 314,
  kRepCompare = 315,
  kNameExt = 320,
  kNameName = 321,
  kNameText = 322,
  kNameIntoSource = 323,
};

}  // namespace

void CopyModeProc::init(ui::DialogHost& h) {
  for (int id : {kBoxClearSourceArchive, kBoxSetTargetArchive, kBoxDirAttributes})
    h.set_check(id, false);
}

void CopyModeProc::command(ui::DialogHost& h, int id, int) {
  if (id == 2) {
    h.end(0);
  } else if (id == 1) {
    // kCopyValid keeps an "Ok" with no box ticked apart from the 0 of a cancel; ticking only the
    // first box gives 0x01 | 0x04 = 0x05.
    int r = kCopyValid;
    if (h.checked(kBoxClearSourceArchive)) r |= kCopyClearSourceArchive;
    if (h.checked(kBoxSetTargetArchive)) r |= kCopySetTargetArchive;
    if (h.checked(kBoxDirAttributes)) r |= kCopyDirAttributes;
    h.end(r);
  }
}

void MoveModeProc::init(ui::DialogHost& h) {
  h.set_check(kBoxDirAttributes, false);
  h.set_check(kBoxFastMove, same_drive_);
  h.enable(kBoxFastMove, same_drive_);
}

void MoveModeProc::command(ui::DialogHost& h, int id, int) {
  if (id == 2) {
    h.end(0);
  } else if (id == 1) {
    int r = kCopyValid | kCopyMove;
    if (h.checked(kBoxDirAttributes)) r |= kCopyDirAttributes;
    // A box the dialog disabled never counts, whatever was done to it.
    if (same_drive_ && h.enabled(kBoxFastMove) && h.checked(kBoxFastMove)) r |= kCopyFastMove;
    h.end(r);
  }
}

void CopyReplaceProc::init(ui::DialogHost& h) {
  h.set_text(kRepText, target_);
  h.set_check(kRepOne, true);
  for (int id : {kRepAll, kRepRename, kRepSkip}) h.set_check(id, false);
  if (fast_) {
    h.enable(kRepAll, false);
    h.enable(kRepRename, false);
  }
  h.focus(1);
}

void CopyReplaceProc::command(ui::DialogHost& h, int id, int) {
  if (id == 2) {
    h.end(kReplaceCancel);
  } else if (id == kRepCompare) {
    // Comparing does not end the dialog, so the choice is still open afterwards. A result of 0 is
    // shown as message 2256, any other result as its own message.
    int r = byte_compare(source_.c_str(), target_.c_str(), true, buffer_);
    info_box(r ? r : 2256, false);
  } else if (id == 1) {
    int r = kReplaceOne;
    if (!fast_ && h.checked(kRepAll)) r = kReplaceAll;
    else if (!fast_ && h.checked(kRepRename)) r = kReplaceRename;
    else if (h.checked(kRepSkip)) r = kReplaceSkip;
    h.end(r);
  }
}

bool take_name_fields(ui::DialogHost& h, int name_id, int ext_id, char* name, char* ext) {
  // One byte beyond each limit, zeroed, so strncpy leaves a terminated string even when the typed
  // text is longer; the excess is cut off.
  char n[kNameLen + 1] = {0}, e[kExtLen + 1] = {0};
  std::strncpy(n, h.get_text(name_id).c_str(), kNameLen);
  std::strncpy(e, h.get_text(ext_id).c_str(), kExtLen);
  upper_ascii(n);
  upper_ascii(e);
  if (!n[0]) {
    show_error(e[0] ? 2011 : 2010);
    return false;
  }
  // Both fields are checked before returning, so two bad ones are emptied in one pass.
  bool bad = false;
  if (name_is_invalid(n)) {
    h.set_text(name_id, "");
    bad = true;
  }
  if (e[0] && name_is_invalid(e)) {
    h.set_text(ext_id, "");
    bad = true;
  }
  if (bad) {
    h.beep();
    return false;
  }
  // Written only after every check has passed: a refused entry leaves the caller's preset name
  // untouched.
  std::strcpy(name, n);
  std::strcpy(ext, e);
  return true;
}

void SingleCopyNameProc::init(ui::DialogHost& h) {
  h.set_text(kNameText, text_);
  h.set_text(kNameName, name_);
  h.set_text(kNameExt, ext_);
  h.set_check(kNameIntoSource, true);
  h.focus(kNameName);
}

void SingleCopyNameProc::command(ui::DialogHost& h, int id, int) {
  if (id == 2) {
    h.end(0);
  } else if (id == 1) {
    // A refusal returns without ending the dialog, so the user can correct the fields and try
    // again.
    if (!take_name_fields(h, kNameName, kNameExt, name_, ext_)) return;
    into_source_ = h.checked(kNameIntoSource);
    h.end(1);
  }
}

int ask_copy_mode() {
  CopyModeProc p;
  int r = run_dialog("COPYMODE", p);
  // A negative result from run_dialog becomes 0, so callers treat a dialog that failed like a
  // cancelled one.
  return r > 0 ? r : 0;
}

int ask_move_mode(bool same_drive) {
  MoveModeProc p(same_drive);
  int r = run_dialog("MOVEMODE", p);
  return r > 0 ? r : 0;
}

int ask_copy_replace(const char* source, const char* target, bool fast_move, char* buffer) {
  CopyReplaceProc p(source ? source : "", target ? target : "", fast_move, buffer);
  int r = run_dialog("COPYREP", p);
  // Failure stays negative here because 0 already means kReplaceCancel.
  return r < 0 ? -1 : r;
}

int ask_single_copy_name(const char* text, char* name, char* ext, bool* into_source) {
  SingleCopyNameProc p(text ? text : "", name, ext);
  if (run_dialog("GET2NAME", p) != 1) return 0;
  if (into_source) *into_source = p.into_source();
  return 1;
}

}  // namespace kv
