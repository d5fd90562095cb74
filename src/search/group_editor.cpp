// The group editor (9114, dialog MULTIPATT): the fifteen groups edited on a copy, written
// to GROUP.KV2 on "Ok".
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "search/group_editor.h"
#include "search/groups.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {
namespace {

constexpr int kList = 461, kTitle = 462, kPositive = 463, kNegative = 464, kFirstExt = 451;

// Edits stay in the controls until store() copies them into the table, which happens when another
// group is selected and on "Ok". shown_ is the group whose fields are on screen, and title_edited_
// tells store() whether its title has to be written.
class GroupEditor : public ui::DialogProc {
 public:
  explicit GroupEditor(GroupTable& t) : t_(t) {}
  void init(ui::DialogHost& h) override {
    fill(h);
    show(h, 0);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == kTitle && notify == ui::kNotifyChanged) {
      title_edited_ = true;
    } else if (id == kList && notify == ui::kNotifySelChange) {
      // The new selection is read before store(), which may refill the list and select the old
      // group again.
      const int next = h.list_selection(kList);
      store(h);
      if (next >= 0) show(h, next);
    } else if ((id == kPositive || id == kNegative) && notify == ui::kNotifyClicked) {
      explain(h, h.checked(kNegative));
    } else if (id == 1) {
      store(h);
      h.end(1);
    } else if (id == 2) {
      // Groups left by an earlier selection change are already stored in t_, so a caller that
      // wants to drop them must pass a copy.
      h.end(0);
    }
  }

 private:
  void fill(ui::DialogHost& h) {
    h.list_clear(kList);
    for (int i = 0; i < kGroupCount; ++i) h.list_add(kList, group_name_text(t_, i));
  }
  void explain(ui::DialogHost& h, bool negative) {
    h.set_text(465, text_str(negative ? 2689 : 2691));
    h.set_text(466, text_str(negative ? 2690 : 2692));
  }
  void show(ui::DialogHost& h, int index) {
    shown_ = index;
    title_edited_ = false;
    const GroupRecord& g = t_.group[index];
    h.list_select(kList, index);
    h.set_text(kTitle, g.title);
    h.set_check(kPositive, g.mode != kGroupNegative);
    h.set_check(kNegative, g.mode == kGroupNegative);
    for (int k = 0; k < kGroupExtCount; ++k) h.set_text(kFirstExt + k, g.ext[k]);
    explain(h, g.mode == kGroupNegative);
    const bool editable = index != 0;   // "Tous les fichiers" stays as it is
    for (int id : {kTitle, kPositive, kNegative}) h.enable(id, editable);
    for (int k = 0; k < kGroupExtCount; ++k) h.enable(kFirstExt + k, editable);
    // Cleared a second time in case filling the title control above reported a change of its own.
    title_edited_ = false;
  }
  void store(ui::DialogHost& h) {
    // Group 0 is never written back; its controls are disabled too.
    if (shown_ <= 0) return;
    GroupRecord& g = t_.group[shown_];
    g.mode = h.checked(kNegative) ? kGroupNegative : kGroupPositive;
    for (int k = 0; k < kGroupExtCount; ++k) {
      // Three characters at most leave the fourth byte of the field as the NUL: "html" is stored
      // as "HTM".
      std::string x = cp::ansi_upper(h.get_text(kFirstExt + k).substr(0, 3));
      // "[X]" is let through before the name check because it marks files without an extension;
      // another invalid entry becomes "", a free slot.
      if (x != "[X]" && name_is_invalid(x.c_str())) x.clear();
      std::memset(g.ext[k], 0, sizeof g.ext[k]);
      std::memcpy(g.ext[k], x.data(), x.size());
    }
    if (title_edited_) {
      const std::string title = h.get_text(kTitle).substr(0, kGroupTitleMax);
      std::memset(g.title, 0, sizeof g.title);
      std::memcpy(g.title, title.data(), title.size());
      // The list shows the titles, so it is rebuilt from the table; that clears it, and the
      // selection has to be set again.
      fill(h);
      h.list_select(kList, shown_);
    }
    title_edited_ = false;
  }

  GroupTable& t_;
  int shown_ = 0;
  bool title_edited_ = false;
};

}  // namespace

int edit_group_table(GroupTable& t) {
  GroupEditor p(t);
  return run_dialog("MULTIPATT", p);
}

void edit_groups(int) {
  GroupTable copy = g_groups;
  if (edit_group_table(copy) != 1) return;
  force_group_zero(copy);
  g_groups = copy;
  // save_groups() writes g_groups, so the copy must be assigned first.
  save_groups();
}

}  // namespace kv
