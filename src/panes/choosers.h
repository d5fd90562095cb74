// The drive chooser (SETLFW) and the way a pane changes its drive.
#pragma once
#include <string>

#include "panes/pane_model.h"
#include "platform/dialog.h"

namespace kv {

enum : int {
  kDrvCancel = 553,
  kDrvPrompt = 554,
  kDrvFirstButton = 555,   // .. 580
};

// SETLFW's procedure: the letter buttons relabelled in order with the drives `allowed`
// accepts (bit 0 of drive_flags by default), the others removed.
class DriveChooserProc : public ui::DialogProc {
 public:
  explicit DriveChooserProc(std::string prompt, bool (*allowed)(int drive) = nullptr)
      : prompt_(std::move(prompt)), allowed_(allowed) {}
  void init(ui::DialogHost& host) override;
  void command(ui::DialogHost& host, int id, int notify) override;
  // The letter shown on button k (0-based), 0 when removed.
  char letter_of(int k) const { return k >= 0 && k < 26 ? letters_[k] : 0; }

 private:
  std::string prompt_;
  bool (*allowed_)(int drive);
  char letters_[26] = {};
};

// Runs SETLFW with a prompt (ANSI); the drive number 1 = A: .. 26 = Z:, or 0.
int choose_drive(const std::string& prompt);
int choose_drive_from(const std::string& prompt, bool (*allowed)(int drive));
// 9139 / 9185 and the further-drives button.
void pane_choose_drive(Pane& p);
// The drive buttons and the chooser: the pane goes to the drive's last directory.
void pane_set_drive(Pane& p, char letter);

}  // namespace kv
