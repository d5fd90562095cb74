// "Récupération KV" (9179): the journaled directories of a drive, then its files one by one
// (UNDELETE) or all together, brought back from the journal; the journal is cleaned after.
#include <cstring>
#include <string>
#include <vector>

#include "panes/choosers.h"
#include "panes/listing_text.h"
#include "platform/dos/machine.h"
#include "platform/ui.h"
#include "recovery/journal_restore.h"
#include "recovery/recovery_commands.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {

namespace {

using namespace recovery;

enum : int {
  kDirList = 639,
  kAllButton = 641,
  kFileLine = 642,
  kFileLine2 = 643,
  kFileLine3 = 644,
  kNextButton = 645,
};

// Filter for the drive chooser: without a running machine or without sector access the drive is
// not accepted. Numbers here start at 0, while the chooser's result starts at 1.
bool sector_drive(int drive) {
  dos::Machine* m = dos::Machine::current();
  dos::Drive* d = m ? m->drive(drive) : nullptr;  // 0 = A:
  return d && d->has_sector_access();
}

// Ends with 0 for cancel, 1 for a directory whose files are shown one by one, and 3 for all its
// files at once. It keeps a reference to the list, which must outlive the dialog.
class DirsProc : public ui::DialogProc {
 public:
  explicit DirsProc(const std::vector<JournaledDir>& dirs) : dirs_(dirs) {}
  int chosen = -1;
  void init(ui::DialogHost& h) override {
    h.list_clear(kDirList);
    for (const JournaledDir& d : dirs_) h.list_add(kDirList, d.path);
    if (!dirs_.empty()) h.list_select(kDirList, 0);
    h.focus(kDirList);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == 2) {
      h.end(0);
    } else if (id == 1 || id == kAllButton || (id == kDirList && notify == ui::kNotifyDblClick)) {
      chosen = h.list_selection(kDirList);
      // Without a selection every button acts as cancel, so results 1 and 3 come with a valid
      // index in `chosen`.
      h.end(chosen < 0 ? 0 : (id == kAllButton ? 3 : 1));
    }
  }

 private:
  const std::vector<JournaledDir>& dirs_;
};

// One file after the other: "&Récupérer" restores the one shown, "&Suivant" skips it; the
// dialog closes after the last one.
class FilesProc : public ui::DialogProc {
 public:
  FilesProc(JournalIo& io, const JournaledDir& d, const DirLoc& loc) : io_(io), d_(d), loc_(loc) {}
  // An empty file owns no cluster by which its restore could be recognised, so path and entry are
  // collected here and later handed to clean_journal.
  std::vector<RestoredFile> empty_files;
  void init(ui::DialogHost& h) override { show(h); }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id == 1) {
      // Both buttons stay disabled while the restore runs, so neither can advance i_ under it.
      set_buttons(h, false);
      ui::Backend* b = ui::backend();
      if (b) b->set_wait_cursor(true);
      int m = restore_file(io_, d_.path, loc_, d_.files[i_]);
      if (b) b->set_wait_cursor(false);
      set_buttons(h, true);
      if (m) show_error(m);
      else if (d_.files[i_].size == 0) empty_files.push_back({d_.path, d_.files[i_]});
    } else if (id != kNextButton) {
      return;
    }
    // Moves on after a failed restore too; the error has been shown and the file is not offered
    // again.
    ++i_;
    show(h);
  }

 private:
  void set_buttons(ui::DialogHost& h, bool on) {
    h.enable(1, on);
    h.enable(kNextButton, on);
  }
  void show(ui::DialogHost& h) {
    // Also covers a directory record without files: init calls show, which ends the dialog at
    // once.
    if (i_ >= d_.files.size()) {
      h.end(1);
      return;
    }
    char line[kEntryLineMax];
    DirEntry e = d_.files[i_];
    h.set_text(kFileLine, entry_line_text(kColAttributes | kColDateTime | kColExtra, e, line));
    h.set_text(kFileLine2, "");
    h.set_text(kFileLine3, "");
    h.focus(1);
  }
  JournalIo& io_;
  const JournaledDir& d_;
  DirLoc loc_;
  size_t i_ = 0;
};

}  // namespace

// Runs from drive choice through journal check, directory choice, path creation and restore to the
// cleaning of the journal. The numeric result m is carried through the opening steps, each of
// which runs only while it is 0, and is shown in one place.
void journal_undelete_command(int) {
  JournalIo io;
  int drive = choose_drive_from(text_str(3600), sector_drive);
  if (drive <= 0) return;
  char letter = static_cast<char>('A' + drive - 1);
  ui::Backend* b = ui::backend();
  // A negative result ends the command silently; a positive one is kept and shown below with the
  // errors of the journal check.
  int m = read_geometry(letter, io.geo);
  if (m < 0) return;  // shown already
  // Directory places and sectors kept across dialogs: the disk stays in its drive.
  if (int h = medium_hold(letter - 'A', io.hold)) {
    show_error(h);
    return;
  }
  // Declared after io, so it is destroyed before io on every return, while io.hold still exists.
  HeldMedium held(io.hold);
  journal_paths(io, letter);
  cache_empty(io.disk);
  cache_empty(io.areas);
  if (!m) m = check_journal(io);
  std::vector<JournaledDir> dirs;
  bool too_long = false;
  if (!m) m = read_journal_dirs(io, dirs, too_long);
  if (m) {
    show_error(m);
    return;
  }
  // Not fatal: the directories with shorter paths can still be restored. If none is left, this
  // message stands alone without 3604.
  if (too_long) show_error(3606);
  if (dirs.empty()) {
    if (!too_long) show_error(3604);
    return;
  }
  DirsProc dp(dirs);
  int r = run_dialog("UNDELETE2", dp);
  if ((r != 1 && r != 3) || dp.chosen < 0 || dp.chosen >= static_cast<int>(dirs.size())) return;
  const JournaledDir& d = dirs[static_cast<size_t>(dp.chosen)];
  // The directory has to exist before locate_dir can find it.
  if ((m = make_path(letter, d.path))) {
    show_error(m);
    return;
  }
  // make_path works through the file services and not through io, so sectors cached earlier might
  // not show the new directories.
  cache_empty(io.disk);
  DirLoc loc;
  if ((m = locate_dir(io, d.path, loc))) {
    show_error(m);
    return;
  }
  std::vector<RestoredFile> empty_files;
  if (r == 1) {
    FilesProc fp(io, d, loc);
    // The dialog's result is not used: files restored before a cancel are on the disk, so the
    // journal is cleaned in that case as well.
    run_dialog("UNDELETE", fp);
    empty_files = fp.empty_files;
  } else {
    if (b) b->set_wait_cursor(true);
    for (const DirEntry& e : d.files) {
      // One failing file does not stop the others; each error is shown and the loop goes on.
      if (int e_m = restore_file(io, d.path, loc, e)) show_error(e_m);
      else if (e.size == 0) empty_files.push_back({d.path, e});
    }
    if (b) b->set_wait_cursor(false);
  }
  if (b) {
    b->set_wait_cursor(true);
  }
  io.counter = 0;
  if ((m = clean_journal(io, &empty_files))) show_error(m);
  if (b) b->set_wait_cursor(false);
  pane_refresh_both();
}

}  // namespace kv
