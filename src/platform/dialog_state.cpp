/*
 * Holds a running dialog as plain data and writes what it shows to the transcript. The constructor
 * fills one ControlState per control id from the template, and the procedure's calls then read and
 * change those entries, mostly through state(), which reports ids the template lacks. The
 * transcript functions go through the DialogHost interface, so they record the texts and states as
 * the procedure left them.
 */
#include "platform/dialog_state.h"

#include "platform/codepage.h"
#include "platform/ui.h"

namespace kv::ui {

DataDialogHost::DataDialogHost(const DialogTemplate& tpl) : tpl_(tpl), caption_(tpl.caption) {
  for (const auto& c : tpl.controls) {
    // Controls without an id get no entry; nothing can address them, and the transcript takes
    // their text from the template.
    if (c.id == -1) continue;
    auto& s = controls_[c.id];
    s.text = c.text;
    s.enabled = !c.disabled;
    s.visible = !c.hidden;
    s.limit = c.limit;
    // If several buttons are marked, the last one wins.
    if (c.kind == ControlKind::Button && c.is_default) default_ = c.id;
    if (c.kind == ControlKind::HScroll || c.kind == ControlKind::VScroll) {
      // A scroll bar starts at the low end of its range.
      s.scroll_min = s.scroll_pos = c.range_min;
      s.scroll_max = c.range_max;
    } else if (c.kind == ControlKind::Grid) {
      // The area in pixels, at the dialog units of the screen's window font.
      const Metrics m = backend() ? backend()->metrics() : Metrics{};
      // Only Grid controls get a grid, which is why grid() gives null for other kinds.
      s.grid = std::make_shared<CellGrid>();
      // A unit is a quarter of the average character width and an eighth of the line height.
      // Multiplying first keeps the fraction: 10 units at width 7 give 70 / 4 = 17 pixels, where
      // dividing first would give 14.
      s.grid->set_size(c.w * m.window.avg_width / 4, c.h * m.window.height / 8);
    } else if (c.kind == ControlKind::Picture) {
      // With no backend, a default Metrics stands in, so a host can be built without a screen.
      const Metrics m = backend() ? backend()->metrics() : Metrics{};
      s.picture.text = c.text;
      picture_window_sized(s.picture, c.w * m.window.avg_width / 4, c.h * m.window.height / 8);
    }
  }
}

void DataDialogHost::scroll_set_range(int id, int min, int max) {
  auto& s = state(id);
  // A reversed range collapses to the single value `min`, which keeps min <= max for the clamp in
  // scroll_set_pos.
  if (max < min) max = min;
  s.scroll_min = min;
  s.scroll_max = max;
  // Setting the old position again pulls it into the new range: 80 becomes 50 when the range
  // shrinks to 0..50.
  scroll_set_pos(id, s.scroll_pos);
}

void DataDialogHost::scroll_range(int id, int& min, int& max) {
  auto& s = state(id);
  min = s.scroll_min;
  max = s.scroll_max;
}

void DataDialogHost::scroll_set_pos(int id, int pos) {
  auto& s = state(id);
  s.scroll_pos = pos < s.scroll_min ? s.scroll_min : pos > s.scroll_max ? s.scroll_max : pos;
}

// Looks the id up directly instead of through state(), so an unknown id gives null without an
// error and without adding an entry.
CellGrid* DataDialogHost::grid(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.grid.get();
}

PicturePaint DataDialogHost::picture_paint(int id) {
  auto it = controls_.find(id);
  const ControlTemplate* t = tpl_.find(id);
  // The kind has to be checked because set_text fills picture.text for every control.
  if (it == controls_.end() || !t || t->kind != ControlKind::Picture) return {};
  return picture_window_paint(it->second.picture);
}

ControlState& DataDialogHost::state(int id) {
  auto it = controls_.find(id);
  if (it != controls_.end()) return it->second;
  // A procedure names only controls its template has.
  binding_error(tpl_.name + ": the procedure asks for control " + std::to_string(id) +
                ", which the template lacks");
  // If binding_error returns, the call goes on with a fresh entry. It stays in controls_, so later
  // calls with this id find it and report nothing.
  return controls_[id];
}

void DataDialogHost::set_text(int id, const std::string& ansi) {
  auto& s = state(id);
  s.text = ansi;
  // The limit counts bytes, which in ANSI text are characters; 0 means no limit.
  if (s.limit > 0 && static_cast<int>(s.text.size()) > s.limit) s.text.resize(s.limit);
  // Taken after the cut, so both texts agree; for a picture window this changes which bitmap it
  // names.
  s.picture.text = s.text;
}

std::string DataDialogHost::get_text(int id) { return state(id).text; }

void DataDialogHost::set_check(int id, bool on) { state(id).checked = on; }

void DataDialogHost::tick_radio(int id) {
  int group = tpl_.radio_group(id);
  // Controls that are no radios have group -1 and cannot match here. If `id` itself is no radio,
  // nothing is cleared and it is simply checked. set_check alone leaves the rest of the group as
  // it was.
  if (group >= 0)
    for (const auto& c : tpl_.controls)
      if (c.id != id && tpl_.radio_group(c.id) == group) set_check(c.id, false);
  set_check(id, true);
}

void DataDialogHost::list_clear(int id) {
  auto& s = state(id);
  s.items.clear();
  s.selected.clear();
  s.selection = -1;
}

void DataDialogHost::list_add(int id, const std::string& ansi) {
  auto& s = state(id);
  s.items.push_back(ansi);
  // `selected` must stay as long as `items`, because the selection methods check an index against
  // `items` and then use it on `selected`.
  s.selected.push_back(false);
}

std::string DataDialogHost::list_item(int id, int index) {
  auto& s = state(id);
  if (index < 0 || index >= static_cast<int>(s.items.size())) return {};
  return s.items[index];
}

void DataDialogHost::list_select(int id, int index) {
  auto& s = state(id);
  // -1 is accepted and means no selection; other indexes outside the list leave everything as it
  // was.
  if (index < -1 || index >= static_cast<int>(s.items.size())) return;
  s.selection = index;
  const ControlTemplate* t = tpl_.find(id);
  // A single-selection list keeps one flag at most, and -1 clears them all. In a multi-select list
  // the index is added to the flags already set, and -1 resets only `selection`.
  if (!(t && t->multi_select)) {
    for (size_t i = 0; i < s.selected.size(); ++i) s.selected[i] = static_cast<int>(i) == index;
  } else if (index >= 0) {
    s.selected[index] = true;
  }
}

std::vector<int> DataDialogHost::list_selections(int id) {
  std::vector<int> r;
  auto& s = state(id);
  for (size_t i = 0; i < s.selected.size(); ++i)
    if (s.selected[i]) r.push_back(static_cast<int>(i));
  return r;
}

// Changes just this flag: `selection` and the other items' flags stay, even in a single-selection
// list.
void DataDialogHost::list_set_selected(int id, int index, bool on) {
  auto& s = state(id);
  if (index < 0 || index >= static_cast<int>(s.items.size())) return;
  s.selected[index] = on;
}

void DataDialogHost::beep() {
  if (backend()) backend()->beep();
}

void transcript_dialog(const DialogTemplate& tpl, DialogHost& host, const char* verb) {
  if (!transcript_on()) return;
  // What the user sees: the texts as the procedure left them, of the controls it shows.
  transcript(std::string(verb) + " " + tpl.name + " \"" + cp::ansi_to_utf8(host.caption_text()) + "\"");
  for (const auto& c : tpl.controls) {
    // The id test comes first because a control without an id has no state to ask for; such
    // controls are written whatever happens.
    if (c.id != -1 && !host.visible(c.id)) continue;
    std::string label = c.id == -1 ? c.text : host.get_text(c.id), t;
    switch (c.kind) {
      case ControlKind::Text:
      case ControlKind::Edit:
      case ControlKind::Group:
        t = label;
        break;
      case ControlKind::Check:
      case ControlKind::Radio:
        t = std::string(c.id != -1 && host.checked(c.id) ? "[x] " : "[ ] ") + label;
        break;
      case ControlKind::Button:
        t = "<" + label + ">";
        break;
      case ControlKind::Grid: {
        // The cells' own states, one digit or letter each (a short map only).
        const CellGrid* g = c.id == -1 ? nullptr : host.grid(c.id);
        if (!g || g->count() == 0) continue;
        t = "cells " + std::to_string(g->count());
        // Longer maps are recorded by their count alone.
        if (g->count() <= 512) {
          t += " ";
          for (int i = 0; i < g->count(); ++i) {
            const int v = g->cell(i).state;
            // State 7 is written as '7', 12 as 'c', and 36 or more as '*'.
            t += static_cast<char>(v < 10 ? '0' + v : v < 36 ? 'a' + (v - 10) : '*');
          }
        }
        break;
      }
      case ControlKind::Picture: {
        // What the window painted: its size, then the bitmap and where it went.
        if (c.id == -1) continue;
        const PicturePaint p = host.picture_paint(c.id);
        t = "picture " + std::to_string(p.fill_w) + "x" + std::to_string(p.fill_h);
        if (p.bitmap)
          t += " " + p.bitmap_name + " " + std::to_string(p.bitmap->w) + "x" + std::to_string(p.bitmap->h) +
               " at " + std::to_string(p.x) + "," + std::to_string(p.y);
        else
          t += " white";
        break;
      }
      case ControlKind::HScroll:
      case ControlKind::VScroll: {
        if (c.id == -1) continue;
        int lo = 0, hi = 0;
        host.scroll_range(c.id, lo, hi);
        t = "scroll " + std::to_string(host.scroll_pos(c.id)) + " (" + std::to_string(lo) + ".." +
            std::to_string(hi) + ")";
        break;
      }
      // Multi-line edits, lists, combos, progress bars and frames are not recorded.
      default:
        continue;
    }
    if (t.empty()) continue;
    // Texts of `oem` controls are code page 437 bytes and would come out as wrong characters if
    // read as ANSI.
    transcript("  " + std::to_string(c.id) + ": " + (c.oem ? cp::oem_to_utf8(t) : cp::ansi_to_utf8(t)));
  }
}

void transcript_dialog_end(DialogHost& host, int pressed, int result) {
  if (!transcript_on()) return;
  const DialogTemplate& tpl = host.tpl();
  std::string b;
  // A button's label is read from the host because the procedure may have changed it; other kinds
  // use the template text. An id the template lacks leaves the label out. Pressing Ok in a dialog
  // named X gives: END X press 1 "Ok" -> 1.
  if (const ControlTemplate* c = tpl.find(pressed))
    b = " \"" + cp::ansi_to_utf8(c->kind == ControlKind::Button ? host.get_text(pressed) : c->text) + "\"";
  transcript("END " + tpl.name + " press " + std::to_string(pressed) + b + " -> " +
             std::to_string(result));
}

}  // namespace kv::ui
