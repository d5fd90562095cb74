/*
 * Saves the lines of a view to a new file, and copies or deletes the files its selected lines
 * name. Copy and delete gather the indexes of the selected lines first, take each path from the
 * view store, act on the disk and mark the line kLineDone. A closing pass over the store turns the
 * marks into a cleared selection or a struck line, also when the loop stopped early, and then the
 * view is redrawn.
 */
#include "fileops/view_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "fileops/delete_dialogs.h"
#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/codepage.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/modeless_wait.h"
#include "services/names.h"

namespace kv {
namespace {

// While this is null, VDeleteProc::init presets box 623 as checked.
ConfirmDefault g_confirm_default = nullptr;

void redraw() {
  if (work_state().painted) work_window_paint();
}

std::vector<uint32_t> selected_lines() {
  std::vector<uint32_t> v;
  const uint32_t n = view_line_count();
  for (uint32_t i = 0; i < n; ++i)
    if ((view_line(i)->flags & (kLineFile | kLineSelected)) == (kLineFile | kLineSelected)) v.push_back(i);
  return v;
}

// Splits at the last dot after the last backslash or colon: "C:\DIR.A\NOTE.TXT" gives "NOTE" and
// "TXT". A dot in first place does not start an extension, so ".CFG" is all name.
void split_path_name(const std::string& path, std::string& name, std::string& ext) {
  size_t k = path.find_last_of("\\:");
  std::string last = k == std::string::npos ? path : path.substr(k + 1);
  size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    name = last;
    ext.clear();
  } else {
    name = last.substr(0, dot);
    ext = last.substr(dot + 1);
  }
}

std::string join_name(const std::string& dir, const std::string& name, const std::string& ext) {
  std::string s = dir;
  if (s.empty() || s.back() != '\\') s.push_back('\\');
  s += name;
  if (!ext.empty()) s += "." + ext;
  return s;
}

// VCOPY: a new name for a target that exists.
class NewNameProc : public ui::DialogProc {
 public:
  NewNameProc(std::string src, std::string dst, std::string name, std::string ext)
      : src_(std::move(src)), dst_(std::move(dst)), name(std::move(name)), ext(std::move(ext)) {}
  void init(ui::DialogHost& h) override {
    h.set_text(611, src_);
    h.set_text(612, dst_);
    h.set_text(613, name);
    h.set_text(614, ext);
    h.focus(613);
  }
  // OK writes the upper-cased fields back before checking them. An invalid part is emptied and the
  // dialog stays open; name and ext change only when both parts pass, so they hold a new choice
  // only after a result of 1.
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1 || notify != ui::kNotifyClicked) return;
    std::string n = cp::ansi_upper(h.get_text(613)), e = cp::ansi_upper(h.get_text(614));
    h.set_text(613, n);
    h.set_text(614, e);
    if (name_is_invalid(n.c_str())) {
      h.set_text(613, "");
      h.beep();
      return;
    }
    if (name_is_invalid(e.c_str())) {
      h.set_text(614, "");
      h.beep();
      return;
    }
    if (n.empty()) {
      show_error(e.empty() ? 2010 : 2011);
      return;
    }
    name = n;
    ext = e;
    h.end(1);
  }

 private:
  std::string src_, dst_;

 public:
  std::string name, ext;
};

class VDeleteProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    h.set_check(621, true);
    h.set_check(622, false);
    h.set_check(623, g_confirm_default ? g_confirm_default() : true);
  }
  // 621 and 622 exclude each other: a click on either sets both boxes. The result packs the
  // choices above a base of 1, which keeps OK apart from 0 for cancel: 622 and 623 checked give 1
  // + 2 + 4 = 7.
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 621 || id == 622) {
      h.set_check(621, id == 621);
      h.set_check(622, id == 622);
    } else if (id == 1) {
      h.end(1 | (h.checked(622) ? 2 : 0) | (h.checked(623) ? 4 : 0));
    } else if (id == 2) {
      h.end(0);
    }
  }
};

}  // namespace

void set_view_confirm_default(ConfirmDefault fn) { g_confirm_default = fn; }

int view_save_to(const char* path) {
  if (fs_exists(path) == 0) {
    show_error(2029);
    return 2029;
  }
  int h = fs_create_new(path);
  if (h < 0) {
    // The file may have appeared since the first check; the failed create is then reported as
    // 2029.
    int r = fs_exists(path) == 0 ? 2029 : fs_failure_text(2022);
    show_error(r);
    return r;
  }
  int r = view_store_write_to(h);
  // A close error counts only when the writing succeeded. The close comes before the delete below,
  // which removes a partly written file.
  if (fs_close(h) != 0 && r == 0) r = 2020;
  if (r) {
    fs_delete(path);
    show_error(r);
  }
  return r;
}

