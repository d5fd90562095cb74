/*
 * Flattens the chosen entries of a pane into one list of records and then plays that list back.
 * build_walk first brings the pane up to date with the disk, then appends a file as one record and
 * a directory as an entering record, its subtree if asked for, and a leaving record. Readers call
 * next_walk_record, which rebuilds the relative path and depth from those pairs. List, counters
 * and last index are single globals, so only one walk exists at a time and a new build discards
 * the previous one.
 */
#include "fileops/walk.h"

#include <cstring>
#include <new>

#include "fileops/step_engine.h"
#include "panes/pane_internal.h"
#include "panes/pane_model.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

WalkList g_walk;
WalkCounters g_counts;
// Full-width pane index of the record read last; -1 before the first read and for records inside
// subtrees.
int32_t g_last_index = -1;


// What appending a record reports.
enum Append { kAppended = 0, kCancelled = 1, kNoMemory = 2 };

// State of one build.
struct Builder {
  bool recurse = false;
  bool keep_dirs = false;
  int kind = 0;
  bool cancel_checks = true;
  bool files_left_out = false;
  std::string abs;         // absolute path of the directory being listed
  size_t since_pump = 0;
};

std::string join(const std::string& dir, const char* name) {
  std::string s = dir;
  // A drive root already ends in a backslash, so none is added to it.
  if (s.empty() || s.back() != '\\') s.push_back('\\');
  s += name;
  return s;
}

std::string entry_file_name(const DirEntry& e) {
  std::string s = e.name;
  if (e.ext[0]) {
    s.push_back('.');
    s += e.ext;
  }
  return s;
}

void drop_last_component(std::string& abs) {
  // "C:\DOS\BIN" becomes "C:\DOS", and "C:\DOS" becomes "C:\" because its last backslash is at
  // index 2.
  size_t k = abs.rfind('\\');
  if (k == std::string::npos) return;
  // The backslash of a drive's root stays.
  if (k <= 2) abs.resize(k + 1);
  else abs.resize(k);
}

// Lets Esc through now and then while a long list is read.
void pump_now_and_then(Builder& b) {
  if (++b.since_pump < 256) return;
  b.since_pump = 0;
  ui::Backend* be = ui::backend();
  if (be && be->input_pending()) be->pump();
}

// Works on its own copy of the record: skip marks set here appear only in g_walk.records, where
// walk_directory reads them back. b.abs moves down on an entering record and up on a leaving one.
// A cancelled record is not stored.
Append append(Builder& b, DirEntry rec, uint8_t marks, uint32_t reason, int32_t pane_index) {
  rec.pane_index = static_cast<uint16_t>(pane_index < 0 ? kPaneIndexNone : pane_index);
  if (b.cancel_checks) {
    pump_now_and_then(b);
    if (take_cancel()) {
      if (ui::Backend* be = ui::backend()) be->pump();
      g_step.walk_aborted = true;
      return kCancelled;
    }
  }
  rec.flags |= marks;
  if (reason) {
    rec.flags |= kFlagSkip;
    // A skipped record has no use for its size, so the field carries the message number of the
    // reason instead.
    entry_set_size(rec, reason);
  }
  const bool dir = entry_is_dir(rec);
  if (dir && (rec.flags & kFlagEndOfDir)) {
    // A skipped directory never extended b.abs, so its leaving record must not shorten it.
    if (!(rec.flags & kFlagSkip)) drop_last_component(b.abs);
  } else if (dir && !(rec.flags & kFlagSkip)) {
    std::string built = join(b.abs, rec.name[0] ? entry_file_name(rec).c_str() : "");
    uint32_t why = 0;
    if (built.size() > static_cast<size_t>(kWalkPathMax)) why = 2003;
    else if (fs_exists(built.c_str()) != 0) why = 2005;
    if (why) {
      rec.flags |= kFlagSkip;
      entry_set_size(rec, why);
      // Going on keeps the record in the list, marked as skipped, with b.abs unchanged; refusing
      // aborts the whole walk.
      if (!ask_continue(text(3740))) {
        g_step.walk_aborted = true;
        return kCancelled;
      }
    } else {
      b.abs = built;
    }
  }
  if (rec.name[0] == '\0') rec.flags |= kFlagSkip;
  if (!dir && b.kind == kWalkSelectedFilter && !entry_passes_filter(rec, g_listing_options))
    rec.flags |= kFlagSkip;
  try {
    g_walk.records.push_back(rec);
    g_walk.pane_index.push_back(pane_index);
  } catch (const std::bad_alloc&) {
    // The two vectors must stay equally long, so a record whose index could not be stored is taken
    // out again.
    if (g_walk.pane_index.size() < g_walk.records.size()) g_walk.records.pop_back();
    return kNoMemory;
  }
  return kAppended;
}

