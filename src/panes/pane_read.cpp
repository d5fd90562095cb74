/*
 * Fills a pane from disk either by a fresh read, which replaces the listing, or by a merge, which
 * keeps the selection and leaves the pane untouched if the search fails. Path changes choose a
 * directory and pass it to pane_reload, which stores it, loads and sorts the listing, reads the
 * label if wanted and repaints. After a command, pane_refresh_both lets each pane decide whether
 * to re-read, and only then clears g_changed_drive. In the search loops 0 means another entry, 2
 * the normal end and any other value a failure.
 */
#include "panes/pane_model.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "panes/pane_internal.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/names.h"

// Reading directories into a pane: load, reload, refresh keeping the selection, and the
// path changes that end in a reload.
namespace kv {

using namespace pane_detail;

namespace {

constexpr uint8_t kListMask = 0x37;  // everything but the volume label

// The NUL between the parts keeps "AB" with "C" apart from "A" with "BC". It also means that a key
// is never an empty string.
std::string entry_key(const char* name, const char* ext) {
  std::string k(name, strnlen(name, 8));
  k.push_back('\0');
  k.append(ext, strnlen(ext, 3));
  return k;
}

// Puts the cursor back on the entry named by key, on the row it had where the list can
// scroll so; false when the entry is no longer listed.
bool keep_cursor_entry(Pane& p, const std::string& key, int row) {
  for (int i = 0; i < p.count; ++i) {
    if (entry_key(p.entries[i].name, p.entries[i].ext) != key) continue;
    // max_top must match the new count before it can serve as a limit below.
    fix_top(p);
    // An entry now at 30 that was on row 5 gives top 25. If max_top is 20, top becomes 20 and the
    // row 10; an entry at 2 gives top 0 and row 2.
    p.top = std::clamp(i - row, 0, p.max_top);
    p.cursor_row = i - p.top;
    return true;
  }
  return false;
}

bool is_root(const char* path) { return path[0] == '\\' && path[1] == '\0'; }

}  // namespace

void remember_drive_dir(char drive, const char* path) {
  if (drive < 'A' || drive > 'Z' || !path) return;
  char* slot = g_current_dirs.dir[drive - 'A'];
  std::strncpy(slot, path, sizeof g_current_dirs.dir[0] - 1);
  slot[sizeof g_current_dirs.dir[0] - 1] = '\0';
}

const char* drive_start_dir(char drive) {
  if (drive < 'A' || drive > 'Z') return "\\";
  const char* d = g_current_dirs.dir[drive - 'A'];
  // A slot that does not hold a path from the root, such as an empty one, gives the root.
  return d[0] == '\\' ? d : "\\";
}

int pane_read_directory(Pane& p, const char* full_path) {
  // Returns before the listing is touched; pane_load then clears the counts.
  if (fs_exists(full_path) != 0) return kPaneNotFound;
  char pattern[200];
  path_join(full_path, "*.*", pattern);
  FindRecord rec;
  int r = fs_find_first(pattern, kListMask, &rec);
  p.count = 0;
  // Entries are overwritten in place from position 0, so the block address alone would not show
  // that the index is out of date.
  pane_forget_index(p);
  while (r == 0) {
    DirEntry e;
    if (entry_from_find(rec, e) == 0 && entry_passes_filter(e, g_listing_options)) {
      if (ensure_room(p) != 0) {
        show_error(2071);
        // 2 is the code for a normal end, so the shortened listing passes the test below and stays
        // valid.
        r = 2;  // the listing ends with what was read
        break;
      }
      p.entries[p.count++] = e;
    }
    r = fs_find_next(&rec);
  }
  if (r != 2) {
    p.count = 0;  // what was read stays in the block, uncounted
    return kPaneReadError;
  }
  pane_recount(p);
  // A fresh listing counts nothing as selected, whatever the recount found in the flags.
  p.selected = p.selected_files = p.selected_dirs = 0;
  return 0;
}

void pane_load(Pane& p, char drive, const char* path) {
  char dir[131];
  std::strncpy(dir, path ? path : "", sizeof dir - 1);
  dir[sizeof dir - 1] = '\0';
  if (drive && dir[0]) {
    // Starts again with one step of blank entries; pane_read_directory grows the block as needed.
    p.entries.assign(kListingStep, DirEntry{});
    p.capacity = kListingStep;
    p.count = 0;
    char full[140];
    drive_path(full, drive, dir);
    p.state = pane_read_directory(p, full);
    // The label could not be read for this directory, so the next reload that succeeds reads it
    // even if its caller does not ask.
    if (p.state != kPaneValid) p.label_wanted = true;
  } else {
    p.state = kPaneNoPath;
  }
  p.top = 0;
  p.holes = false;
  if (p.state != kPaneValid) zero_counts(p);
  // Comes after the counts are final, because max_top depends on them.
  fix_top(p);
}

void pane_reload(Pane& p, char drive, const char* path, bool read_label) {
  wait_cursor(true);
  char dir[131];
  std::strncpy(dir, path ? path : "", sizeof dir - 1);
  dir[sizeof dir - 1] = '\0';
  p.drive = drive;
  // strncpy filled the rest of dir with NULs, so copying the whole array brings in no undefined
  // bytes.
  std::memcpy(p.path, dir, sizeof p.path);
  // Stored before the read, so the directory is remembered even when reading it fails.
  if (drive) remember_drive_dir(drive, dir);
  {
    char full[140];
    if (drive) drive_path(full, drive, dir);
    fs_show_names(&p, drive ? full : nullptr);
  }
  pane_load(p, drive, dir);
  pane_sort(p, false);
  if ((read_label || p.label_wanted) && p.state == kPaneValid) {
    // Cleared before the attempt, so a label that cannot be read shows 2008 once and is not asked
    // for again by this flag.
    p.label_wanted = false;
    p.label[0] = '\0';
    char label[16] = "";
    if (fs_volume_label(drive, label) != 0) {
      show_error(2008);
    } else {
      std::strncpy(p.label, label, 11);
      p.label[11] = '\0';
    }
  }
  repaint(p);
  place_cursor(p);
  wait_cursor(false);
}

int pane_reread_keep(Pane& p) {
  char full[140], pattern[200];
  full_path_of(p, full);
  path_join(full, "*.*", pattern);

  // The work is done on a copy: a directory that can no longer be read leaves the listing
  // exactly as it was.
  std::vector<DirEntry> work(p.entries.begin(), p.entries.begin() + p.count);
  // Divides the work: positions below listed are the old entries and need confirming, those from
  // listed on were found new.
  const size_t listed = work.size();
  std::vector<char> confirmed(listed, 0);
  std::unordered_map<std::string, size_t> where;
  where.reserve(listed * 2 + 16);
  for (size_t i = 0; i < listed; ++i)
    if (!entry_is_blank(work[i])) where.emplace(entry_key(work[i].name, work[i].ext), i);

  bool append_failed = false;
  FindRecord rec;
  int r = fs_find_first(pattern, kListMask, &rec);
  while (r == 0) {
    DirEntry e;
    if (entry_from_find(rec, e) == 0) {
      auto it = where.find(entry_key(e.name, e.ext));
      if (it != where.end()) {
        DirEntry& old = work[it->second];
        // A known entry takes the data from disk but keeps its selected bit. It does not go
        // through the filter, so it stays listed even if the filter would now refuse it.
        uint8_t sel = old.flags & kFlagSelected;
        old = e;
        old.flags = uint8_t((e.flags & ~kFlagWalkMarks) | sel);
        if (it->second < listed) confirmed[it->second] = 1;
      } else if (!append_failed && entry_passes_filter(e, g_listing_options)) {
        try {
          work.push_back(e);
          where.emplace(entry_key(e.name, e.ext), work.size() - 1);
        } catch (const std::bad_alloc&) {
          // No more new entries are tried after this, but the search goes on; stopping would leave
          // existing files unconfirmed and drop them below.
          append_failed = true;
          show_error(2071);
        }
      }
    }
    r = fs_find_next(&rec);
  }
  // The pane has not been changed up to here, so the old listing stands.
  if (r != 2) return -1;

  // The cursor entry, to find again by name once the listing is sorted.
  std::string cursor_key;
  const int cursor_row = p.cursor_row;
  // Read from the pane and not from work, because the row refers to the positions still on screen.
  // The key stays empty when the cursor is on no entry.
  if (cursor_row >= 0 && p.top + cursor_row < p.count && !entry_is_blank(p.entries[p.top + cursor_row]))
    cursor_key = entry_key(p.entries[p.top + cursor_row].name, p.entries[p.top + cursor_row].ext);

  // Entries not found again no longer exist.
  size_t n = 0;
  for (size_t i = 0; i < work.size(); ++i) {
    if (i < listed && !confirmed[i]) continue;
    if (entry_is_blank(work[i])) continue;
    work[n++] = work[i];
  }
  work.resize(n);
  // Rounds up to a full step, unlike round_capacity: 64 stays 64 and 65 gives 128. The maximum
  // below keeps the block from shrinking and gives an empty listing one step.
  int need = int((n + kListingStep - 1) / kListingStep * kListingStep);
  int cap = std::max({p.capacity, need, kListingStep});
  try {
    work.resize(cap);
  } catch (const std::bad_alloc&) {
    show_error(2071);
    return -1;
  }
  p.entries.swap(work);
  pane_forget_index(p);
  p.capacity = cap;
  p.count = int(n);
  p.holes = false;
  // The merge changed flags and entries without counting, so the counts are computed anew.
  pane_recount(p);
  fix_top(p);
  pane_sort(p, false);
  // Looked up by name after the sort, since the old position means nothing now.
  if (!cursor_key.empty() && keep_cursor_entry(p, cursor_key, cursor_row)) {
    repaint(p);
    follow_cursor(p);
  } else {
    repaint(p);
    place_cursor(p);
  }
  return 0;
}

void pane_refresh(Pane& p) {
  if (!p.drive) return;
  uint8_t flags = g_drives.drive_flags[p.drive - 'A'];
  if (!pane_needs_refresh(p, g_changed_drive, flags)) return;
  // pane_reread_keep works for a listing worth keeping; a pane in an error state goes through the
  // full reload.
  if (p.state != kPaneValid) {
    // Nothing is listed to keep: read the directory as new (it may exist now).
    char dir[131];
    std::memcpy(dir, p.path, sizeof dir);
    pane_reload(p, p.drive, dir, false);
    return;
  }
  // A failure is not reported further: the pane goes on showing the old listing.
  pane_reread_keep(p);
}

void pane_refresh_both() {
  pane_refresh(source_pane());
  pane_refresh(target_pane());
  // Cleared only after both panes have compared their drive with it.
  g_changed_drive = 0;
}

int pane_reread(Pane& p) {
  // Only a pane without a path is refused; one that was not found or failed to read may be tried
  // again.
  if (p.state == kPaneNoPath) {
    show_error(2004);
    return 1;
  }
  char dir[131];
  std::memcpy(dir, p.path, sizeof dir);
  pane_reload(p, p.drive, dir, true);
  return 0;
}

int pane_disk_changed(Pane& p) {
  if (p.state == kPaneNoPath) {
    show_error(2004);
    return 1;
  }
  // The old path need not exist on another disk, so reading starts at the root and takes the label
  // again.
  pane_reload(p, p.drive, "\\", true);
  return 0;
}

int pane_go_root(Pane& p) {
  if (p.state == kPaneNoPath) {
    show_error(2004);
    return 1;
  }
  if (is_root(p.path)) {
    show_note(2000);
    return 1;
  }
  pane_reload(p, p.drive, "\\", false);
  return 0;
}

int pane_go_parent(Pane& p) {
  if (p.state == kPaneNoPath) {
    show_error(2004);
    return 1;
  }
  if (is_root(p.path)) {
    show_note(2000);
    return 1;
  }
  char dir[131];
  std::memcpy(dir, p.path, sizeof dir);
  // Shortens the copy in place; the pane keeps its old path until pane_reload stores the new one.
  path_parent(dir);
  pane_reload(p, p.drive, dir, false);
  return 0;
}

void pane_clear(Pane& p) {
  p.drive = 0;
  p.path[0] = '\0';
  p.label[0] = '\0';
  // With drive 0 the load does no reading: it sets kPaneNoPath and zeroes the counts, and no
  // drive's remembered directory changes.
  pane_reload(p, 0, "", false);
}

}  // namespace kv
