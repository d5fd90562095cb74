// The free INI editor (9112, dialog EDITINI): sections and entries of any INI file listed,
// added, deleted, and values changed, each change written through the profile functions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "programs/ini_edit_dialogs.h"
#include "programs/ini_editor.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/profile.h"

namespace kv {
namespace {

// Modify and Close carry the ids 1 and 2, which the smaller dialogs use for confirming and
// cancelling.
constexpr int kFileLine = 353, kSections = 349, kKeys = 350, kNewSection = 351,
              kDeleteSection = 347, kNewKey = 352, kDeleteKey = 348, kModify = 1, kClose = 2;
// The line ids must stay consecutive, since LinesDialog adds the line's index to the first. Three
// lines are the most it can show: a fourth would land on the name field, 334.
constexpr int kLine1 = 331, kLine2 = 332, kLine3 = 333, kName = 334;
constexpr size_t kKeyBuffer = 5120;

std::string formatted(int n, const std::string& arg) {
  char line[400];
  std::snprintf(line, sizeof line, text(n), arg.c_str());
  return line;
}

// The question and name dialogs of the free editor: their lines, and a name field for the
// two "Nouveau" dialogs.
class LinesDialog : public ui::DialogProc {
 public:
  explicit LinesDialog(std::vector<std::string> lines, bool name) : lines_(std::move(lines)), name_(name) {}
  void init(ui::DialogHost& h) override {
    for (size_t i = 0; i < lines_.size(); ++i) h.set_text(kLine1 + static_cast<int>(i), lines_[i]);
    if (name_) h.focus(kName);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1) {
      if (name_) {
        value_ = h.get_text(kName);
        // An empty name keeps the dialog open, so a result of 1 from a name dialog guarantees a
        // name that is not empty.
        if (value_.empty()) {
          show_error(2010);
          return;
        }
      }
      h.end(1);
    } else if (id == 2) {
      h.end(0);
    }
  }
  const std::string& value() const { return value_; }

 private:
  std::vector<std::string> lines_;
  bool name_;
  std::string value_;
};

// Case is ignored by the ANSI rules: "Fonts" and "FONTS" are the same name.
bool same_name(const std::string& a, const std::string& b) {
  return cp::ansi_upper(a) == cp::ansi_upper(b);
}

// sections_ and keys_ mirror the two lists row by row, so a selected row indexes them directly;
// keys_ belongs to the selected section. Additions and deletions are written to the file first and
// reach the vectors and lists only if that succeeded. start has to run before the dialog opens,
// because init only displays what it loaded.
class FreeEditor : public ui::DialogProc {
 public:
  explicit FreeEditor(std::string path) : path_(std::move(path)) {}
  bool start() {
    const int r = scan_ini_sections(path_.c_str(), &sections_);
    if (r != 0) {
      show_error(r);
      return false;
    }
    if (!sections_.empty() && read_keys(sections_[0]) != 0) return false;
    return true;
  }
  void init(ui::DialogHost& h) override {
    h.set_text(kFileLine, formatted(2748, path_));
    for (const auto& s : sections_) h.list_add(kSections, s);
    if (!sections_.empty()) h.list_select(kSections, 0);
    fill_keys(h, 0);
    controls(h);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == kSections && notify == ui::kNotifySelChange) {
      const int s = h.list_selection(kSections);
      if (s >= 0 && read_keys(sections_[s]) != 0) {
        // The selection has already moved, so the keys of the previous section must not stay on
        // show under the new one.
        keys_.clear();
        show_error(2039);
      }
      fill_keys(h, 0);
    } else if (id == kKeys && notify == ui::kNotifyDblClick) {
      modify(h);
    } else if (notify != ui::kNotifyClicked) {
      return;
    } else if (id == kModify) {
      modify(h);
    } else if (id == kDeleteKey) {
      delete_key(h);
    } else if (id == kDeleteSection) {
      delete_section(h);
    } else if (id == kNewKey) {
      new_key(h);
    } else if (id == kNewSection) {
      new_section(h);
    } else if (id == kClose) {
      h.end(0);
      return;
    }
    // Runs after each handled command, because any of them may have changed what is selected or
    // whether the lists are empty.
    controls(h);
  }

