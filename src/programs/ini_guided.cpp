// The guided editors of WIN.INI and SYSTEM.INI (dialogs EDITINI2 and EDITINI3): the known
// entries with their help, and the value of the chosen one edited in place.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "programs/ini_edit_dialogs.h"
#include "programs/ini_editor.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

// Runs one dialog over a fixed table of known INI entries, whose texts all come from the message
// table by number. run_guided first turns the set's digit string into the starts table, then
// GuidedEditor fills the list, and a selection change rebuilds the help from starts. The list row
// serves directly as the offset to an entry's section, key and help, so rows must stay in table
// order. Values are changed through edit_ini_value; the editor itself holds none.
const GuidedSet kWinIniSet = {2800, 78, 2801, 2880, 2958, 2736, 2737, 2738, true};
const GuidedSet kSystemIniSet = {3280, 26, 3281, 3308, 3334, 2739, 2740, 2741, false};

// One digit per entry gives its number of help lines, and the running sum gives its first message
// number. Counts "213" with first_help 100 yield 100, 102, 103 and 106. A wrong length or a
// character outside 1 to 9 returns false, possibly with starts half filled.
bool guided_start_table(const GuidedSet& set, std::vector<int>* starts) {
  const std::string counts = text_str(set.counts);
  starts->clear();
  if (static_cast<int>(counts.size()) != set.entries) return false;
  int at = set.first_help;
  for (char c : counts) {
    if (c < '1' || c > '9') return false;
    starts->push_back(at);
    at += c - '0';
  }
  starts->push_back(at);  // one past the last entry's lines
  return true;
}

// Needs starts[i + 1], which the extra last element supplies for the final entry. Lines are joined
// with no separator, '~' stands for a line break, and an "@@" closing the last line is dropped.
std::string guided_help_text(const GuidedSet& set, const std::vector<int>& starts, int i) {
  (void)set;
  std::string out;
  for (int n = starts[i]; n < starts[i + 1]; ++n) {
    std::string line = text_str(n);
    if (n + 1 == starts[i + 1] && line.size() >= 2 && line.compare(line.size() - 2, 2, "@@") == 0)
      line.resize(line.size() - 2);
    for (char c : line) out += c == '~' ? '\n' : c;
  }
  return out;
}

std::string guided_list_line(const GuidedSet& set, int i) {
  char line[200];
  std::snprintf(line, sizeof line, text_str(2742).c_str(), text_str(set.first_section + i).c_str(),
                text_str(set.first_key + i).c_str());
  return line;
}

namespace {

constexpr int kEntries = 328, kHelp = 329, kModify = 1, kClose = 2;

class GuidedEditor : public ui::DialogProc {
 public:
  GuidedEditor(const GuidedSet& set, std::vector<int> starts, std::string path)
      : set_(set), starts_(std::move(starts)), path_(std::move(path)) {}
  void init(ui::DialogHost& h) override {
    h.set_caption(text_str(set_.caption));
    h.list_clear(kEntries);
    for (int i = 0; i < set_.entries; ++i) {
      const std::string section = text_str(set_.first_section + i);
      // A section text of "@@" ends the list early, so shown_ can be smaller than set_.entries.
      if (section == "@@") break;
      h.list_add(kEntries, guided_list_line(set_, i));
      ++shown_;
    }
    if (shown_ > 0) h.list_select(kEntries, 0);
    refresh(h);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == kEntries && notify == ui::kNotifySelChange) {
      refresh(h);
    } else if ((id == kModify && notify == ui::kNotifyClicked) ||
               (id == kEntries && notify == ui::kNotifyDblClick)) {
      const int i = h.list_selection(kEntries);
      if (i < 0) return;
      const std::string section = text_str(set_.first_section + i);
      edit_ini_value("EDITINI3", text_str(set_.edit_caption), path_, section,
                     text_str(set_.first_key + i), set_.broadcast);
    } else if (id == kClose) {
      h.end(0);
    }
  }

 private:
  void refresh(ui::DialogHost& h) {
    const int i = h.list_selection(kEntries);
    h.set_text(kHelp, i >= 0 && i < shown_ ? guided_help_text(set_, starts_, i) : std::string());
    h.enable(kModify, i >= 0);
  }
  const GuidedSet& set_;
  std::vector<int> starts_;
  std::string path_;
  int shown_ = 0;
};

void run_guided(const GuidedSet& set) {
  std::vector<int> starts;
  // A bad count string opens no dialog, since help could not be matched to entries.
  if (!guided_start_table(set, &starts)) return;
  GuidedEditor proc(set, std::move(starts), windows_file(text(set.file_name)));
  run_dialog("EDITINI2", proc);
}

}  // namespace

void edit_win_ini(int) { run_guided(kWinIniSet); }
void edit_system_ini(int) { run_guided(kSystemIniSet); }

}  // namespace kv
