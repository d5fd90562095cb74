/*
 * Lets the user browse drives and directories and puts the chosen directory and 8.3 file name into
 * the caller's record. The place shown is kept as a directory and a filter, and fill() lists it.
 * List double-clicks and the OK button lead either to open_dir_item(), which moves to another
 * directory or drive, or to accept(), which reads the name field as a filter, a directory or a
 * file. The record is written only at the end of accept(), so cancelling leaves it unchanged.
 */
#include "services/file_select_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "services/dialogs.h"
#include "services/names.h"

namespace kv {
namespace {

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Directory and name joined with one backslash, as path_join does, without a fixed buffer.
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// The longest directory the record can hand back, and the longest path the box works with.
constexpr size_t kMaxDir = sizeof(FileSelectRecord::directory) - 1;
constexpr size_t kMaxPath = 250;

class FileSelectProc : public ui::DialogProc {
 public:
  explicit FileSelectProc(FileSelectRecord& rec) : rec_(rec) {
    dir_ = rec.directory;
    // A start directory without a drive, such as an empty one, falls back to the root of C:,
    // because the later cutting of paths counts on "X:" in front.
    if (dir_.size() < 2 || dir_[1] != ':') dir_ = "C:\\";
    filter_ = rec.filter[0] ? rec.filter : "*.*";
  }

  void init(ui::DialogHost& h) override {
    if (rec_.caption[0]) h.set_caption(rec_.caption);
    if (rec_.button[0]) h.set_text(1, rec_.button);
    h.set_text(802, rec_.file);
    fill(h);
    h.focus(802);
  }

  void command(ui::DialogHost& h, int id, int notify) override {
    switch (id) {
      case 804:
        // Selecting a file copies its name to field 802, and a double-click then accepts whatever
        // that field holds.
        if (notify == ui::kNotifySelChange) {
          int i = h.list_selection(804);
          if (i >= 0) h.set_text(802, h.list_item(804, i));
        } else if (notify == ui::kNotifyDblClick) {
          accept(h);
        }
        break;
      case 805:
        if (notify == ui::kNotifyDblClick) {
          int i = h.list_selection(805);
          if (i >= 0) open_dir_item(h, h.list_item(805, i));
        }
        break;
      case 1: {
        // A selected directory item with an empty name field is entered, as the user means.
        int i = h.list_selection(805);
        if (h.get_text(802).empty() && i >= 0) open_dir_item(h, h.list_item(805, i));
        else accept(h);
        break;
      }
      case 2:
        h.end(0);
        break;
    }
  }

 private:
  // Two searches are made: files by the filter, directories by "*.*", so that a filter such as
  // "*.TXT" does not hide the directories. Bit 0x10 is the DOS directory attribute.
  void fill(ui::DialogHost& h) {
    h.set_text(803, dir_);
    h.list_clear(804);
    h.list_clear(805);
    std::vector<std::string> files, dirs;
    FindRecord rec;
    std::string pattern = join(dir_, filter_);
    for (int r = fs_find_first(pattern.c_str(), 0x07, &rec); r == 0; r = fs_find_next(&rec))
      if (!(rec.attr & 0x10)) files.push_back(rec.name);
    pattern = join(dir_, "*.*");
    for (int r = fs_find_first(pattern.c_str(), 0x17, &rec); r == 0; r = fs_find_next(&rec))
      if ((rec.attr & 0x10) && std::strcmp(rec.name, ".") != 0) dirs.push_back(rec.name);
    std::sort(files.begin(), files.end());
    // ".." sorts before everything else. Comparing it with itself gives false, as std::sort
    // requires.
    std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
      if (a == "..") return b != "..";
      if (b == "..") return false;
      return a < b;
    });
    for (const auto& f : files) h.list_add(804, f);
    // The brackets are what open_dir_item() recognises: "[NAME]" for a directory and "[-a-]" for a
    // drive.
    for (const auto& d : dirs) h.list_add(805, "[" + d + "]");
    for (int i = 0; i < 26; ++i)
      if (g_drives.drive_flags[i] & 1) h.list_add(805, std::string("[-") + static_cast<char>('a' + i) + "-]");
  }