 private:
  // The keys of a section as the buffer-filling read gives them; 2117 when they do not fit.
  int read_keys(const std::string& section) {
    keys_.clear();
    ProfileText ini;
    if (!profile_load(path_.c_str(), &ini)) return 2117;
    std::vector<char> buf(kKeyBuffer);
    // A null key name asks for all key names of the section, each ended by a NUL, with one more
    // NUL after the last.
    const int n = profile_string(ini, section.c_str(), nullptr, "", buf.data(), static_cast<int>(buf.size()));
    // A list that was cut returns the buffer size less 2, here 5118. A list of exactly that length
    // cannot be told from a cut one and is refused as well.
    if (n >= static_cast<int>(kKeyBuffer) - 2) return 2117;
    // Each step passes one name and its NUL; the empty string at the end stops the walk.
    for (const char* p = buf.data(); *p; p += std::strlen(p) + 1) keys_.push_back(p);
    return 0;
  }
  void fill_keys(ui::DialogHost& h, int select) {
    h.list_clear(kKeys);
    for (const auto& k : keys_) h.list_add(kKeys, k);
    // A row past the end falls back to the last one, which delete_key relies on when the last key
    // goes.
    if (!keys_.empty()) h.list_select(kKeys, std::min<int>(select, static_cast<int>(keys_.size()) - 1));
  }
  std::string section(ui::DialogHost& h) {
    const int s = h.list_selection(kSections);
    return s >= 0 ? sections_[s] : std::string();
  }
  // The state is taken from the list selections, so the lists must be filled and selected before
  // this is called.
  void controls(ui::DialogHost& h) {
    const bool has_section = h.list_selection(kSections) >= 0;
    const bool has_key = h.list_selection(kKeys) >= 0;
    h.enable(kSections, !sections_.empty());
    h.enable(kKeys, !keys_.empty());
    h.enable(kDeleteSection, has_section);
    h.enable(kNewKey, has_section);
    h.enable(kDeleteKey, has_key);
    h.enable(kModify, has_key);
    // Without a key the Modify button has just been disabled, so the focus goes to New section,
    // which is not disabled here.
    if (!has_key) h.focus(kNewSection);
  }
  void modify(ui::DialogHost& h) {
    const int k = h.list_selection(kKeys);
    if (k < 0) return;
    // The result is not needed: the lists show names only, and a changed value alters neither.
    edit_ini_value("EDITINI4", std::string(), path_, section(h), keys_[k], false);
  }
  void delete_key(ui::DialogHost& h) {
    const int k = h.list_selection(kKeys);
    if (k < 0) return;
    const std::string s = section(h);
    LinesDialog ask({formatted(2752, path_), formatted(2753, s), formatted(2754, keys_[k])}, false);
    if (run_dialog("EDITINI5", ask) != 1) return;
    // A null value removes the key.
    if (!write_private_profile_string(s.c_str(), keys_[k].c_str(), nullptr, path_.c_str())) {
      show_error(2117);
      return;
    }
    keys_.erase(keys_.begin() + k);
    // Row k now holds the key that followed the deleted one.
    fill_keys(h, k);
  }
  void delete_section(ui::DialogHost& h) {
    const int s = h.list_selection(kSections);
    if (s < 0) return;
    LinesDialog ask({formatted(2755, path_), formatted(2756, sections_[s])}, false);
    if (run_dialog("EDITINI6", ask) != 1) return;
    // A null key name removes the whole section with its keys.
    if (!write_private_profile_string(sections_[s].c_str(), nullptr, nullptr, path_.c_str())) {
      show_error(2117);
      return;
    }
    sections_.erase(sections_.begin() + s);
    h.list_clear(kSections);
    for (const auto& n : sections_) h.list_add(kSections, n);
    keys_.clear();
    if (!sections_.empty()) {
      // The section that moved up is selected, or the new last one: deleting row 2 of rows 0 to 2
      // selects row 1.
      const int next = std::min<int>(s, static_cast<int>(sections_.size()) - 1);
      h.list_select(kSections, next);
      // Another section is selected now, so its keys have to be read from the file.
      if (read_keys(sections_[next]) != 0) {
        keys_.clear();
        show_error(2039);
      }
    }
    fill_keys(h, 0);
  }
  void new_key(ui::DialogHost& h) {
    const std::string s = section(h);
    if (s.empty()) return;
    LinesDialog ask({formatted(2757, path_), formatted(2758, s)}, true);
    // A name that is already taken brings the dialog up again, until a new name is given or the
    // user cancels.
    for (;;) {
      if (run_dialog("EDITINI7", ask) != 1) return;
      bool exists = false;
      for (const auto& k : keys_) exists = exists || same_name(k, ask.value());
      if (!exists) break;
      show_error(2108);
    }
    // The empty string creates the key without a value; a null pointer here would mean deletion.
    if (!write_private_profile_string(s.c_str(), ask.value().c_str(), "", path_.c_str())) {
      show_error(2117);
      return;
    }
    // The new key goes to the end of the list without the section being read again.
    keys_.push_back(ask.value());
    fill_keys(h, static_cast<int>(keys_.size()) - 1);
  }
  void new_section(ui::DialogHost& h) {
    LinesDialog ask({formatted(2759, path_)}, true);
    for (;;) {
      if (run_dialog("EDITINI8", ask) != 1) return;
      bool exists = false;
      for (const auto& n : sections_) exists = exists || same_name(n, ask.value());
      if (!exists) break;
      show_error(2108);
    }
    const std::string& name = ask.value();
    // A key written and removed again leaves the bare section header in the file.
    if (!write_private_profile_string(name.c_str(), "dummy", "", path_.c_str()) ||
        !write_private_profile_string(name.c_str(), "dummy", nullptr, path_.c_str())) {
      show_error(2117);
      return;
    }
    // A new section has no keys, so the key list is simply emptied. Selecting the last row relies
    // on list_add appending.
    sections_.push_back(name);
    h.list_add(kSections, name);
    h.list_select(kSections, static_cast<int>(sections_.size()) - 1);
    keys_.clear();
    fill_keys(h, 0);
  }

