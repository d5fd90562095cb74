/*
 * Reads menu descriptions from text, derives the bars of the three user levels from the expert
 * menu, and installs the one in force in the backend. load_menus runs MenuParser over the
 * resources and keeps the results in the single Menus object; the lookups load it on first use
 * through ensure_loaded. Grey and check marks are worked out again when a bar is fetched, because
 * options and program entries change during the run. The bars handed out are pointers or
 * references into that object, so a new load_menus makes them stale.
 */
#include "shell/menus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/resources.h"
#include "platform/text_fields.h"
#include "platform/ui.h"
#include "shell/command_table.h"
#include "shell/options.h"

namespace kv {
namespace {

// The index is the user level. Only the third menu is taken from the resources as the main menu;
// the other two names are given to bars derived from it.
constexpr const char* kMainMenuNames[3] = {"MainMenu1", "MainMenu2", "MainMenu3"};
// load_menus fails unless each of these is present.
constexpr const char* kWorkMenuNames[] = {"Cw01Menu", "Cw02Menu", "Cw11Menu", "Cw12Menu",
                                          "Cw13Menu"};
constexpr int kLevelCommands[3] = {9118, 9113, 9137};
// Bounds the recursion of MenuParser::items. The bar itself is depth 0 and a POPUP is refused at
// depth 8, so eight pop-ups can be nested and a ninth is an error.
constexpr int kMaxDepth = 8;  // pop-ups within pop-ups

// ---- reading a .menu file ----------------------------------------------------------------

struct Line {
  // Counted from 1 in the original text, blank and comment lines included, so that error messages
  // point at the right place.
  int number;
  std::string text;  // trimmed
};


// First word of `s` and the rest after the blanks that follow it.
std::string first_word(const std::string& s, std::string& rest) {
  size_t e = 0;
  while (e < s.size() && !std::isspace(static_cast<unsigned char>(s[e]))) ++e;
  // Must be copied before rest is written: item() passes the same string as s and as rest.
  std::string w = s.substr(0, e);
  rest = trim_blanks(std::string_view(s).substr(e));
  return w;
}

// A quoted text making up the whole of `s`: \t, \\ and \" are its escapes. The result is
// ANSI.
bool quoted_text(const std::string& s, std::string& ansi, std::string& why) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
    why = "a text in double quotes is expected";
    return false;
  }
  std::string utf8;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      why = "a double quote inside a text must be written \\\"";
      return false;
    }
    if (c != '\\') {
      utf8 += c;
      continue;
    }
    // The backslash stands right before the closing quote. Without this test that quote would be
    // taken as escaped and the text would have no end.
    if (i + 2 >= s.size()) {
      why = "the text ends with a lone backslash";
      return false;
    }
    char n = s[++i];
    if (n == 't') utf8 += '\t';
    else if (n == '\\') utf8 += '\\';
    else if (n == '"') utf8 += '"';
    else {
      why = std::string("unknown escape \\") + n;
      return false;
    }
  }
  // The exact conversion fails on a character ANSI cannot hold, so the file is refused instead of
  // showing a changed text.
  if (!cp::utf8_to_ansi_exact(utf8, ansi)) {
    why = "the text has a character outside the ANSI code page";
    return false;
  }
  return true;
}

// Recursive descent over the trimmed lines. pos_ is the one reading position shared by all nesting
// levels, and each level leaves it on the first line it did not use. The parser keeps references
// to out and why, so both must outlive it. A menu is added to out only once it is complete.
class MenuParser {
 public:
  MenuParser(std::vector<Line> lines, std::vector<MenuResource>& out, std::string& why)
      : lines_(std::move(lines)), out_(out), why_(why) {}