  // False when the directory would be too long to hand back: the box stays where it is.
  bool enter(const std::string& sub) {
    if (sub == "..") {
      // Cut at the last backslash, keeping "X:\" as the root.
      std::string d = dir_;
      // "C:\DOS\BIN" is cut at index 6 to "C:\DOS"; "C:\DOS" has its last backslash at index 2 and
      // keeps three characters, "C:\". A root is left alone.
      if (d.size() > 3) {
        size_t p = d.find_last_of('\\');
        d = p <= 2 ? d.substr(0, 3) : d.substr(0, p);
      }
      dir_ = d;
      return true;
    }
    std::string next = join(dir_, sub);
    // Checked before dir_ changes, so a refused directory leaves the box where it was.
    if (next.size() > kMaxDir) return false;
    dir_ = next;
    return true;
  }

  void open_dir_item(ui::DialogHost& h, const std::string& item) {
    // In "[-c-]" the letter is at index 2, which gives "C:\".
    if (item.size() == 5 && item[0] == '[' && item[1] == '-') {
      dir_ = std::string(1, static_cast<char>(cp::ansi_upper(static_cast<unsigned char>(item[2])))) + ":\\";
    } else if (item.size() > 2 && item.front() == '[') {
      // Strips the two brackets to get the directory name.
      if (!enter(item.substr(1, item.size() - 2))) { h.beep(); return; }
    }
    h.set_text(802, "");
    fill(h);
  }

  void accept(ui::DialogHost& h) {
    std::string name = h.get_text(802);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A name of nothing but spaces is empty by now and is refused.
    if (name.empty()) { h.beep(); return; }
    cp::ansi_upper_in_place(name);
    if (name.size() > kMaxPath) { h.beep(); return; }
    if (has_wildcard(name)) {
      filter_ = name;
      fill(h);
      return;
    }
    // A typed path: its directory part is entered first.
    if (name.find_first_of("\\:") != std::string::npos) {
      size_t p = name.find_last_of('\\');
      // "C:A.TXT" has no backslash and gives "C:\"; "C:\A.TXT" keeps three characters for the
      // root; "C:\DOS\A.TXT" gives "C:\DOS" without the trailing backslash.
      std::string d = p == std::string::npos ? name.substr(0, 2) + "\\" : name.substr(0, p == 2 ? 3 : p);
      if (d.size() >= 2 && d[1] != ':') d = join(dir_, d);
      // A drive root, three characters long, is exempt from the existence test.
      if (d.size() > kMaxDir || (fs_exists(d.c_str()) != 0 && d.size() > 3)) { h.beep(); return; }
      dir_ = d;
      name = p == std::string::npos ? name.substr(2) : name.substr(p + 1);
      // The text ended in a backslash or was a bare drive: show that directory and wait for a
      // name.
      if (name.empty()) { fill(h); h.set_text(802, ""); return; }
    }
    std::string full = join(dir_, name);
    FindRecord rec;
    int found = fs_find_first(full.c_str(), 0x17, &rec);
    // The name turned out to be a directory, so it is entered rather than returned as a file.
    if (found == 0 && (rec.attr & 0x10)) {
      if (!enter(name)) { h.beep(); return; }
      h.set_text(802, "");
      fill(h);
      return;
    }
    // Choosing an existing file, unless the box saves (flags 3), where a new name is fine.
    if (found != 0 && rec_.flags != 3) { h.beep(); return; }
    // The two parts of an 8.3 name, each checked on its own.
    char n[16] = {0}, e[16] = {0};
    // 12 is 8 + dot + 3. The total alone is not enough: "LONGNAME1.TX" has 12 characters but a
    // 9-character name, so the first part is measured as well.
    if (name.size() > 12 || split_name_ext(name.c_str(), n, e) != 0 || std::strlen(n) > 8 ||
        name_is_invalid(n) || name_is_invalid(e)) {
      h.beep();
      return;
    }
    if (dir_.size() > kMaxDir) { h.beep(); return; }
    std::snprintf(rec_.directory, sizeof rec_.directory, "%s", dir_.c_str());
    std::snprintf(rec_.file, sizeof rec_.file, "%s", name.c_str());
    h.end(1);
  }

  // The caller's record, held by reference: it must outlive the box.
  FileSelectRecord& rec_;
  std::string dir_;
  std::string filter_;
};

}  // namespace

// Turns the box's 1 into 0; cancelling and a box that could not be shown both give -1. `rec` must
// not be null.
int file_select_dialog(FileSelectRecord* rec, void* owner) {
  FileSelectProc p(*rec);
  return run_dialog_owned("FSEL", p, owner) == 1 ? 0 : -1;
}

}  // namespace kv