Append walk_directory(Builder& b, const DirEntry& dir, int32_t pane_index, bool top);

// Lists the directory b.abs (already entered) in DOS order.
Append list_subtree(Builder& b) {
  // The callback's value stops the listing when it is not 0, so positive results are Append codes
  // from below and negative ones are listing errors.
  int r = read_directory(b.abs, kWalkFindMask, [&](const DirEntry& e) {
    Append a = kAppended;
    if (entry_is_dir(e)) {
      ++g_counts.subtree_dirs;
      a = walk_directory(b, e, -1, false);
    } else if (!b.files_left_out) {
      ++g_counts.subtree_files;
      a = append(b, e, 0, 0, -1);
    }
    return static_cast<int>(a);
  });
  if (r > 0) return static_cast<Append>(r);
  // A listing error: the user may go on with the rest of the walk.
  if (r < 0 && !ask_continue(text(3740))) {
    g_step.walk_aborted = true;
    return kCancelled;
  }
  return kAppended;
}

Append walk_directory(Builder& b, const DirEntry& dir, int32_t pane_index, bool) {
  // Without recursion or keep_dirs the directory is still listed, but as skipped with reason 3734.
  // With keep_dirs alone it becomes an entering and a leaving record with nothing between.
  uint32_t reason = (!b.recurse && !b.keep_dirs) ? 3734 : 0;
  size_t at = g_walk.records.size();
  Append a = append(b, dir, 0, reason, pane_index);
  if (a != kAppended) return a;
  // This reference is valid only until the next append, which may move the records; the flag and
  // reason are therefore copied before list_subtree runs.
  const DirEntry& mine = g_walk.records[at];
  const bool skipped = (mine.flags & kFlagSkip) != 0;
  uint32_t mine_reason = skipped ? mine.size : 0;
  if (!skipped && b.recurse) {
    a = list_subtree(b);
    if (a != kAppended) return a;
  }
  DirEntry end = dir;
  end.flags &= uint8_t(~kFlagWalkMarks);
  // Both records of a pair must agree on the skip mark, or readers would leave a directory they
  // never entered.
  if (skipped) {
    end.flags |= kFlagSkip;
    entry_set_size(end, mine_reason);
  }
  return append(b, end, kFlagEndOfDir, 0, pane_index);
}

// Brings the pane up to date with the disk; 0, or the message shown.
int refresh_pane(Pane& p) {
  char full[140];
  pane_detail::full_path_of(p, full);
  if (fs_exists(full) != 0) return 2005;
  // One mark per pane entry, extended with each appended one, so that seen[i] always belongs to
  // entries[i].
  std::vector<char> seen(static_cast<size_t>(p.count), 0);
  bool may_append = true;
  int r = read_directory(full, kWalkFindMask, [&](const DirEntry& found) {
    DirEntry e = found;
    int i = pane_find_entry(p, e.name, e.ext);
    if (i >= 0) {
      // The selection exists only in the pane, so it is carried over to the fresh entry.
      e.flags = uint8_t((e.flags & ~kFlagSelected) | (p.entries[size_t(i)].flags & kFlagSelected));
      pane_put_entry(p, i, e);
      seen[size_t(i)] = 1;
    } else if (may_append && entry_passes_filter(e, g_listing_options)) {
      // After one failed append no more new entries are tried, but known ones are still refreshed.
      if (pane_append_entry(p, e) != 0) may_append = false;
      else seen.push_back(1);
    }
    return 0;
  });
  if (r != 0) return 2006;
  bool vanished = false;
  for (int i = 0; i < static_cast<int>(seen.size()) && i < p.count; ++i) {
    if (seen[size_t(i)] || entry_is_blank(p.entries[size_t(i)])) continue;
    // Losing a selected entry yields 2069, which makes build_walk abort; an unselected one
    // disappears silently.
    if (p.entries[size_t(i)].flags & kFlagSelected) vanished = true;
    pane_remove_entry(p, i, false);
  }
  pane_squeeze(p);
  pane_sort(p, false);
  pane_recount(p);
  pane_detail::repaint(p);
  return vanished ? 2069 : 0;
}

}  // namespace

