/*
 * Asks the questions of the floppy commands and turns each answer into 1 or 0. The two prompts for
 * another disk share a base that closes on Ok or Annuler and calls `taken` just before, so that a
 * derived prompt can read its controls. Format and serial choices go back into the drive record, a
 * chosen file name into the caller's string. Both are held by reference and must last until
 * run_dialog returns.
 */
#include "disk/disk_prompts.h"

#include <cstdio>
#include <vector>

#include "panes/pane_model.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {

namespace {

constexpr int kFormatBox = 200, kSerialBox = 201, kImageButton = 433;
constexpr int kFileList = 445;
constexpr int kFirstKb = 611, kSecondKb = 612;

// A prompt for another disk: Ok 1, Annuler 0, "&Image..." puts another disk into the drive
// through the disk changer and leaves the prompt open.
class OtherDiskProc : public ui::DialogProc {
 public:
  explicit OtherDiskProc(char letter) : letter_(letter) {}
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == kImageButton) {
      open_disk_changer(letter_, nullptr);
      return;
    }
    if (id == 1 || id == 2) {
      // This runs for both buttons, so the state of the boxes is stored on Annuler too.
      taken(h);
      h.end(id == 1 ? 1 : 0);
      return;
    }
    ui::DialogProc::command(h, id, notify);
  }

 protected:
  virtual void taken(ui::DialogHost&) {}

 private:
  char letter_;
};

class CopyTargetProc : public OtherDiskProc {
 public:
  explicit CopyTargetProc(FloppyDrive& d) : OtherDiskProc(d.drive_letter), d_(d) {}
  void init(ui::DialogHost& h) override {
    h.set_check(kFormatBox, d_.option_a != 0);
    h.set_check(kSerialBox, d_.option_b != 0);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == kFormatBox || id == kSerialBox) return;  // the box toggles itself
    OtherDiskProc::command(h, id, notify);
  }

 private:
  // init sets the boxes from these same fields, so a choice made for one target is offered again
  // for the next.
  void taken(ui::DialogHost& h) override {
    d_.option_a = h.checked(kFormatBox) ? 1 : 0;
    d_.option_b = h.checked(kSerialBox) ? 1 : 0;
  }
  FloppyDrive& d_;
};

std::string listed_name(const DirEntry& e) {
  std::string s = e.name;
  if (e.ext[0]) s += std::string(".") + e.ext;
  return s;
}

class ImageFileProc : public ui::DialogProc {
 public:
  ImageFileProc(int title, std::string& name) : title_(title), name_(name) {}
  void init(ui::DialogHost& h) override {
    h.set_caption(text_str(title_));
    h.list_clear(kFileList);
    const Pane& p = source_pane();
    int added = 0;
    // Both bounds are tested so that a `count` larger than the vector cannot index past its end.
    for (int i = 0; i < p.count && i < static_cast<int>(p.entries.size()); ++i) {
      const DirEntry& e = p.entries[i];
      if (entry_is_blank(e) || entry_is_dir(e)) continue;
      h.list_add(kFileList, listed_name(e));
      // The list's own count tells whether the row went in: if the third name is refused, the
      // count stays 2 against 3 and the prompt ends with 0.
      if (h.list_count(kFileList) != ++added) {
        show_error(2039);
        h.end(0);
        return;
      }
    }
    if (added) h.list_select(kFileList, 0);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == 1) {
      const int sel = h.list_selection(kFileList);
      std::string chosen = sel >= 0 ? h.list_item(kFileList, sel) : std::string();
      // No selection, as in an empty list, and an empty row both end with 2038 and leave `name_`
      // untouched.
      if (chosen.empty()) {
        show_error(2038);
        h.end(0);
        return;
      }
      name_ = chosen;
      h.end(1);
      return;
    }
    ui::DialogProc::command(h, id, notify);
  }

 private:
  int title_;
  std::string& name_;
};

class CapacitiesProc : public ui::DialogProc {
 public:
  CapacitiesProc(uint16_t a, uint16_t b) : a_(a), b_(b) {}
  void init(ui::DialogHost& h) override {
    h.set_text(kFirstKb, kb_text(a_));
    h.set_text(kSecondKb, kb_text(b_));
  }

 private:
  static std::string kb_text(unsigned kb) {
    char s[kTextMax];
    std::snprintf(s, sizeof s, text(3550), kb);
    return s;
  }
  uint16_t a_, b_;
};

}  // namespace

int ask_copy_target(FloppyDrive& d) {
  CopyTargetProc p(d);
  return run_dialog("DISKCOPY", p) == 1 ? 1 : 0;
}

int ask_compare_disk(const FloppyDrive& d) {
  OtherDiskProc p(d.drive_letter);
  return run_dialog("DISKCOMP", p) == 1 ? 1 : 0;
}

int choose_image_file(int title, std::string& name) {
  // Cleared first, so that a return of 0 leaves no earlier name behind.
  name.clear();
  ImageFileProc p(title, name);
  return run_dialog("FILEDISK", p) == 1 ? 1 : 0;
}

void show_capacities(const char* dialog, uint16_t first_kb, uint16_t second_kb) {
  CapacitiesProc p(first_kb, second_kb);
  run_dialog(dialog, p);
}

}  // namespace kv