  std::string path_;
  std::vector<std::string> sections_;
  std::vector<std::string> keys_;
};

// The Windows directory, as the file selection starts in it.
std::string windows_dir() {
  // The file name is a one-letter placeholder: cutting two characters removes it and the separator
  // before it, so "C:\WINDOWS\X" gives "C:\WINDOWS".
  std::string p = windows_file("X");
  return p.substr(0, p.size() - 2);
}

}  // namespace

void edit_any_ini(int) {
  FileSelectRecord rec{};
  rec.mode = 1;
  std::snprintf(rec.caption, sizeof rec.caption, "%s", text(2747));
  std::snprintf(rec.button, sizeof rec.button, "%s", text(2746));
  std::snprintf(rec.directory, sizeof rec.directory, "%s", windows_dir().c_str());
  std::snprintf(rec.filter, sizeof rec.filter, "%s", text(2745));
  if (file_select(&rec, nullptr) != 0) return;
  std::string path = rec.directory;
  // A root directory such as "C:\" already ends in a backslash and must not get a second one.
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += rec.file;
  FreeEditor proc(path);
  // start has shown the scan's error if the sections could not be read; the editor is not opened
  // then.
  if (!proc.start()) return;
  run_dialog("EDITINI", proc);
}

}  // namespace kv
