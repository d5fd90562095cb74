// The scripted run facility: KV_SCRIPT names a file of user actions that the program replays
// (keys, menu commands, answers to named dialogs, waits, screenshots, "show" requests).
//
//   # comment
//   key Ctrl+C            a key press (names of platform/keys.h)
//   type abc              characters typed
//   menu 9082             a menu command by number
//   dialog COPYMODE       answers for the next dialog, which must be COPYMODE:
//     set 421 README        put a text into an edit control
//     check 365 1           tick (1) or clear (0) a box or a radio button
//     select 500 2          select item 2 of a list
//     scroll 606 12         drag a scroll bar's thumb to 12 (+1 / -1 the arrows, page+ /
//                           page- a click beside the thumb, home / end the ends)
//     screenshot d.png      a picture with the dialog open
//     press 1               press a button: ends the answers of this dialog
//   wait                  until no work is pending and no dialog is open
//   sleep 200             milliseconds
//   until Copie en cours  until a transcript line holding the text has been written
//   screenshot out.png    picture of the main window (Qt backend)
//   show panes            asks the program to write what is shown into the transcript
//   close                 closes the main window as the user would
//   quit                  ends the program at once
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/main_view.h"

namespace kv::ui {

struct DialogTemplate;

struct ScriptAction {
  enum Kind { Key, Type, Menu, Dialog, Set, Check, Select, Press, Wait, Sleep, Screenshot, Show,
              Close, Quit, Scroll, Until } kind;
  std::string arg;   // key name, text, dialog name, path, what to show
  int id = 0;        // control or command number
  int value = 0;     // check state, list index, sleep ms
  int line = 0;      // line in the script file
};

// The scroll action a `scroll` line names: a number drags the thumb there (Track), +1 and -1
// are the arrows, page+ and page- the clicks beside the thumb, home and end the ends.
bool scroll_word(const std::string& word, ScrollAction& action, int& thumb);

// One dialog's scripted answers.
struct DialogAnswer {
  std::string name;
  std::vector<ScriptAction> steps;  // Set / Check / Select / Scroll, then one Press
};

// The names a script may give instead of command numbers ("menu copy"): the shell puts in
// its command table's. Without one only numbers are understood. 0 for an unknown name.
using CommandNameLookup = int (*)(const std::string& name);
void set_command_name_lookup(CommandNameLookup fn);

class Script {
 public:
  // 0, or the line number of the first line that cannot be read (why says what).
  int parse(const std::string& text, std::string& why);
  bool load_file(const std::string& path, std::string& why);
  void clear() { queue_.clear(); loaded_ = false; }
  bool active() const { return loaded_; }
  bool done() const { return queue_.empty(); }
  // The next top-level action, or nullptr when it is a dialog answer (which only a dialog
  // that opens may take) or when the script is done.
  const ScriptAction* peek() const;
  void pop();
  // Every transcript line goes by here: an `until` next in the script is met once a line
  // written since the action before it was taken holds its text.
  void saw(const std::string& line);
  // True when the next action is an `until` that is met.
  bool until_met() const;
  // Takes the answers for a dialog that just opened: true when the next action is a dialog
  // block for this name.
  bool take_dialog(const std::string& name, DialogAnswer& out);
  // The button the next block for this dialog presses (at the front or after waits), or 0.
  int dialog_press(const std::string& name) const;
  // True when waits stand first and the block of this dialog right after them.
  bool dialog_after_wait(const std::string& name) const;
  // True when the next action is a dialog block (for any name).
  bool dialog_next() const;
  const std::string& next_dialog_name() const;

 private:
  size_t after_waits() const;  // the position of the first action that is no wait
  std::deque<ScriptAction> queue_;
  bool loaded_ = false;
  bool has_until_ = false;
  // The lines written since the last action was taken, kept only for a script with an
  // `until`, and only its last lines.
  std::deque<std::string> recent_;
};

// Whether a dialog answer names a control of the dialog of a kind it can act on (set: an
// edit field, a text or a drop-down list; check: a check box or radio button; select: a
// list; press: a button, or 2, which is Esc). When not, the binding error is reported and
// the answer must be left out.
bool answer_fits(const DialogTemplate& tpl, const ScriptAction& a);

// The same for each answer of a block that no open dialog took (when its dialog is known).
void check_skipped_answers(const DialogAnswer& block);

// The program's script (from KV_SCRIPT), shared by the backends.
Script& script();

}  // namespace kv::ui
