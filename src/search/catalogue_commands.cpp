// The catalogue of the Source pane's directory (9133) and the drawn trees of its
// subdirectories (9134) and of its subdirectories and files (9135).
#include <string>
#include <vector>

#include "fileops/walk.h"
#include "panes/listing_text.h"
#include "panes/pane_model.h"
#include "platform/dialog.h"
#include "search/list_frame.h"
#include "search/locate_commands.h"
#include "search/search_text.h"
#include "search/tree_lines.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {
namespace {

// The button of a radio pair or group that is ticked, the check box apart.
class ChoiceProc : public ui::DialogProc {
 public:
  // A preset of 0 ticks nothing. The results are valid only after the dialog has ended with 1;
  // `choice` stays 0 when no listed button is ticked.
  ChoiceProc(std::vector<int> radios, int preset, bool with_check)
      : radios_(std::move(radios)), preset_(preset), with_check_(with_check) {}
  void init(ui::DialogHost& h) override {
    if (preset_) h.set_check(preset_, true);
    if (with_check_) h.set_check(164, false);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
    } else if (id == 1) {
      for (int r : radios_)
        if (h.checked(r)) choice = r;
      // The check box is asked only when the dialog has one; otherwise the result is false.
      check = with_check_ && h.checked(164);
      h.end(1);
    }
  }
  int choice = 0;
  bool check = false;

 private:
  std::vector<int> radios_;
  int preset_;
  bool with_check_;
};

// Only lengthens: a text already longer than n is returned whole and pushes the following columns
// to the right.
std::string padded(std::string s, size_t n) {
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

std::string listing_text(const DirEntry& e) {
  char buf[kEntryLineMax];
  return entry_line_text(kColAttributes | kColDateTime, e, buf);
}

// Builds a walk over the directory, asks for the form, collects the records as items with a level
// and lets tree_lines draw them. Without files, only directories are walked and the dialog has
// just its check box.
void tree_command(bool files) {
  const Pane& s = source_pane();
  if (pane_check_state(s) != 0) return;
  // Looks for at least one entry to draw before the walk is built, so an empty tree ends with a
  // message instead of a window.
  bool has = false;
  for (int i = 0; i < s.count; ++i) {
    const DirEntry& e = s.entries[size_t(i)];
    if (!entry_is_blank(e) && (files || entry_is_dir(e))) has = true;
  }
  if (!has) {
    show_error(files ? 2045 : 2067);
    return;
  }
  const int rc = build_walk(true, files ? kWalkSourceAll : kWalkSourceDirs, false);
  if (rc) show_error(2071);
  // A failed walk has shown its error, an aborted one ends silently. Each early return from here
  // on frees the walk first.
  if (rc || walk_aborted()) {
    free_walk();
    return;
  }
  ChoiceProc p(files ? std::vector<int>{504, 505} : std::vector<int>{}, files ? 505 : 0, true);
  if (run_dialog(files ? "SHOWALL" : "SHOWTREE", p) != 1) {
    free_walk();
    return;
  }
  if (open_list_window(files ? 3705 : 3704) != 0) {
    free_walk();
    return;
  }
  std::vector<TreeItem> items;
  DirEntry e;
  rewind_walk();
  while (next_walk_record(e)) {
    if (e.flags & kFlagWalkMarks) continue;   // ends of directories and skipped entries
    if (entry_is_dir(e)) {
      // A directory is drawn one level above the depth reported with its record: at depth 1 it
      // gets level 0, and a file read at depth 1 gets level 1, beneath it.
      items.push_back({walk_depth() - 1, entry_plain_name(e) + (files ? " <DIR>" : "")});
    } else if (files) {
      items.push_back({walk_depth(), p.choice == 505 ? listing_text(e) : entry_plain_name(e)});
    }
  }
  view_text(s.path);
  for (const std::string& l : tree_lines(items, p.check)) view_text(l);
  end_list(false, false);
}

}  // namespace

void show_catalogue(int) {
  const Pane& s = source_pane();
  if (pane_check_state(s) != 0) return;
  // Holds pointers into the pane's own entries, so they are valid only as long as that array is
  // not replaced.
  std::vector<const DirEntry*> files;
  for (int i = 0; i < s.count; ++i) {
    const DirEntry& e = s.entries[size_t(i)];
    if (!entry_is_blank(e) && !entry_is_dir(e)) files.push_back(&e);
  }
  if (files.empty()) {
    show_error(2066);
    return;
  }
  ChoiceProc p({504, 505, 506, 507}, 505, false);
  if (run_dialog("SHOWDIR", p) != 1) return;
  if (open_list_window(3703) != 0) return;
  std::string line;
  int in_line = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const DirEntry& e = *files[i];
    switch (p.choice) {
      case 504: view_text(entry_plain_name(e)); break;
      case 506:
      case 507:
        // The separator goes before each name except the first of a line, so no line ends with
        // one.
        if (in_line) line += p.choice == 506 ? "  " : " | ";
        // Both forms are 12 wide for 8.3 names: 506 pads the joined name as a whole, 507 pads name
        // to 8 and extension to 3 with a blank between, so extensions line up.
        line += p.choice == 506 ? padded(entry_plain_name(e), 12) : padded(e.name, 8) + " " + padded(e.ext, 3);
        // Five names make a line: 12 files give lines of 5, 5 and 2, the last written after the
        // loop.
        if (++in_line == 5) {
          view_text(line);
          line.clear();
          in_line = 0;
        }
        break;
      // Takes 505 and also the case that no button was ticked.
      default: view_text(listing_text(e)); break;
    }
  }
  if (in_line) view_text(line);
  end_list(false, false);
}

void show_directory_tree(int) { tree_command(false); }
void show_file_tree(int) { tree_command(true); }

}  // namespace kv