  bool run() {
    while (pos_ < lines_.size()) {
      std::string rest;
      std::string kw = first_word(lines_[pos_].text, rest);
      if (kw != "MENU") return fail("MENU expected");
      if (rest.empty() || rest.find_first_of(" \t") != std::string::npos)
        return fail("MENU needs one name");
      // Compares only with the menus already in out_, which parse_menu_file starts empty for each
      // text.
      for (const auto& m : out_)
        if (m.bar.name == rest) return fail("menu " + rest + " given twice");
      ++pos_;
      MenuResource m;
      m.bar.name = rest;
      if (!items(m, m.bar.items, 0)) return false;
      // If there are no items, nothing was read after the MENU line, so pos_ - 1 is still that
      // line.
      if (m.bar.items.empty())
        return fail_at(lines_[pos_ - 1].number, "menu " + rest + " is empty");
      out_.push_back(std::move(m));
    }
    return true;
  }

 private:
  // Reports the current line, or the last one when the text has run out, or 0 when there were no
  // lines at all.
  bool fail(const std::string& what) {
    int line = 0;
    if (pos_ < lines_.size()) line = lines_[pos_].number;
    else if (!lines_.empty()) line = lines_.back().number;
    return fail_at(line, what);
  }
  bool fail_at(int line, const std::string& what) {
    why_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  // Items up to END (depth > 0) or the next MENU / the end of the text (depth 0).
  bool items(MenuResource& m, std::vector<ui::MenuItem>& into, int depth) {
    while (pos_ < lines_.size()) {
      // The reference stays good through the recursion below because lines_ does not change during
      // parsing.
      const Line& ln = lines_[pos_];
      std::string rest;
      std::string kw = first_word(ln.text, rest);
      // Tested before pos_ moves on, so run() finds the MENU line still unread and starts the next
      // menu with it.
      if (kw == "MENU") {
        if (depth > 0) return fail("END expected before MENU");
        return true;
      }
      ++pos_;
      if (kw == "END") {
        if (depth == 0) return fail_at(ln.number, "END without POPUP");
        return true;
      }
      if (kw == "SEPARATOR") {
        if (!rest.empty()) return fail_at(ln.number, "SEPARATOR takes nothing");
        ui::MenuItem it;
        it.separator = true;
        into.push_back(std::move(it));
        continue;
      }
      if (kw == "POPUP") {
        if (depth >= kMaxDepth) return fail_at(ln.number, "pop-ups nested too deeply");
        ui::MenuItem it;
        std::string why;
        if (!quoted_text(rest, it.text, why)) return fail_at(ln.number, why);
        // The same m goes down into the pop-up, so levels, check marks and the duplicate test
        // cover the whole menu and not just one pop-up.
        if (!items(m, it.items, depth + 1)) return false;  // true only after its END
        if (it.items.empty()) return fail_at(ln.number, "empty POPUP");
        into.push_back(std::move(it));
        continue;
      }
      if (kw == "ITEM") {
        if (!item(m, ln, rest, into)) return false;
        continue;
      }
      return fail_at(ln.number, "unknown word " + kw);
    }
    if (depth > 0) return fail("POPUP without END");
    return true;
  }

  bool item(MenuResource& m, const Line& ln, std::string rest, std::vector<ui::MenuItem>& into) {
    std::string num = first_word(rest, rest);
    char* end = nullptr;
    long id = std::strtol(num.c_str(), &end, 10);
    // The whole word must be a number from 1 to 65535; "12a" fails because strtol stops at the
    // "a".
    if (num.empty() || *end || id <= 0 || id > 65535)
      return fail_at(ln.number, "ITEM needs a command number");
    ui::MenuItem it;
    it.id = static_cast<int>(id);
    int level = kLevelBeginner;
    bool checkable = false;
    // Stops at the opening quote. If the line ends before one comes, rest is empty and quoted_text
    // reports the missing text.
    while (!rest.empty() && rest.front() != '"') {
      std::string f = first_word(rest, rest);
      if (f == "B") level = kLevelBeginner;
      else if (f == "I") level = kLevelIntermediate;
      else if (f == "E") level = kLevelExpert;
      else if (f == "check") checkable = true;
      else if (f == "checked") checkable = it.checked = true;
      else if (f == "grayed") it.grayed = true, m.grayed.insert(it.id);
      else return fail_at(ln.number, "unknown flag " + f);
    }
    std::string why;
    if (!quoted_text(rest, it.text, why)) return fail_at(ln.number, why);
    // The maps are keyed by command number, so a number may stand only once in a menu.
    if (m.min_level.count(it.id)) return fail_at(ln.number, "command " + num + " given twice");
    m.min_level[it.id] = level;
    if (checkable) m.checkable.insert(it.id);
    into.push_back(std::move(it));
    return true;
  }

  std::vector<Line> lines_;
  size_t pos_ = 0;
  std::vector<MenuResource>& out_;
  std::string& why_;
};

// ---- level menus -------------------------------------------------------------------------

void filter_items(const std::vector<ui::MenuItem>& from, const MenuResource& m, int level,
                  std::vector<ui::MenuItem>& to) {
  for (const auto& it : from) {
    if (it.separator) {
      // No separator is placed first or after another one. With A, separator, B, separator, C and
      // B above the level, the result is A, separator, C.
      if (!to.empty() && !to.back().separator) to.push_back(it);
      continue;
    }
    if (!it.items.empty()) {
      // The copy keeps the pop-up's text and gets only the entries allowed at this level; a pop-up
      // left with none is dropped.
      ui::MenuItem p = it;
      p.items.clear();
      filter_items(it.items, m, level, p.items);
      if (!p.items.empty()) to.push_back(std::move(p));
      continue;
    }
    auto lv = m.min_level.find(it.id);
    if (lv == m.min_level.end() || lv->second <= level) to.push_back(it);
  }
  // One removal is enough, since two separators never stand together.
  if (!to.empty() && to.back().separator) to.pop_back();
}

// Counts the entries that can be chosen: pop-ups count only through their contents, and separators
// and items with number 0 not at all.
int count_commands(const std::vector<ui::MenuItem>& items) {
  int n = 0;
  for (const auto& it : items) {
    if (it.separator) continue;
    if (!it.items.empty()) n += count_commands(it.items);
    else if (it.id) ++n;
  }
  return n;
}

// Searches depth first and gives the first match. The pointer leads into the vector, so it is good
// only until the items are changed.
ui::MenuItem* find_item(std::vector<ui::MenuItem>& items, int command) {
  for (auto& it : items) {
    if (it.separator) continue;
    if (!it.items.empty()) {
      if (auto* f = find_item(it.items, command)) return f;
    } else if (it.id == command) {
      return &it;
    }
  }
  return nullptr;
}

// ---- the menus of the run ----------------------------------------------------------------

struct Menus {
  // Set even when loading fails, so ensure_loaded does not read the resources again on every
  // lookup.
  bool tried = false;
  // Stays 2076 until a load has gone through completely.
  int result = 2076;
  MenuResource expert;
  ui::MenuBar levels[3];
  std::map<std::string, MenuResource> work;
  // Kept apart from the bars, so the texts survive a new load and are put into the derived bars
  // again.
  std::string program[kProgramMenuEntries];
  MenuCheckFn check = nullptr;
  // Points into levels or work, or is null when no menu is set.
  const ui::MenuBar* installed = nullptr;
  bool editing = false;
};

Menus& menus() {
  static Menus m;
  return m;
}

void ensure_loaded() {
  if (!menus().tried) load_menus();
}

bool is_main_bar(const ui::MenuBar* b) {
  Menus& m = menus();
  return b == &m.levels[0] || b == &m.levels[1] || b == &m.levels[2];
}

bool program_item(int id) { return id >= kProgramMenuFirst && id < kProgramMenuFirst + kProgramMenuEntries; }

// An item is grey when its file says so, when it is a program-menu entry without a text,
// and when its command is not built yet.
void apply_grey(std::vector<ui::MenuItem>& items, const MenuResource& from) {
  for (auto& it : items) {
    if (!it.items.empty()) {
      apply_grey(it.items, from);
      continue;
    }
    if (it.separator || !it.id) continue;
    bool off = from.grayed.count(it.id) != 0 || !command_built(it.id);
    // For a program entry the text replaces the file's grayed flag: an entry without a text is
    // grey, one with a text is grey only if its command is not built.
    if (program_item(it.id)) off = menus().program[it.id - kProgramMenuFirst].empty() || !command_built(it.id);
    it.grayed = off;
  }
}

void apply_program_items(ui::MenuBar& bar) {
  // An entry filtered out at this level is not found and is skipped.
  for (int k = 0; k < kProgramMenuEntries; ++k)
    if (auto* it = find_item(bar.items, kProgramMenuFirst + k)) it->text = menus().program[k];
  apply_grey(bar.items, menus().expert);
}

void apply_checks(ui::MenuBar& bar) {
  for (int c : menus().expert.checkable)
    if (auto* it = find_item(bar.items, c)) it->checked = menu_item_checked(c);
}

}  // namespace

