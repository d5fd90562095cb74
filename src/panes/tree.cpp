/*
 * Lets the user pick a subdirectory from a drawn tree and moves the pane there. A registered
 * walker fills a flat list in which a directory has an opening record, its contents and a closing
 * record; nesting is recovered by matching the two. The list is sorted to the pane's order, drawn
 * as text lines for the dialog, and read once more to turn the chosen line into a path. Drawing
 * and lookup must use the same list in the same order, since a line number is the only link
 * between them.
 */
#include "panes/tree.h"

#include <algorithm>
#include <cstring>

#include "panes/pane_view.h"
#include "platform/codepage.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {
namespace {

// While no walker is registered the chooser takes the result as -1 and reports 2067.
TreeWalkFn g_walker = nullptr;

constexpr char kCorner = char(192), kTee = char(195), kBar = char(179), kLine = char(196);

bool opening(const DirEntry& e) { return (e.flags & kFlagDirectory) && !(e.flags & kFlagEndOfDir); }
bool closing(const DirEntry& e) { return (e.flags & kFlagDirectory) && (e.flags & kFlagEndOfDir); }

}  // namespace

void tree_in_pane_order(const Pane& p, std::vector<DirEntry>& walk) {
  // The top-level subtrees, each from its opening record to its closing one.
  struct Block {
    size_t from, to;
    int rank;
  };
  std::vector<Block> blocks;
  int depth = 0;
  for (size_t i = 0; i < walk.size(); ++i) {
    if (opening(walk[i])) {
      if (depth++ == 0) {
        // A directory the pane does not list gets p.count, one past the last valid index, and so
        // sorts behind the listed ones.
        int rank = pane_find_entry(p, walk[i].name, walk[i].ext);
        // The end is provisional until the matching closing record sets it.
        blocks.push_back({i, walk.size(), rank < 0 ? p.count : rank});
      }
    } else if (closing(walk[i]) && depth > 0 && --depth == 0) {
      blocks.back().to = i + 1;
    }
  }
  if (depth != 0 || blocks.empty() || blocks.front().from != 0 || blocks.back().to != walk.size())
    return;  // not a walk of whole subtrees: left as it came
  // The sort has to be stable so that unlisted directories, which share one rank, stay in the
  // order they came.
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.rank < b.rank; });
  std::vector<DirEntry> sorted;
  sorted.reserve(walk.size());
  for (const Block& b : blocks) sorted.insert(sorted.end(), walk.begin() + long(b.from), walk.begin() + long(b.to));
  // A record lying between two subtrees belongs to no block; the sizes then differ and the walk is
  // left unchanged.
  if (sorted.size() == walk.size()) walk.swap(sorted);
}

void set_tree_walker(TreeWalkFn fn) { g_walker = fn; }

std::vector<std::string> tree_lines(const std::string& first_line, const std::vector<DirEntry>& walk) {
  std::vector<std::string> lines{first_line};
  const size_t n = walk.size();
  // For each opening record, whether it is the last directory of its level: the record
  // after its closing one is not another opening.
  std::vector<char> last(n, 1);
  {
    std::vector<size_t> open;
    for (size_t i = 0; i < n; ++i) {
      if (opening(walk[i])) {
        open.push_back(i);
      } else if (closing(walk[i]) && !open.empty()) {
        size_t o = open.back();
        open.pop_back();
        // Only the record right after the closing one counts: another opening there is a sibling,
        // while a closing record or the end of the list means this directory was the last.
        last[o] = !(i + 1 < n && opening(walk[i + 1]));
      }
    }
  }
  std::vector<char> more;  // per enclosing level: more directories follow at that level
  for (size_t i = 0; i < n; ++i) {
    const DirEntry& e = walk[i];
    if (closing(e)) {
      if (!more.empty()) more.pop_back();
      continue;
    }
    if (!opening(e)) continue;
    std::string l;
    for (char m : more) {
      l.push_back(m ? kBar : ' ');
      l += "  ";
    }
    l.push_back(last[i] ? kCorner : kTee);
    l.push_back(kLine);
    l.push_back(kLine);
    char name[16];
    join_name_ext(name, e.name, e.ext);
    l += cp::ansi_to_oem(name);
    lines.push_back(std::move(l));
    // The flag is pushed after the line is made, so it shapes only the lines below this directory.
    // For A holding B, followed by C, the lines are a tee with A, a bar and a corner with B, and a
    // corner with C.
    more.push_back(last[i] ? 0 : 1);
  }
  return lines;
}

