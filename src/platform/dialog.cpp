/*
 * Turns the text form of dialog templates into DialogTemplate objects and supplies the default
 * behaviour of dialog procedures. On first use find_dialog reads the .dlg resources, and
 * parse_dialogs splits each line with tokenize and builds the controls; the resulting list then
 * stays unchanged, so pointers into it remain valid. When a scroll bar is used, DialogProc::scroll
 * takes range and position from the host, lets scroll_target work out the new position, stores it
 * and reports it as a command.
 */
#include "platform/dialog.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/codepage.h"
#include "platform/resources.h"
#include "platform/text_fields.h"

namespace kv::ui {

// The first control with the id wins. The pointer refers into `controls` and is lost if that
// vector changes.
const ControlTemplate* DialogTemplate::find(int id) const {
  for (const auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

int DialogTemplate::radio_group(int id) const {
  int group = -1;
  for (const auto& c : controls) {
    if (c.kind != ControlKind::Radio) continue;
    // The first radio opens group 0 even without the flag. Radios flagged yes, no, yes, no get
    // groups 0, 0, 1, 1. A flag on another kind of control has no effect, as those are skipped
    // above.
    if (c.group || group < 0) ++group;
    if (c.id == id) return group;
  }
  return -1;
}

void DialogProc::command(DialogHost& host, int id, int notify) {
  (void)notify;
  // Other ids do nothing here, so an override must handle 1 and 2 itself or pass them on to keep
  // Ok and cancel working.
  if (id == 1) host.end(1);
  else if (id == 2) host.end(0);
}

void DialogProc::scroll(DialogHost& host, int id, ScrollAction action, int thumb) {
  int lo = 0, hi = 0;
  host.scroll_range(id, lo, hi);
  // A range of 0..100 gives a page of 10; ranges shorter than 10 still move by 1.
  int page = (hi - lo) / 10 > 0 ? (hi - lo) / 10 : 1;
  // The position is stored before the command goes out, so the handler already reads the new one.
  // The command is sent even if the position did not change.
  host.scroll_set_pos(id, scroll_target(action, host.scroll_pos(id), thumb, lo, hi, page));
  command(host, id, kNotifyScrolled);
}

int scroll_target(ScrollAction a, int pos, int thumb, int min, int max, int page,
                  bool to_multiple, int base) {
  // Also keeps floor_div from dividing by zero.
  if (page < 1) page = 1;
  // The wider type lets a step beyond the int range be clamped below instead of overflowing.
  long long v = pos;
  // The values base + k x page below and above pos (k may be negative).
  auto floor_div = [](long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
  switch (a) {
    case ScrollAction::LineUp: v = pos - 1LL; break;
    case ScrollAction::LineDown: v = pos + 1LL; break;
    case ScrollAction::PageUp:
      // The extra -1 makes the target lie strictly below pos: with base 0 and page 10, 25 goes to
      // 20 and 20 to 10. Rounding must go down for negatives too: pos 3 with base 5 gives floor(-3
      // / 10) = -1, hence -5.
      v = to_multiple ? base + (floor_div(pos - base - 1LL, page)) * page : pos - static_cast<long long>(page);
      break;
    case ScrollAction::PageDown:
      // Strictly above pos: both 20 and 25 go to 30.
      v = to_multiple ? base + (floor_div(pos - base, page) + 1) * page : pos + static_cast<long long>(page);
      break;
    case ScrollAction::Track: v = thumb; break;
    case ScrollAction::Top: v = min; break;
    case ScrollAction::Bottom: v = max; break;
  }
  // Clamping comes last, so at the ends of the range the result need not be a multiple.
  if (v < min) v = min;
  if (v > max) v = max;
  return static_cast<int>(v);
}

namespace {

bool kind_of(const std::string& w, ControlKind& k) {
  static const std::map<std::string, ControlKind> kinds = {
      {"TEXT", ControlKind::Text},       {"EDIT", ControlKind::Edit},
      {"MULTIEDIT", ControlKind::MultiEdit}, {"BUTTON", ControlKind::Button},
      {"CHECK", ControlKind::Check},     {"RADIO", ControlKind::Radio},
      {"LIST", ControlKind::List},       {"COMBO", ControlKind::Combo},
      {"GROUP", ControlKind::Group},     {"PROGRESS", ControlKind::Progress},
      {"FRAME", ControlKind::Frame},     {"HSCROLL", ControlKind::HScroll},
      {"VSCROLL", ControlKind::VScroll}, {"GRID", ControlKind::Grid},
      {"PICTURE", ControlKind::Picture}};
  auto it = kinds.find(w);
  if (it == kinds.end()) return false;
  k = it->second;
  return true;
}

// Splits a template line into words; a quoted word keeps its blanks, with \" and \\ undone.
bool tokenize(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted) {
  // Both vectors grow together, so quoted[k] describes words[k]. They are not cleared here; the
  // caller passes them empty.
  size_t i = 0;
  while (i < line.size()) {
    // Counting '\r' as a blank lets files with CRLF line ends parse.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') { ++i; continue; }
    if (line[i] == '"') {
      std::string w;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i];
        // A backslash before any other character is kept as it stands.
        if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          w += line[i + 1];
          i += 2;
          continue;
        }
        if (c == '"') { closed = true; ++i; break; }
        w += c;
        ++i;
      }
      if (!closed) return false;
      words.push_back(w);
      quoted.push_back(true);
      continue;
    }
    // A quote inside a bare word is an ordinary character and does not start a quoted one.
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    words.push_back(line.substr(i, j - i));
    quoted.push_back(false);
    i = j;
  }
  return true;
}


}  // namespace

// Appends to `out`; on an error, the dialogs read before it, even an unfinished one, stay there.
int parse_dialogs(const std::string& text, std::vector<DialogTemplate>& out) {
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  // Null outside a DIALOG..END block. It points into `out`, which grows only while this is null,
  // so a reallocation cannot leave it dangling.
  DialogTemplate* cur = nullptr;
  while (std::getline(in, line)) {
    ++lineno;
    std::vector<std::string> w;
    std::vector<bool> q;
    if (!tokenize(line, w, q)) return lineno;
    // A quoted first word starting with '#' is not a comment.
    if (w.empty() || (!q[0] && w[0][0] == '#')) continue;
    if (w[0] == "DIALOG") {
      if (cur || w.size() < 5 || !q[4]) return lineno;
      DialogTemplate t;
      t.name = w[1];
      if (!parse_int(w[2], t.w) || !parse_int(w[3], t.h)) return lineno;
      // Template files are UTF-8; characters outside 1252 become '?'.
      t.caption = cp::utf8_to_ansi(w[4]);
      for (size_t k = 5; k < w.size(); ++k) {
        if (w[k] == "modeless") t.modeless = true;
        else return lineno;
      }
      out.push_back(std::move(t));
      cur = &out.back();
      continue;
    }
    if (w[0] == "END") {
      if (!cur) return lineno;
      cur = nullptr;
      continue;
    }
    if (!cur) return lineno;
    ControlTemplate c;
    if (!kind_of(w[0], c.kind) || w.size() < 6) return lineno;
    if (!parse_int(w[1], c.id) || !parse_int(w[2], c.x) || !parse_int(w[3], c.y) ||
        !parse_int(w[4], c.w) || !parse_int(w[5], c.h))
      return lineno;
    // Done before the options are read; no option turns the tab stop back on.
    if (c.kind == ControlKind::Text || c.kind == ControlKind::Group ||
        c.kind == ControlKind::Frame || c.kind == ControlKind::Progress || c.kind == ControlKind::Grid ||
        c.kind == ControlKind::Picture)
      c.tabstop = false;
    bool have_text = false;
    for (size_t k = 6; k < w.size(); ++k) {
      const std::string& f = w[k];
      if (q[k]) {
        if (have_text) return lineno;
        c.text = cp::utf8_to_ansi(f);
        have_text = true;
      } else if (f == "default") c.is_default = true;
      else if (f == "group") c.group = true;
      else if (f == "disabled") c.disabled = true;
      else if (f == "hidden") c.hidden = true;
      else if (f == "notab") c.tabstop = false;
      else if (f == "center") c.align = 1;
      else if (f == "right") c.align = 2;
      else if (f == "multi") c.multi_select = true;
      else if (f == "sorted") c.sorted = true;
      else if (f == "password") c.password = true;
      else if (f == "fixed") c.fixed_font = true;
      else if (f == "oem") c.fixed_font = c.oem = true;
      else if (f.rfind("min=", 0) == 0) {
        if (!parse_int(f.substr(4), c.range_min)) return lineno;
      } else if (f.rfind("max=", 0) == 0) {
        if (!parse_int(f.substr(4), c.range_max)) return lineno;
      }
      else if (f.rfind("limit=", 0) == 0) {
        if (!parse_int(f.substr(6), c.limit)) return lineno;
      } else return lineno;
    }
    // Checked once all options are in, since min and max may come in either order. The defaults
    // count too: min=200 alone fails against 100.
    if (c.range_min > c.range_max) return lineno;
    cur->controls.push_back(std::move(c));
  }
  return cur ? lineno + 1 : 0;
}

const DialogTemplate* find_dialog(const std::string& name) {
  static std::once_flag once;
  static std::vector<DialogTemplate> all;
  std::call_once(once, [] {
    for (auto path : res::list("dialogs/")) {
      // The length test must come first, or size() - 4 would wrap around.
      if (path.size() < 4 || path.substr(path.size() - 4) != ".dlg") continue;
      std::vector<DialogTemplate> some;
      // One error drops all dialogs of that file, and find_dialog then returns nullptr for their
      // names.
      if (parse_dialogs(std::string(res::get(path)), some) == 0)
        for (auto& t : some) all.push_back(std::move(t));
    }
  });
  for (const auto& t : all)
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace kv::ui