bool parse_menu_file(std::string_view utf8, std::vector<MenuResource>& out, std::string& why) {
  std::vector<Line> lines;
  int number = 0;
  size_t start = 0;
  // The <= allows a last pass over the empty rest after a final newline; it gives an empty line,
  // which is dropped, and the loop ends.
  while (start <= utf8.size()) {
    size_t nl = utf8.find('\n', start);
    std::string_view raw =
        utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    ++number;
    std::string t = trim_blanks(raw);
    if (!t.empty() && t[0] != '#') lines.push_back({number, t});
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // Menus collect here first, so a text with an error adds nothing to out.
  std::vector<MenuResource> got;
  MenuParser p(std::move(lines), got, why);
  if (!p.run()) return false;
  for (auto& m : got) out.push_back(std::move(m));
  return true;
}

ui::MenuBar derive_level_menu(const MenuResource& expert, int level, const std::string& name) {
  ui::MenuBar bar;
  bar.name = name;
  filter_items(expert.bar.items, expert, level, bar.items);
  return bar;
}

int load_menus() {
  Menus& m = menus();
  // Marked before any work, and the result and the installed pointer are reset, so an early return
  // leaves a failed load and no installed menu.
  m.tried = true;
  m.result = 2076;
  m.installed = nullptr;
  std::vector<MenuResource> all;
  // All files are parsed before any stored menu is replaced; the first bad one ends the load with
  // its reason in the transcript.
  for (auto name : res::list("menus/")) {
    if (name.size() < 5 || name.substr(name.size() - 5) != ".menu") continue;
    std::string why;
    if (!parse_menu_file(res::get(name), all, why)) {
      ui::transcript("menu resource " + std::string(name) + ": " + why);
      return m.result;
    }
  }
  m.work.clear();
  bool have_expert = false;
  for (auto& r : all) {
    if (r.bar.name == kMainMenuNames[2]) {
      m.expert = std::move(r);
      have_expert = true;
    } else {
      // A name that comes up again in a later file replaces the earlier menu.
      m.work[r.bar.name] = std::move(r);
    }
  }
  if (!have_expert) return m.result;
  for (const char* w : kWorkMenuNames)
    if (!m.work.count(w)) return m.result;
  // Needs the new expert menu in place, because both the filter and the grey marks read it.
  for (int l = 0; l < 3; ++l) {
    m.levels[l] = derive_level_menu(m.expert, l, kMainMenuNames[l]);
    apply_program_items(m.levels[l]);
  }
  m.result = 0;
  return 0;
}

// Brings the check and grey marks up to date on each call, and clamps levels outside 0 to 2. After
// a failed load it still returns a bar, so install_main_menu looks at the result before using it.
const ui::MenuBar& main_menu(int level) {
  ensure_loaded();
  level = std::clamp(level, 0, 2);
  ui::MenuBar& bar = menus().levels[level];
  apply_checks(bar);
  apply_grey(bar.items, menus().expert);
  return bar;
}

const ui::MenuBar* work_menu(const char* name) {
  ensure_loaded();
  if (!name) return nullptr;
  auto it = menus().work.find(name);
  if (it == menus().work.end()) return nullptr;
  // Grey marks follow this menu's own file, not the expert menu.
  apply_grey(it->second.bar.items, it->second);
  return &it->second.bar;
}

// Gives nullptr for a work kind it does not know, which work_menu accepts and passes on as no
// menu. Only kind 3692 depends on the editing flag.
const char* menu_name_for_work_kind(int work_kind, bool editor_editing) {
  if (work_kind == 0) return kMainMenuNames[std::clamp<int>(g_options.user_level, 0, 2)];
  if ((work_kind >= 3680 && work_kind <= 3687) || (work_kind >= 3706 && work_kind <= 3708) ||
      work_kind == 3710)
    return "Cw01Menu";
  if ((work_kind >= 3688 && work_kind <= 3691) || (work_kind >= 3694 && work_kind <= 3705) ||
      work_kind == 3711 || work_kind == 3712)
    return "Cw11Menu";
  if (work_kind == 3692) return editor_editing ? "Cw02Menu" : "Cw01Menu";
  if (work_kind == 3693) return "Cw12Menu";
  if (work_kind == 3709) return "Cw13Menu";
  return nullptr;
}

// Looks in the expert menu, which holds the commands of all levels, and gives -1 for a command
// that is not in it.
int main_menu_level_of(int command) {
  ensure_loaded();
  const auto& ml = menus().expert.min_level;
  auto it = ml.find(command);
  return it == ml.end() ? -1 : it->second;
}

int menu_command_count(const ui::MenuBar& bar) { return count_commands(bar.items); }

const ui::MenuItem* find_menu_item(const ui::MenuBar& bar, int command) {
  // The cast only lets the search be shared with the changing callers; nothing is modified and the
  // result is const again.
  return find_item(const_cast<std::vector<ui::MenuItem>&>(bar.items), command);
}

void set_menu_check(MenuCheckFn fn) { menus().check = fn; }

// The three level commands act as a group of which the current user level is ticked. For other
// commands an installed check function decides alone; the option fields are asked only when there
// is none, and a command without a field is unticked.
bool menu_item_checked(int command) {
  for (int l = 0; l < 3; ++l)
    if (command == kLevelCommands[l]) return g_options.user_level == l;
  if (menus().check) return menus().check(command);
  const uint16_t* f = option_toggle_field(g_options, command);
  return f && *f != 0;
}

void set_program_menu_item(int index, const std::string& ansi_text) {
  if (index < 0 || index >= kProgramMenuEntries) return;
  ensure_loaded();
  Menus& m = menus();
  m.program[index] = ansi_text;
  // All three levels are updated, so a later change of level shows the new text. The backend gets
  // the bar again only if a main menu is showing; under a work menu the text waits for the next
  // install.
  for (auto& bar : m.levels) apply_program_items(bar);
  if (is_main_bar(m.installed))
    if (ui::Backend* b = ui::backend()) b->set_menu(m.installed);
}

const std::string& program_menu_item(int index) {
  static const std::string none;
  if (index < 0 || index >= kProgramMenuEntries) return none;
  return menus().program[index];
}

void install_main_menu() {
  // Must come before the result is read, because this call may be the one that loads the menus.
  const ui::MenuBar& bar = main_menu(g_options.user_level);
  Menus& m = menus();
  m.installed = m.result == 0 ? &bar : nullptr;
  m.editing = false;
  if (ui::Backend* b = ui::backend()) b->set_menu(m.installed);
}

void install_work_menu(int work_kind, bool editor_editing) {
  if (work_kind == 0) {
    install_main_menu();
    return;
  }
  Menus& m = menus();
  m.editing = editor_editing;
  // An unknown kind or a missing menu makes this null, and the backend is then given null too.
  m.installed = work_menu(menu_name_for_work_kind(work_kind, editor_editing));
  if (ui::Backend* b = ui::backend()) b->set_menu(m.installed);
}

bool work_menu_editing() { return menus().editing; }

const ui::MenuBar* installed_menu() { return menus().installed; }

// Keeps the stored bar and the backend's menu in step by setting each check mark in both. Does
// nothing while a work menu or no menu is installed, and skips commands the current level does not
// show.
void refresh_menu_checks() {
  Menus& m = menus();
  if (!is_main_bar(m.installed)) return;
  auto* bar = const_cast<ui::MenuBar*>(m.installed);
  ui::Backend* b = ui::backend();
  for (int c : m.expert.checkable) {
    if (auto* it = find_item(bar->items, c)) {
      it->checked = menu_item_checked(c);
      if (b) b->check_menu_item(c, it->checked);
    }
  }
}

}  // namespace kv