std::string tree_relative_path(const std::vector<DirEntry>& walk, int n) {
  // Each opening appends its name, each closing removes the last component.
  std::vector<std::string> parts;
  // Openings are counted from 0 in list order: with A holding B, followed by C, n = 1 gives A\B
  // and n = 2 gives C.
  int seen = -1;
  for (const DirEntry& e : walk) {
    if (closing(e)) {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    if (!opening(e)) continue;
    char name[16];
    join_name_ext(name, e.name, e.ext);
    parts.push_back(name);
    if (++seen == n) {
      std::string s;
      for (size_t i = 0; i < parts.size(); ++i) {
        if (i) s.push_back('\\');
        s += parts[i];
      }
      return s;
    }
  }
  return {};
}

void TreeProc::init(ui::DialogHost& host) {
  host.set_caption(caption_);
  host.list_clear(kTreeList);
  // The list box is in the OEM fixed font: the lines go in as they are, box characters
  // included.
  for (const auto& l : lines_) host.list_add(kTreeList, l);
  // A count that differs means the list did not take every line; the row numbers could no longer
  // be relied on, so the dialog ends with no choice.
  if (host.list_count(kTreeList) != int(lines_.size())) {
    show_error(2039);
    host.end(0);
    return;
  }
  host.list_select(kTreeList, 0);
  host.focus(kTreeList);
}

void TreeProc::command(ui::DialogHost& host, int id, int notify) {
  if ((id == 1 && notify == ui::kNotifyClicked) || (id == kTreeList && notify == ui::kNotifyDblClick)) {
    int sel = host.list_selection(kTreeList);
    host.end(sel > 0 ? sel + 1 : 0);  // line n + 1, 0 for none or the first line
    return;
  }
  if (id == 2 && notify == ui::kNotifyClicked) host.end(0);
}

void pane_choose_directory(Pane& p) {
  if (pane_check_state(p)) return;
  char full[140];
  drive_path(full, p.drive, p.path);
  std::vector<DirEntry> walk;
  int r = g_walker ? g_walker(full, walk) : -1;
  if (r == 2071) {
    show_error(2071);
    return;
  }
  if (r == 3670) return;
  bool any = false;
  for (const auto& e : walk) any |= opening(e);
  if (r != 0 || !any) {
    show_error(2067);
    return;
  }
  // Sorting comes before the lines are built, because the lookup below counts records in this same
  // order.
  tree_in_pane_order(p, walk);
  std::string first = cp::ansi_to_oem(full);
  TreeProc proc(text_str(pane_index(p) == 0 ? 3647 : 3648), tree_lines(first, walk));
  int line = run_dialog("TREE", proc);
  if (line < 2) return;
  // List row 3 ends the dialog with 4, and 4 - 2 is record 2, the third directory; row 0 is the
  // starting directory itself.
  std::string rel = tree_relative_path(walk, line - 2);
  if (rel.empty()) return;
  char path[140];
  // The whole field is copied and a terminator put behind it, so the local buffer must stay longer
  // than Pane::path.
  std::memcpy(path, p.path, sizeof p.path);
  path[sizeof p.path] = '\0';
  std::string joined = std::string(path);
  // A root path already ends in a backslash and must not get a second one.
  if (joined.empty() || joined.back() != '\\') joined.push_back('\\');
  joined += rel;
  if (joined.size() > size_t(kMaxPathWithName)) {
    show_error(2003);
    return;
  }
  pane_reload(p, p.drive, joined.c_str(), false);
}

}  // namespace kv
