// The association editor (9190, dialog LINKEXT): the [Extensions] keys of WIN.INI listed,
// added, deleted and changed, each change written through the profile functions.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "programs/program_menu.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/profile.h"

namespace kv {
namespace {

constexpr int kList = 443, kNew = 444, kDelete = 445, kModify = 446;
constexpr int kExt = 447, kCall = 448, kLine1 = 449, kLine2 = 450;
constexpr const char* kSection = "Extensions";

// One row of the list. Rows and links_ share their order, so a selected row number indexes links_
// directly.
struct Link {
  std::string ext, value;
};

std::vector<Link> read_links() {
  std::vector<Link> out;
  ProfileText ini;
  if (!profile_load(windows_file("win.ini"), &ini)) return out;
  for (const auto& k : ini.keys(kSection)) {
    // Names longer than three characters cannot be file extensions here and are left out of the
    // list, though they stay in the file.
    if (k.empty() || k.size() > 3) continue;
    std::string v;
    ini.get(kSection, k, &v);
    out.push_back({k, v});
  }
  return out;
}

// LINKEXT2 (new: both fields), LINKEXT3 (question), LINKEXT4 (change: the call).
class LinkDialog : public ui::DialogProc {
 public:
  // The kind must match the template passed to run_dialog, because init and command choose the
  // fields they touch by it.
  LinkDialog(int kind, std::string ext, std::string value) : kind_(kind), ext_(std::move(ext)), value_(std::move(value)) {}
  void init(ui::DialogHost& h) override {
    char line[200];
    if (kind_ == 3) {
      h.set_text(kLine1, text_str(2768));
      std::snprintf(line, sizeof line, text_str(2769).c_str(), ext_.c_str());
      h.set_text(kLine2, line);
    } else if (kind_ == 4) {
      std::snprintf(line, sizeof line, text_str(2770).c_str(), ext_.c_str());
      h.set_text(kLine1, line);
      // The limit grows to the stored length, so a call longer than 199 characters can be edited
      // whole.
      h.set_limit(kCall, std::max<int>(199, static_cast<int>(value_.size())));
      h.set_text(kCall, value_);
    }
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1) return;
    if (kind_ == 2) ext_ = h.get_text(kExt);
    if (kind_ != 3) {
      value_ = h.get_text(kCall);
      // An empty field keeps the dialog open after the message. The question (kind 3) has no
      // fields and skips this.
      if ((kind_ == 2 && ext_.empty()) || value_.empty()) {
        show_error(2010);
        return;
      }
    }
    h.end(1);
  }
  const std::string& ext() const { return ext_; }
  const std::string& value() const { return value_; }

 private:
  int kind_;
  std::string ext_, value_;
};

class Associations : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    links_ = read_links();
    fill(h, 0);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    const int i = h.list_selection(kList);
    // A double click on a row is turned into the Modify command; other notifications that are not
    // clicks end here.
    if (id == kList && notify == ui::kNotifyDblClick) id = kModify;
    else if (notify != ui::kNotifyClicked) return;
    if (id == 1 || id == 2) {
      h.end(0);
    } else if (id == kNew) {
      LinkDialog d(2, "", "");
      if (run_dialog("LINKEXT2", d) != 1) return;
      std::string v;
      ProfileText ini;
      profile_load(windows_file("win.ini"), &ini);
      // The file is asked rather than links_, because links_ lacks the names that read_links
      // skipped.
      if (ini.get(kSection, d.ext(), &v)) {
        show_error(2109);
        return;
      }
      if (!write_profile_string(kSection, d.ext().c_str(), d.value().c_str())) return;
      // The list is changed only after the write has succeeded, here as in the other two branches,
      // so it does not show an entry that was refused.
      links_.push_back({d.ext(), d.value()});
      fill(h, static_cast<int>(links_.size()) - 1);
    } else if (id == kDelete && i >= 0) {
      LinkDialog d(3, links_[i].ext, "");
      if (run_dialog("LINKEXT3", d) != 1) return;
      // A null value asks for the key to be removed, not emptied.
      if (!write_profile_string(kSection, links_[i].ext.c_str(), nullptr)) return;
      links_.erase(links_.begin() + i);
      // The same row number now means the following entry.
      fill(h, i);
    } else if (id == kModify && i >= 0) {
      LinkDialog d(4, links_[i].ext, links_[i].value);
      // An unchanged call counts as a cancel and nothing is written.
      if (run_dialog("LINKEXT4", d) != 1 || d.value() == links_[i].value) return;
      if (!write_profile_string(kSection, links_[i].ext.c_str(), d.value().c_str())) return;
      links_[i].value = d.value();
      fill(h, i);
    }
  }

 private:
  void fill(ui::DialogHost& h, int select) {
    h.list_clear(kList);
    for (const auto& l : links_) h.list_add(kList, l.ext + "=" + l.value);
    const bool any = !links_.empty();
    // Capping the row handles deletion at the end: with the last of 5 entries gone, row 4 becomes
    // row 3.
    if (any) h.list_select(kList, std::min<int>(select, static_cast<int>(links_.size()) - 1));
    h.enable(kList, any);
    h.enable(kDelete, any);
    h.enable(kModify, any);
    // With an empty list Modify is disabled, so the default moves to New.
    h.set_default(any ? kModify : kNew);
  }
  std::vector<Link> links_;
};

}  // namespace

void edit_associations(int) {
  Associations proc;
  run_dialog("LINKEXT", proc);
}

}  // namespace kv
