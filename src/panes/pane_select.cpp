/*
 * Changes which entries of a pane are selected, by kind or by a pattern or file group chosen in a
 * dialog. The commands check the pane's state, write the selected bits and repaint in full.
 * Because bits are set directly in bulk, the counts are recomputed or zeroed afterwards instead of
 * being adjusted entry by entry. The dialog only gathers choices: its result bits, name, extension
 * and group are applied after it has closed.
 */
#include "panes/pane_select.h"

#include <cstring>

#include "panes/pane_view.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {
namespace {

// The state check and the empty pane; true when the command goes on.
bool may_select(Pane& p) {
  // False covers both a bad state and an empty listing, so callers look at the state again: an
  // empty valid pane gives 0, a bad one 1.
  if (pane_check_state(p)) return false;
  return p.count > 0;
}

void set_kind(Pane& p, bool dirs, bool on) {
  for (int i = 0; i < p.count; ++i) {
    DirEntry& e = p.entries[i];
    // Entries of the other kind keep their bits, so selecting files adds to directories already
    // selected.
    if (entry_is_blank(e) || entry_is_dir(e) != dirs) continue;
    if (on) e.flags |= kFlagSelected;
    else e.flags &= uint8_t(~kFlagSelected);
  }
  pane_recount(p);
}

void wait_cursor(bool on) {
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(on);
}

}  // namespace

int select_all(Pane& p) {
  if (pane_check_state(p)) return 1;
  if (p.count == 0) return 0;
  set_kind(p, false, true);
  set_kind(p, true, true);
  pane_paint(p, kPaintFull);
  return 0;
}

int select_files(Pane& p) {
  if (!may_select(p)) return p.state == kPaneValid ? 0 : 1;
  set_kind(p, false, true);
  pane_paint(p, kPaintFull);
  return 0;
}

int select_directories(Pane& p) {
  if (!may_select(p)) return p.state == kPaneValid ? 0 : 1;
  set_kind(p, true, true);
  pane_paint(p, kPaintFull);
  return 0;
}

int select_none(Pane& p) {
  if (!may_select(p)) return p.state == kPaneValid ? 0 : 1;
  pane_clear_selection(p);
  pane_paint(p, kPaintFull);
  return 0;
}

void PatternProc::init(ui::DialogHost& host) {
  host.set_text(kPatName, "*");
  host.set_text(kPatExt, "*");
  host.set_check(kPatFiles, true);
  host.set_check(kPatDirs, false);
  host.set_check(kPatCancelPrevious, false);
  host.set_check(kPatDeselect, false);
  const GroupFilter& g = group_filter();
  host.list_clear(kPatGroupList);
  // Without groups the dialog ends at once with -1, which select_by_pattern treats like a cancel.
  if (!g.name_text || g.count <= 0) {
    host.end(-1);
    return;
  }
  for (int i = 0; i < g.count; ++i) host.list_add(kPatGroupList, g.name_text(i));
  // The row number later serves as the group number, so a list with missing rows cannot be used.
  if (host.list_count(kPatGroupList) != g.count) host.end(-1);
}

void PatternProc::command(ui::DialogHost& host, int id, int notify) {
  if (notify != ui::kNotifyClicked && id != kPatGroupList) return;
  const int choices = (host.checked(kPatCancelPrevious) ? kSelCancelPrevious : 0) |
                      (host.checked(kPatDeselect) ? kSelDeselect : 0);
  switch (id) {
    case kPatFilterButton: {
      std::string n = host.get_text(kPatName), e = host.get_text(kPatExt);
      char nb[64], eb[64];
      std::strncpy(nb, n.c_str(), 8);
      nb[8] = '\0';
      std::strncpy(eb, e.c_str(), 3);
      eb[3] = '\0';
      // Whatever had to be changed is written back to the fields with a beep, and the dialog stays
      // open for the user to confirm. "LONGFILENAME", for example, comes back as "LONGFILE".
      bool corrected = n.size() > 8 || e.size() > 3;
      corrected |= pattern_fix(nb) != 0;
      corrected |= pattern_fix(eb) != 0;
      if (!nb[0]) {
        std::strcpy(nb, "*");
        corrected = true;
      }
      // With neither kind checked nothing could match, so files are turned on and shown as a
      // correction.
      if (!host.checked(kPatFiles) && !host.checked(kPatDirs)) {
        host.set_check(kPatFiles, true);
        corrected = true;
      }
      if (corrected) {
        host.set_text(kPatName, nb);
        host.set_text(kPatExt, eb);
        host.beep();
        return;
      }
      // Kept in the object because the dialog's result carries only bits; select_by_pattern reads
      // them after the dialog ends.
      std::memcpy(name, nb, sizeof name);
      std::memcpy(ext, eb, sizeof ext);
      host.end(kSelFilter | (host.checked(kPatFiles) ? kSelFiles : 0) |
               (host.checked(kPatDirs) ? kSelDirs : 0) | choices);
      return;
    }
    case kPatGroupButton: {
      int g = host.list_selection(kPatGroupList);
      // No group chosen: the dialog stays open.
      if (g < 0) return;
      group = g;
      host.end(kSelGroup | kSelFiles | choices);
      return;
    }
    case 2:
      // 0 makes select_by_pattern leave the selection alone.
      host.end(0);
      return;
    default:
      return;
  }
}

void apply_pattern_selection(Pane& p, int bits, const char* name, const char* ext, int group) {
  if (!bits) return;
  wait_cursor(true);
  const bool deselect = bits & kSelDeselect;
  if (bits & kSelCancelPrevious) {
    for (int i = 0; i < p.count; ++i) {
      // When deselecting, cancelling the previous selection means starting from everything
      // selected: with *.TXT, all but the text files remain selected. Otherwise it starts from
      // nothing. Blanked entries are written too, but the recount skips them.
      if (deselect) p.entries[i].flags |= kFlagSelected;
      else p.entries[i].flags &= uint8_t(~kFlagSelected);
    }
  }
  const GroupFilter& g = group_filter();
  for (int i = 0; i < p.count; ++i) {
    DirEntry& e = p.entries[i];
    if (entry_is_blank(e)) continue;
    const bool dir = entry_is_dir(e);
    bool match;
    if (bits & kSelGroup) {
      // A group never holds directories.
      match = !dir && g.matches && g.matches(e.name, e.ext, group);
    } else {
      // An entry of a kind not asked for is skipped before matching and keeps the bit it has.
      if (dir ? !(bits & kSelDirs) : !(bits & kSelFiles)) continue;
      match = name_matches(e.name, e.ext, name, ext) != 0;
    }
    if (!match) continue;
    if (deselect) e.flags &= uint8_t(~kFlagSelected);
    else e.flags |= kFlagSelected;
  }
  // Makes the counts agree with the bits before the pane is painted.
  pane_recount(p);
  wait_cursor(false);
  pane_paint(p, kPaintFull);
}

int select_by_pattern(Pane& p) {
  if (pane_check_state(p)) return 1;
  PatternProc proc;
  int bits = run_dialog("PATTERN", proc);
  // Both a cancel and the -1 from a dialog that could not be filled end here without a change.
  if (bits <= 0) return 0;
  apply_pattern_selection(p, bits, proc.name, proc.ext, proc.group);
  return 0;
}

}  // namespace kv
