/*
 * Turns script text into a queue of actions and hands them out one by one. parse() queues an
 * action per line, with the answers of a dialog block lying flat behind its Dialog entry up to the
 * Press. Top-level actions leave through peek() and pop(), whole dialog blocks through
 * take_dialog(). Transcript lines come in through saw() and wait in recent_ for until_met();
 * taking an action or a block empties recent_.
 */
#include "platform/script.h"

#include <cstdlib>
#include <initializer_list>
#include <fstream>
#include <sstream>

#include "platform/dialog.h"
#include "platform/keys.h"
#include "platform/ui.h"
#include "platform/text_fields.h"

namespace kv::ui {

namespace {
CommandNameLookup g_command_names = nullptr;
}  // namespace

// The fixed words are tested before parse_int, which would read "+1" as thumb position 1. Thus
// "+5" drags the thumb to 5, while "+1" is the arrow. On false the action is left unset.
bool scroll_word(const std::string& w, ScrollAction& action, int& thumb) {
  thumb = 0;
  if (w == "+1") action = ScrollAction::LineDown;
  else if (w == "-1") action = ScrollAction::LineUp;
  else if (w == "page+") action = ScrollAction::PageDown;
  else if (w == "page-") action = ScrollAction::PageUp;
  else if (w == "home") action = ScrollAction::Top;
  else if (w == "end") action = ScrollAction::Bottom;
  else if (parse_int(w, thumb)) action = ScrollAction::Track;
  else return false;
  return true;
}

// Actions are appended as lines are read, so after an error those of the earlier lines remain
// queued, but this call does not set loaded_.
int Script::parse(const std::string& text, std::string& why) {
  std::istringstream in(text);
  std::string raw;
  int lineno = 0;
  bool in_dialog = false;
  while (std::getline(in, raw)) {
    ++lineno;
    // Trimming also drops the CR of a CR LF file, which load_file() reads in binary mode.
    std::string line = trim_blanks(raw);
    if (line.empty() || line[0] == '#') continue;
    std::string verb = line, rest;
    if (auto sp = line.find_first_of(" \t"); sp != std::string::npos) {
      verb = line.substr(0, sp);
      rest = trim_blanks(line.substr(sp + 1));
    }
    ScriptAction a{ScriptAction::Wait, {}, 0, 0, lineno};
    // Splits at the first space, so "365 1" gives x = 365 and y = 1. Further blanks are trimmed,
    // but a tab alone does not separate the numbers.
    auto two_ints = [&](int& x, int& y) -> bool {
      auto sp = rest.find(' ');
      if (sp == std::string::npos) return false;
      return parse_int(trim_blanks(rest.substr(0, sp)), x) && parse_int(trim_blanks(rest.substr(sp + 1)), y);
    };
    if (in_dialog) {
      if (verb == "set") {
        a.kind = ScriptAction::Set;
        auto sp = rest.find(' ');
        std::string num = sp == std::string::npos ? rest : rest.substr(0, sp);
        if (!parse_int(num, a.id)) { why = "set needs a control number"; return lineno; }
        // Only one space is skipped, so further leading spaces belong to the text: "421  README"
        // sets " README". A number alone sets an empty text.
        a.arg = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
      } else if (verb == "check") {
        a.kind = ScriptAction::Check;
        if (!two_ints(a.id, a.value)) { why = "check needs a control and 0 or 1"; return lineno; }
      } else if (verb == "select") {
        a.kind = ScriptAction::Select;
        if (!two_ints(a.id, a.value)) { why = "select needs a control and an index"; return lineno; }
      } else if (verb == "scroll") {
        a.kind = ScriptAction::Scroll;
        auto sp = rest.find(' ');
        ScrollAction act;
        int thumb = 0;
        // act and thumb only serve to check the word; the action keeps the word itself in arg.
        if (sp == std::string::npos || !parse_int(rest.substr(0, sp), a.id) ||
            !scroll_word(trim_blanks(rest.substr(sp + 1)), act, thumb)) {
          why = "scroll needs a control and a value, +1, -1, page+, page-, home or end";
          return lineno;
        }
        a.arg = trim_blanks(rest.substr(sp + 1));
      } else if (verb == "screenshot") {
        // A picture with the dialog open, before it is answered further.
        a.kind = ScriptAction::Screenshot;
        a.arg = rest;
      } else if (verb == "press") {
        a.kind = ScriptAction::Press;
        if (!parse_int(rest, a.id)) { why = "press needs a button number"; return lineno; }
        // The press closes the block, so the next line is read as a top-level action again.
        in_dialog = false;
      } else {
        why = "inside a dialog block only set, check, select, scroll, screenshot and press may stand";
        return lineno;
      }
      queue_.push_back(a);
      continue;
    }
    if (verb == "key") {
      int code, mods;
      // Parsed here only to report a bad key with its line number; code and mods are dropped and
      // the name is kept.
      if (!vk::parse_key(rest, code, mods)) { why = "unknown key '" + rest + "'"; return lineno; }
      a.kind = ScriptAction::Key;
      a.arg = rest;
    } else if (verb == "type") {
      a.kind = ScriptAction::Type;
      a.arg = rest;
    } else if (verb == "menu") {
      a.kind = ScriptAction::Menu;
      if (!parse_int(rest, a.id)) {
        // Reached only when the text is no number. A name must give an id above 0, whereas a
        // number is taken as written.
        a.id = g_command_names && !rest.empty() ? g_command_names(rest) : 0;
        if (a.id <= 0) { why = "menu needs a command number or name, not '" + rest + "'"; return lineno; }
      }
    } else if (verb == "dialog") {
      a.kind = ScriptAction::Dialog;
      a.arg = rest;
      if (rest.empty()) { why = "dialog needs a name"; return lineno; }
      in_dialog = true;
    } else if (verb == "wait") {
      a.kind = ScriptAction::Wait;
    } else if (verb == "sleep") {
      a.kind = ScriptAction::Sleep;
      if (!parse_int(rest, a.value)) { why = "sleep needs milliseconds"; return lineno; }
    } else if (verb == "until") {
      a.kind = ScriptAction::Until;
      a.arg = rest;
      if (rest.empty()) { why = "until needs the text of a transcript line"; return lineno; }
      has_until_ = true;
    } else if (verb == "screenshot") {
      a.kind = ScriptAction::Screenshot;
      a.arg = rest;
    } else if (verb == "show") {
      a.kind = ScriptAction::Show;
      a.arg = rest;
    } else if (verb == "close") {
      a.kind = ScriptAction::Close;
    } else if (verb == "quit") {
      a.kind = ScriptAction::Quit;
    } else {
      why = "unknown action '" + verb + "'";
      return lineno;
    }
    queue_.push_back(a);
  }
  if (in_dialog) {
    why = "dialog block without press";
    // The error is found only at the end of the text, so it is placed one past the last line: 6
    // for a text of five lines.
    return lineno + 1;
  }
  loaded_ = true;
  return 0;
}

bool Script::load_file(const std::string& path, std::string& why) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    why = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  int bad = parse(ss.str(), why);
  if (bad) {
    why = path + ":" + std::to_string(bad) + ": " + why;
    return false;
  }
  return true;
}

