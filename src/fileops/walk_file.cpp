/*
 * Narrows the walk list to its usable files, gives the full source directory of the record read
 * last, and asks in a dialog what to do with a file.
 */
#include "fileops/walk_file.h"

#include "fileops/walk.h"
#include "panes/pane_model.h"
#include "platform/dialog.h"
#include "services/dialogs.h"

namespace kv {
namespace {

// Keeps references only, so both strings must outlive the dialog run.
class WalkFileProc : public ui::DialogProc {
 public:
  WalkFileProc(const std::string& dir, const std::string& name) : dir_(dir), name_(name) {}
  void init(ui::DialogHost& h) override {
    h.set_text(189, dir_);
    h.set_text(190, name_);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1 || id == 2 || id == 3) h.end(id);
  }

 private:
  const std::string& dir_;
  const std::string& name_;
};

}  // namespace

bool next_walk_file(DirEntry& out) {
  for (;;) {
    // Directory records are read too, because they keep walk_path() current for walk_source_dir.
    if (!next_walk_record(out)) return false;
    if (!(out.flags & kFlagSkip) && !entry_is_dir(out)) return true;
  }
}

std::string walk_source_dir() {
  const Pane& p = source_pane();
  std::string dir = std::string(1, p.drive) + ":" + p.path;
  if (!walk_path().empty()) {
    // A root path already ends in a backslash.
    if (dir.back() != '\\') dir += '\\';
    dir += walk_path();
  }
  return dir;
}

bool walk_single_file() {
  const Pane& p = source_pane();
  return p.selected_files == 1 && p.selected_dirs == 0;
}

WalkFileChoice ask_walk_file(const char* dialog, const std::string& dir, const std::string& name) {
  WalkFileProc d(dir, name);
  const int r = run_dialog(dialog, d);
  // Any result other than 1 or 3 counts as Cancel.
  return r == 1 ? WalkFileChoice::Edit : r == 3 ? WalkFileChoice::Next : WalkFileChoice::Cancel;
}

}  // namespace kv