int view_save_as() {
  FileSelectRecord rec{};
  rec.mode = 1;
  rec.flags = 3;
  std::snprintf(rec.caption, sizeof rec.caption, "%s", text(3777));
  std::snprintf(rec.button, sizeof rec.button, "%s", text(3776));
  // The root of the drive that holds temporary files.
  std::snprintf(rec.directory, sizeof rec.directory, "C:\\");
  std::snprintf(rec.filter, sizeof rec.filter, "*.*");
  if (file_select(&rec, nullptr) != 0 || !rec.file[0]) return 0;
  std::string path = rec.directory;
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  path += rec.file;
  return view_save_to(path.c_str());
}

int view_copy_files() {
  if (require_target_path()) return 2009;
  std::vector<uint32_t> sel = selected_lines();
  if (sel.empty()) {
    show_error(2014);
    return 2014;
  }
  // VCOPY2 shows the file being copied; "Annuler" closes it, which stops after that file.
  ModelessWait dlg;
  if (!dlg.open("VCOPY2", std::make_shared<ModelessProc>())) {
    show_error(2012);
    return 2012;
  }
  const Pane& t = target_pane();
  std::string tdir;
  tdir.push_back(t.drive);
  tdir.push_back(':');
  tdir += t.path;
  int result = 0;
  for (uint32_t i : sel) {
    std::string src = view_line_path(i);
    std::string name, ext;
    split_path_name(src, name, ext);
    std::string dst = join_name(tdir, name, ext);
    bool give_up = false;
    // Asks again until the target name is free. Cancelling VCOPY ends the whole run with 3670, not
    // just this file.
    while (fs_exists(dst.c_str()) == 0) {
      show_error(2029);
      NewNameProc p(src, dst, name, ext);
      if (run_dialog("VCOPY", p) != 1) {
        give_up = true;
        break;
      }
      name = p.name;
      ext = p.ext;
      dst = join_name(tdir, name, ext);
    }
    if (give_up) {
      result = 3670;
      break;
    }
    dlg.host()->set_text(601, src);
    dlg.host()->set_text(602, dst);
    uint64_t size = 0;
    int r = fs_copy_file(false, src.c_str(), dst.c_str(), &size);
    if (r) {
      // The copy has shown its own message.
      result = r;
      break;
    }
    dlg.host()->set_text(601, "");
    dlg.host()->set_text(602, "");
    view_line(i)->flags |= kLineDone;
    if (!dlg.poll()) break;
  }
  // Copied lines lose their selection while those not reached keep it, so a second run takes up
  // the rest.
  for (uint32_t i = 0; i < view_line_count(); ++i)
    if (view_line(i)->flags & kLineDone) view_line(i)->flags &= uint16_t(~(kLineDone | kLineSelected));
  redraw();
  g_changed_drive = t.drive;
  return result;
}

int view_delete_files() {
  std::vector<uint32_t> sel = selected_lines();
  if (sel.empty()) {
    show_error(2014);
    return 2014;
  }
  VDeleteProc vp;
  int opts = run_dialog("VDELETE", vp);
  if (opts <= 0) return 0;
  const bool forced = (opts & 2) != 0, confirm = (opts & 4) != 0;
  DeleteConfirm dlg;
  if (!dlg.open()) {
    show_error(2012);
    return 2012;
  }
  int result = 0;
  char drive = 0;
  for (uint32_t i : sel) {
    std::string path = view_line_path(i);
    // With confirmation a single file can be skipped or the run ended; without it, a false from
    // dlg.pass ends the run.
    if (confirm) {
      int a = dlg.ask(path);
      if (a == DeleteConfirm::kClosed) break;
      if (a == DeleteConfirm::kNext) continue;
    } else if (!dlg.pass(path)) {
      break;
    }
    int r = forced ? fs_delete_forced(path.c_str(), true) : fs_delete(path.c_str());
    if (r) {
      show_error(r);
      result = r;
      break;
    }
    // Stays 0 when nothing was deleted, and g_changed_drive is then left alone.
    if (!path.empty()) drive = path[0];
    view_line(i)->flags |= kLineDone;
  }
  for (uint32_t i = 0; i < view_line_count(); ++i) {
    ViewLineRecord* rec = view_line(i);
    // Dropping kLineFile keeps selected_lines from picking the line again. The flags of a selected
    // file line go from 1 + 2 + 8 = 11 to 4.
    if (rec->flags & kLineDone) rec->flags = uint16_t((rec->flags & ~(kLineFile | kLineSelected | kLineDone)) | kLineStruck);
  }
  redraw();
  if (drive) g_changed_drive = drive;
  return result;
}

}  // namespace kv
