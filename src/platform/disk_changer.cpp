/*
 * Runs the modal dialog that ejects a floppy drive's image, mounts another or creates a new
 * formatted one. run_disk_changer resolves the letter to a floppy device of the current machine
 * and hands a ChangerProc to the UI backend. init fills the controls, then command reads them back
 * when button 1 is pressed and calls the device. Success writes a transcript line and ends the
 * dialog with 0; a refusal leaves it open with the reason shown.
 */
#include "platform/disk_changer.h"

#include <sys/stat.h>

#include <string>

#include "platform/dialog.h"
#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"
#include "platform/codepage.h"
#include "platform/ui.h"

namespace kv::dos {
namespace {

enum { kDrive = 701, kNow = 702, kInsert = 703, kPath = 704, kNew = 705, kFormat = 706,
       kNewPath = 707, kEject = 708 };

// With folder "/d", "a.img" becomes "/d/a.img", while "/x/a.img" stays as typed. Empty text stays
// empty, so that command can still detect it and beep.
std::string host_of(const std::string& typed, const std::string& folder) {
  if (typed.empty() || typed[0] == '/') return typed;
  return folder + "/" + typed;
}

class ChangerProc : public ui::DialogProc {
 public:
  ChangerProc(char letter, FloppyDevice& fd, const std::string& folder)
      : letter_(letter), fd_(fd), folder_(folder) {}

  void init(ui::DialogHost& h) override {
    h.set_text(kDrive, std::string("Lecteur ") + letter_ + ":");
    std::string now = fd_.has_medium() ? cp::utf8_to_ansi(fd_.image_path()) : std::string("(aucune disquette)");
    h.set_text(kNow, "Disquette actuelle : " + now);
    // rows_ grows in step with the list, since formats the drive cannot take are skipped: if only
    // formats 2 and 5 fit, list row 1 means format rows_[1], which is 5.
    for (int i = 0; i < kFloppyFormatCount; ++i)
      if (floppy_kind_accepts(fd_.kind(), floppy_format(i).kb))
        h.list_add(kFormat, std::to_string(floppy_format(i).kb) + " Ko"), rows_.push_back(i);
    if (!rows_.empty()) h.list_select(kFormat, 0);
    h.set_text(kPath, fd_.has_medium() ? cp::utf8_to_ansi(fd_.image_path()) : "");
    h.set_text(kNewPath, std::string("disque-") + static_cast<char>(letter_ | 0x20) + ".img");
    h.set_check(kInsert, true);
  }

  // Matches the device's English text exactly; a reworded message there falls through to the
  // general sentence, which quotes it.
  static std::string reason(const std::string& why) {
    if (why == "a file of this drive is open") return "Un fichier de ce lecteur est ouvert : changement refusé";
    if (why == "a command holds data read from this disk")
      return "Une commande travaille sur les données de cette disquette : changement refusé";
    if (why == "the file exists") return "Ce fichier existe déjà : choisissez un autre nom";
    return "Impossible d'utiliser ce fichier (" + why + ")";
  }

  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) { h.end(1); return; }
    if (id != 1) return;
    std::string why;
    int r = -1;
    // Eject wins over a new disk, and mounting the typed path is what remains when neither is
    // ticked.
    if (h.checked(kEject)) {
      r = fd_.eject(why);
    } else if (h.checked(kNew)) {
      int sel = h.list_selection(kFormat);
      std::string path = host_of(cp::ansi_to_utf8(h.get_text(kNewPath)), folder_);
      if (sel < 0 || sel >= static_cast<int>(rows_.size()) || path.empty()) { h.beep(); return; }
      r = fd_.insert_new(path, rows_[sel], "", why);
    } else {
      std::string path = host_of(cp::ansi_to_utf8(h.get_text(kPath)), folder_);
      if (path.empty()) { h.beep(); return; }
      r = fd_.insert(path, false, why);
    }
    if (r != 0) {
      // The reason stands in the dialog; the person may try another file or cancel.
      h.set_text(kNow, cp::utf8_to_ansi(reason(why)));
      h.beep();
      return;
    }
    ui::transcript(std::string("DISK ") + letter_ + ": " +
                   (fd_.has_medium() ? fd_.image_path() : std::string("(none)")));
    h.end(0);
  }

 private:
  char letter_;
  FloppyDevice& fd_;
  std::string folder_;
  std::vector<int> rows_;
};

}  // namespace

int run_disk_changer(char letter, void* owner) {
  Machine* m = Machine::current();
  ui::Backend* b = ui::backend();
  // Setting bit 0x20 folds case, so 'B' and 'b' both give 1; a digit gives a negative index,
  // refused before the drive lookup.
  int index = (letter | 0x20) - 'a';
  Drive* d = m && index >= 0 && index < 26 ? m->drive(index) : nullptr;
  FloppyDevice* fd = d ? d->floppy() : nullptr;
  const ui::DialogTemplate* tpl = ui::find_dialog("DISKCHG");
  if (!fd || !b || !tpl) return -1;
  ChangerProc p(static_cast<char>(letter & ~0x20), *fd, m->folder());
  int r = b->run_modal(*tpl, p, owner);
  return r == 0 ? 0 : r == 1 ? 1 : -1;
}

}  // namespace kv::dos
