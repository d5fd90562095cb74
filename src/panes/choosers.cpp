/*
 * Offers the usable drives as a row of letter buttons and moves a pane to the one picked. Buttons
 * are filled from the first without gaps, so letters_, written by init, is what command uses to
 * get from a button back to its drive. The choice travels as 1 to 26, with 0 for none, until
 * pane_choose_drive turns it into a letter again.
 */
#include "panes/choosers.h"

#include <cstring>

#include "panes/pane_view.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

bool drive_exists(int drive) { return drive >= 0 && drive < 26 && (g_drives.drive_flags[drive] & 1); }

}  // namespace

void DriveChooserProc::init(ui::DialogHost& host) {
  host.set_text(kDrvPrompt, prompt_);
  int k = 0;
  for (int d = 0; d < 26; ++d) {
    // A filter passed in replaces the drive_flags test, it does not add to it.
    if (!(allowed_ ? allowed_(d) : drive_exists(d))) continue;
    letters_[k] = char('A' + d);
    host.set_text(kDrvFirstButton + k, std::string("&") + letters_[k]);
    ++k;
  }
  for (int j = k; j < 26; ++j) {
    // A zero letter makes command ignore this button.
    letters_[j] = 0;
    host.show(kDrvFirstButton + j, false);
    host.enable(kDrvFirstButton + j, false);
  }
  host.focus(kDrvCancel);
}

void DriveChooserProc::command(ui::DialogHost& host, int id, int notify) {
  if (notify != ui::kNotifyClicked) return;
  if (id >= kDrvFirstButton && id < kDrvFirstButton + 26) {
    char l = letters_[id - kDrvFirstButton];
    // 'C' is 67, so the dialog ends with 3.
    if (l) host.end(l - 64);
    return;
  }
  if (id == kDrvCancel || id == 2) host.end(0);
}

int choose_drive_from(const std::string& prompt, bool (*allowed)(int drive)) {
  DriveChooserProc proc(prompt, allowed);
  int r = run_dialog("SETLFW", proc);
  return r >= 1 && r <= 26 ? r : 0;
}

int choose_drive(const std::string& prompt) { return choose_drive_from(prompt, nullptr); }

void pane_choose_drive(Pane& p) {
  int n = choose_drive(text_str(pane_index(p) == 0 ? 3643 : 3644));
  if (n < 1 || n > 26) return;
  pane_set_drive(p, char('A' + n - 1));
}

void pane_set_drive(Pane& p, char letter) {
  if (letter < 'A' || letter > 'Z') return;
  const int i = letter - 'A';
  p.drive = letter;
  // The system is asked only when no directory is remembered for the drive.
  if (!g_current_dirs.dir[i][0] && fs_get_current_dir(i) != 0) {
    // The drive's directory cannot be had: "Non trouvé" with nothing listed.
    p.state = kPaneNotFound;
    p.count = p.files = p.dirs = 0;
    p.selected = p.selected_files = p.selected_dirs = 0;
    p.top = 0;
    p.cursor_row = -1;
    p.label[0] = '\0';
    p.label_wanted = true;
    // Left empty so that the next attempt asks the system again.
    g_current_dirs.dir[i][0] = '\0';
    p.path[0] = '\0';
    pane_paint(p, kPaintFull);
    return;
  }
  char path[140];
  std::strncpy(path, g_current_dirs.dir[i], sizeof path - 1);
  // strncpy adds no terminator when the source fills the buffer.
  path[sizeof path - 1] = '\0';
  p.label[0] = '\0';
  pane_reload(p, letter, path, true);
}

}  // namespace kv