// Callers have to check both results: a cancel or a failed refresh returns 0 and shows only in
// walk_aborted(), while 2071 leaves that flag false.
int build_walk(bool recurse, int kind, bool keep_dirs) {
  free_walk();
  Pane& p = kind == kWalkTargetDirs ? target_pane() : source_pane();
  const bool all = kind >= 4 && kind <= 7;
  bool progress = false;
  if (recurse && (all || p.selected_dirs > 0)) {
    progress_open(3744);
    progress = true;
  }
  g_counts = WalkCounters{};
  g_step.walk_aborted = false;
  g_walk.kind = kind;
  Builder b;
  b.recurse = recurse;
  b.keep_dirs = keep_dirs;
  b.kind = kind;
  b.cancel_checks = !(kind == 4 || kind == 5 || kind == 6);
  b.files_left_out = kind == 4 || kind == 5;
  char full[140];
  pane_detail::full_path_of(p, full);
  b.abs = full;

  int result = 0;
  // Must come before the loop, since refreshing sorts the pane and the records store pane indexes.
  int bad = refresh_pane(p);
  if (bad) {
    show_error(bad);
    g_step.walk_aborted = true;
  } else {
    for (int i = 0; i < p.count; ++i) {
      DirEntry e = p.entries[size_t(i)];
      if (entry_is_blank(e)) continue;
      if (!all && !(e.flags & kFlagSelected)) continue;
      e.flags &= uint8_t(~kFlagWalkMarks);
      Append a = kAppended;
      if (entry_is_dir(e)) {
        ++g_counts.selected_dirs;
        a = walk_directory(b, e, i, true);
      } else if (!b.files_left_out) {
        ++g_counts.selected_files;
        a = append(b, e, 0, 0, i);
      }
      if (a == kNoMemory) {
        result = 2071;
        break;
      }
      if (a == kCancelled) break;
    }
  }
  if (progress) progress_close();
  rewind_walk();
  return result;
}

bool walk_aborted() { return g_step.walk_aborted; }

void rewind_walk() {
  g_walk.read_index = 0;
  g_walk.walk_path.clear();
  g_walk.walk_depth = 0;
  g_last_index = -1;
}

// Leaves walk path and depth alone, so reading a directory record this way puts them out of step
// for a later next_walk_record.
bool next_walk_record_raw(DirEntry& out) {
  if (g_walk.read_index >= g_walk.records.size()) return false;
  out = g_walk.records[g_walk.read_index];
  g_last_index = g_walk.pane_index[g_walk.read_index];
  ++g_walk.read_index;
  return true;
}

// The path is already updated when the record is returned: entering DOS and then BIN gives
// "DOS\BIN" at depth 2, and leaving BIN returns with "DOS" at depth 1. Skipped directories change
// neither.
bool next_walk_record(DirEntry& out) {
  if (!next_walk_record_raw(out)) return false;
  if (!entry_is_dir(out) || (out.flags & kFlagSkip)) return true;
  if (out.flags & kFlagEndOfDir) {
    size_t k = g_walk.walk_path.rfind('\\');
    if (k == std::string::npos) g_walk.walk_path.clear();
    else g_walk.walk_path.resize(k);
    --g_walk.walk_depth;
  } else {
    if (!g_walk.walk_path.empty()) g_walk.walk_path.push_back('\\');
    g_walk.walk_path += entry_file_name(out);
    ++g_walk.walk_depth;
  }
  return true;
}

// The counters stay readable after this; build_walk resets them.
void free_walk() {
  g_walk = WalkList{};
  g_last_index = -1;
}

const WalkList& walk_list() { return g_walk; }
const WalkCounters& walk_counters() { return g_counts; }
size_t walk_count() { return g_walk.records.size(); }
const std::string& walk_path() { return g_walk.walk_path; }
int walk_depth() { return g_walk.walk_depth; }
int32_t walk_pane_index() { return g_last_index; }
size_t walk_position() { return g_walk.read_index; }
DirEntry& walk_record(size_t i) { return g_walk.records.at(i); }

}  // namespace kv
