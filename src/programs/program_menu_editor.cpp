// The program-menu editor (9182, dialog USERMENU): the ten entries edited on a copy, checked
// and written to USERMENU.KV2 on "Ok".
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dialog.h"
#include "programs/program_menu.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

// Edits the program entries on a private copy and ends with 1 only when every entry passes its
// check. The controls show one entry and one of its parameters at a time, tracked by entry_ and
// param_; store and store_param move the controls' text back into the copy and must run before
// another entry or parameter is shown. edit_program_menu loads the table, runs the dialog and,
// after Ok, takes over the copy, saves it and renews the menu items.
constexpr int kList = 662, kParam = 658, kGroup = 660, kTitle = 664, kIdent = 665, kValue = 666,
              kCall = 657, kName = 663, kBrowse = 659, kClear = 661;

// Copies at most size - 1 bytes over a zeroed field, so the text is cut to fit and always ends in
// a NUL: a value field of 31 bytes keeps 30.
void put(char* field, size_t size, const std::string& s) {
  std::memset(field, 0, size);
  std::memcpy(field, s.data(), std::min(s.size(), size - 1));
}

std::string fmt(int n, int a) {
  char line[200];
  std::snprintf(line, sizeof line, text_str(n).c_str(), a);
  return line;
}

class MenuEditor : public ui::DialogProc {
 public:
  explicit MenuEditor(ProgramMenuFile& m) : m_(m) {}
  void init(ui::DialogHost& h) override {
    h.list_clear(kList);
    for (int i = 0; i < kProgramEntries; ++i) h.list_add(kList, line(i));
    h.list_clear(kParam);
    for (int k = 1; k <= kProgramParams; ++k) h.list_add(kParam, fmt(2529, k));
    h.set_limit(kName, 20);
    h.set_limit(kCall, 100);
    h.set_limit(kTitle, 20);
    h.set_limit(kIdent, 20);
    h.set_limit(kValue, 30);
    show_entry(h, 0);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if ((id == kName || id == kCall) && notify == ui::kNotifyChanged) {
      (id == kName ? name_edited_ : call_edited_) = true;
    } else if (id == kList && notify == ui::kNotifySelChange) {
      // Read before store, which rebuilds the list and selects the old entry again; afterwards the
      // user's choice would be lost.
      const int next = h.list_selection(kList);
      store(h);
      if (next >= 0) show_entry(h, next);
    } else if (id == kParam && notify == ui::kNotifySelChange) {
      const int next = h.list_selection(kParam);
      // param_ still names the old parameter here, so the fields are saved to where they came
      // from.
      store_param(h);
      if (next >= 0) show_param(h, next);
    } else if (notify != ui::kNotifyClicked) {
    } else if (id == kBrowse) {
      browse(h);
    } else if (id == kClear) {
      std::memset(&m_.entry[entry_], 0, sizeof m_.entry[entry_]);
      show_entry(h, entry_);
    } else if (id == 1) {
      // Brings the fields on screen into the copy first, or the last typing would miss both the
      // check and the save.
      store(h);
      for (int i = 0; i < kProgramEntries; ++i) {
        char c = 0;
        const int r = check_program_entry(m_.entry[i], &c);
        if (r == 0) continue;
        char msg[300];
        // The texts differ in argument order: 2540 takes the entry index and then the character,
        // 2544 the character and then the index.
        if (r == 2540 || r == 2544) std::snprintf(msg, sizeof msg, text_str(r).c_str(), r == 2540 ? i : c, r == 2540 ? c : i);
        else if (r == 2543) std::snprintf(msg, sizeof msg, text_str(r).c_str(), i, c - '0');
        else std::snprintf(msg, sizeof msg, text_str(r).c_str(), i);
        show_info_text("KVINFO", msg, nullptr, nullptr);
        show_entry(h, i);
        return;
      }
      h.end(1);
    } else if (id == 2) {
      h.end(0);
    }
  }

 private:
  std::string line(int i) {
    const ProgramEntry& e = m_.entry[i];
    if (!e.name[0]) return fmt(2531, i);
    char s[80];
    std::snprintf(s, sizeof s, text_str(2530).c_str(), i, e.name);
    return s;
  }
  void show_entry(ui::DialogHost& h, int i) {
    entry_ = i;
    h.list_select(kList, i);
    h.set_text(kName, m_.entry[i].name);
    h.set_text(kCall, m_.entry[i].call);
    // Reset after set_text, so that change notices raised while the fields are filled do not count
    // as edits.
    name_edited_ = call_edited_ = false;
    show_param(h, 0);
  }
  void show_param(ui::DialogHost& h, int k) {
    param_ = k;
    const ProgramEntry& e = m_.entry[entry_];
    h.list_select(kParam, k);
    h.set_text(kGroup, fmt(2537, k + 1));
    h.set_text(kTitle, e.title[k]);
    h.set_text(kIdent, e.ident[k]);
    h.set_text(kValue, e.value[k]);
  }
  void store_param(ui::DialogHost& h) {
    ProgramEntry& e = m_.entry[entry_];
    put(e.title[param_], sizeof e.title[param_], h.get_text(kTitle));
    put(e.ident[param_], sizeof e.ident[param_], h.get_text(kIdent));
    put(e.value[param_], sizeof e.value[param_], h.get_text(kValue));
  }
  void store(ui::DialogHost& h) {
    ProgramEntry& e = m_.entry[entry_];
    // Name and call are copied only after a change; the parameter fields are stored every time.
    if (name_edited_) put(e.name, sizeof e.name, h.get_text(kName));
    if (call_edited_) put(e.call, sizeof e.call, h.get_text(kCall));
    store_param(h);
    h.list_clear(kList);
    for (int i = 0; i < kProgramEntries; ++i) h.list_add(kList, line(i));
    h.list_select(kList, entry_);
  }
  void browse(ui::DialogHost& h) {
    FileSelectRecord rec{};
    rec.mode = 1;
    std::snprintf(rec.caption, sizeof rec.caption, "%s", text_str(2534).c_str());
    std::snprintf(rec.button, sizeof rec.button, "%s", text_str(2533).c_str());
    // A placeholder name yields the directory: from "C:\WINDOWS\X" the last two characters go,
    // leaving "C:\WINDOWS".
    std::string w = windows_file("X");
    std::snprintf(rec.directory, sizeof rec.directory, "%s", w.substr(0, w.size() - 2).c_str());
    std::snprintf(rec.filter, sizeof rec.filter, "%s", text_str(2532).c_str());
    if (file_select(&rec, nullptr) != 0) return;
    std::string p = rec.directory;
    if (!p.empty() && p.back() != '\\') p += '\\';
    h.set_text(kCall, p + rec.file);
    // Set directly, so store takes the chosen path even if set_text raises no change notice.
    call_edited_ = true;
  }

  ProgramMenuFile& m_;
  int entry_ = 0, param_ = 0;
  bool name_edited_ = false, call_edited_ = false;
};

}  // namespace

void edit_program_menu(int) {
  if (load_program_menu() != 0) return;
  ProgramMenuFile copy = g_program_menu;
  MenuEditor proc(copy);
  if (run_dialog("USERMENU", proc) != 1) return;
  // save_program_menu writes g_program_menu, so the copy has to go there first.
  g_program_menu = copy;
  if (save_program_menu() == 0) update_program_menu_items();
}

}  // namespace kv