// The pointer goes into queue_, so it is dead once pop() removes that action: copy what is needed
// first.
const ScriptAction* Script::peek() const {
  if (queue_.empty() || queue_.front().kind == ScriptAction::Dialog) return nullptr;
  return &queue_.front();
}

void Script::pop() {
  if (!queue_.empty()) queue_.pop_front();
  // Lines written before this action was taken must not satisfy an `until` that follows it.
  recent_.clear();
}

void Script::saw(const std::string& line) {
  if (!has_until_ || queue_.empty()) return;
  // Keeps the last 256 lines, so a long wait cannot grow the list without end.
  if (recent_.size() == 256) recent_.pop_front();
  recent_.push_back(line);
}

bool Script::until_met() const {
  if (queue_.empty() || queue_.front().kind != ScriptAction::Until) return false;
  // The text may stand anywhere in a line. transcript() passes lines with control bytes already
  // written as \xNN, so a tab is matched as \x09.
  const std::string& text = queue_.front().arg;
  for (const std::string& l : recent_)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

bool Script::dialog_next() const {
  return !queue_.empty() && queue_.front().kind == ScriptAction::Dialog;
}

// Skips Wait only, not Sleep or Until. With nothing but waits it returns queue_.size(), so callers
// check the bound before indexing.
size_t Script::after_waits() const {
  size_t at = 0;
  while (at < queue_.size() && queue_[at].kind == ScriptAction::Wait) ++at;
  return at;
}

int Script::dialog_press(const std::string& name) const {
  size_t at = after_waits();
  if (at >= queue_.size() || queue_[at].kind != ScriptAction::Dialog || queue_[at].arg != name) return 0;
  for (size_t i = at + 1; i < queue_.size(); ++i)
    if (queue_[i].kind == ScriptAction::Press) return queue_[i].id;
  // 0 stands for no block, and `press 0` gives the same value.
  return 0;
}

bool Script::dialog_after_wait(const std::string& name) const {
  size_t at = after_waits();
  return at > 0 && at < queue_.size() && queue_[at].kind == ScriptAction::Dialog &&
         queue_[at].arg == name;
}

const std::string& Script::next_dialog_name() const {
  // Gives the returned reference something lasting to refer to when no dialog is next.
  static const std::string none;
  return dialog_next() ? queue_.front().arg : none;
}

bool Script::take_dialog(const std::string& name, DialogAnswer& out) {
  // A dialog that a step opens while the script waits takes the block after the waits: one
  // step may ask several questions, each written after a wait of its own, and the waits
  // end only when the step is done.
  size_t at = after_waits();
  if (at >= queue_.size() || queue_[at].kind != ScriptAction::Dialog || queue_[at].arg != name)
    return false;
  out.name = name;
  out.steps.clear();
  // The waits before the block stay queued. With two waits in front, at is 2: once the Dialog
  // entry is gone, each answer slides into position 2 in turn, until the Press has been taken.
  queue_.erase(queue_.begin() + static_cast<long>(at));
  while (at < queue_.size()) {
    ScriptAction a = queue_[at];
    queue_.erase(queue_.begin() + static_cast<long>(at));
    out.steps.push_back(a);
    if (a.kind == ScriptAction::Press) break;
  }
  // The block is the action taken last: an `until` after it looks at the lines from here.
  recent_.clear();
  return true;
}

// Kinds without a control check here, such as Scroll and Screenshot, pass at once. A misfit is
// reported through binding_error() before false is returned.
bool answer_fits(const DialogTemplate& tpl, const ScriptAction& a) {
  const char* verb = nullptr;
  bool ok = false;
  const ControlTemplate* c = tpl.find(a.id);
  auto is = [&](std::initializer_list<ControlKind> kinds) {
    if (!c) return false;
    for (ControlKind k : kinds)
      if (c->kind == k) return true;
    return false;
  };
  switch (a.kind) {
    case ScriptAction::Set:
      verb = "set";
      ok = is({ControlKind::Edit, ControlKind::MultiEdit, ControlKind::Text, ControlKind::Combo});
      break;
    case ScriptAction::Check:
      verb = "check";
      ok = is({ControlKind::Check, ControlKind::Radio});
      break;
    case ScriptAction::Select:
      verb = "select";
      ok = is({ControlKind::List, ControlKind::Combo});
      break;
    case ScriptAction::Press:
      verb = "press";
      // Button 2 passes without a control of that number, but if the dialog has a control 2, it
      // must be a button.
      ok = is({ControlKind::Button}) || (a.id == 2 && !c);
      break;
    default:
      return true;
  }
  if (ok) return true;
  std::string what = c ? "control " + std::to_string(a.id) + " of " + tpl.name + " is not one that " +
                             verb + " acts on"
                       : tpl.name + " has no control " + std::to_string(a.id);
  binding_error("script line " + std::to_string(a.line) + ": " + verb + " " + std::to_string(a.id) +
                ": " + what);
  return false;
}

// Called for the reports answer_fits() makes, so its results are ignored. A block whose dialog is
// unknown is passed over silently.
void check_skipped_answers(const DialogAnswer& block) {
  if (const DialogTemplate* tpl = find_dialog(block.name))
    for (const ScriptAction& a : block.steps) answer_fits(*tpl, a);
}

Script& script() {
  // Built at the first call, so transcript() can reach it whatever the order of static
  // initialisation.
  static Script s;
  return s;
}

// Must be set before parse(), which turns names into numbers as it reads.
void set_command_name_lookup(CommandNameLookup fn) { g_command_names = fn; }

}  // namespace kv::ui
