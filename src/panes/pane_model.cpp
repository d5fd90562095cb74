/*
 * Keeps the listings of the Source and Target panes consistent while commands add, overwrite,
 * blank, select, swap or copy entries. Each pane has an entry block, a set of counts and a name
 * index that must agree. A single change takes the entry's share out of the counts and puts the
 * new share back, while bulk moves drop the index so that the next lookup in a large listing
 * rebuilds it. Results of commands come in through the note functions, which find the entry by
 * name and then put, add or remove it. Drawing is reached only through the registered hooks.
 */
#include "panes/pane_model.h"
#include "panes/pane_internal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/codepage.h"
#include "platform/ui.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

using namespace pane_detail;

Pane g_panes[2];
char g_changed_drive = 0;

namespace {
// The members start null, so until hooks are set a repaint or cursor request does nothing.
PaneViewHooks g_hooks;
}  // namespace

namespace pane_detail {

void repaint(Pane& p) {
  if (g_hooks.repaint) g_hooks.repaint(p);
}
void place_cursor(Pane& p) {
  if (g_hooks.place_cursor) g_hooks.place_cursor(p);
}
void follow_cursor(Pane& p) {
  // Without a follow hook, the cursor is placed from the mouse position instead.
  if (g_hooks.follow_cursor) g_hooks.follow_cursor(p);
  else place_cursor(p);
}
void wait_cursor(bool on) {
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(on);
}

// The division drops the remainder, so the result is strictly above n: 0 and 63 give 64, 64 gives
// 128.
int round_capacity(int n) { return (n / kListingStep + 1) * kListingStep; }

// Makes room for one more entry; 0 or 2071.
int ensure_room(Pane& p) {
  // The block grows only when it is full, for example from 64 to 128 when the 65th entry arrives.
  // Growing can move the block, so pointers and references into entries do not survive this call.
  if (p.count < p.capacity) return 0;
  int cap = round_capacity(p.count);
  try {
    p.entries.resize(cap);
  } catch (const std::bad_alloc&) {
    return 2071;
  }
  // Set only after the resize succeeded, so a failure leaves capacity equal to the size of the
  // block.
  p.capacity = cap;
  return 0;
}

// Adds (sign 1) or takes away (sign -1) an entry's share of the counts.
void count_entry(Pane& p, const DirEntry& e, int sign) {
  // The share is read from the flags as they are now. A caller that changes an entry must
  // therefore call with -1 before the change and with 1 after it.
  bool dir = entry_is_dir(e);
  (dir ? p.dirs : p.files) += sign;
  if (e.flags & kFlagSelected) {
    p.selected += sign;
    (dir ? p.selected_dirs : p.selected_files) += sign;
  }
}

void zero_counts(Pane& p) {
  p.count = p.files = p.dirs = 0;
  p.selected = p.selected_files = p.selected_dirs = 0;
}

void fix_top(Pane& p) {
  // With 100 entries and 20 visible rows the maximum is 80, so a top of 90 becomes 80. With 5
  // entries it is 0.
  p.max_top = std::max(0, p.count - p.visible_rows);
  if (p.top > p.max_top) p.top = p.max_top;
  if (p.top < 0) p.top = 0;
}

void full_path_of(const Pane& p, char* out) { drive_path(out, p.drive, p.path); }

}  // namespace pane_detail

namespace {
// Compares two directory texts case-insensitively (ANSI upper-casing).
bool same_dir_text(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (cp::ansi_upper(static_cast<unsigned char>(*a)) != cp::ansi_upper(static_cast<unsigned char>(*b)))
      return false;
    // One test is enough, because the two characters have just compared equal.
    if (!*a) return true;
  }
}

}  // namespace

namespace {

// Below this many entries a scan is as quick as the index and needs no upkeep.
constexpr int kIndexFrom = 64;

// Packs the bytes with the first character lowest, so "AB" gives 0x4241. The cast to uint8_t keeps
// characters above 0x7F from sign-extending over the other bytes.
PaneNameIndex::Key index_key(const char* name, const char* ext) {
  PaneNameIndex::Key k;
  for (int i = 0; i < 8 && name[i]; ++i) k.name |= uint64_t(uint8_t(name[i])) << (8 * i);
  for (int i = 0; i < 3 && ext[i]; ++i) k.ext |= uint32_t(uint8_t(ext[i])) << (8 * i);
  return k;
}

// Comparing 9 and 4 characters takes in the terminator after a full 8.3 name, so a longer text
// does not match. A blanked entry has no first character and never matches.
bool entry_named_as(const DirEntry& e, const char* name, const char* ext) {
  return e.name[0] && std::strncmp(e.name, name, 9) == 0 && std::strncmp(e.ext, ext, 4) == 0;
}

int scan_for(const Pane& p, const char* name, const char* ext) {
  for (int i = 0; i < p.count; ++i)
    if (entry_named_as(p.entries[size_t(i)], name, ext)) return i;
  return -1;
}

// Adds entry i; an earlier entry of the same name keeps the key (the first one is found).
void index_add(const Pane& p, int i) {
  const DirEntry& e = p.entries[size_t(i)];
  if (!e.name[0]) return;
  auto [it, fresh] = p.index.at.emplace(index_key(e.name, e.ext), i);
  if (fresh) return;
  // The key is already taken. Its holder stays only if it lies before i, is still counted and
  // still carries the name; otherwise it is stale or later, and i takes over.
  int j = it->second;
  if (j < i && j < p.count && entry_named_as(p.entries[size_t(j)], e.name, e.ext)) return;
  it->second = i;
}

// Entry i loses its name: the key goes when it led there.
void index_drop_name(const Pane& p, int i) {
  // Must run before the name is changed or blanked, because the key is computed from the name
  // still in the block. An index built for another block is left alone, since index_sync will
  // discard it.
  const DirEntry& e = p.entries[size_t(i)];
  if (!e.name[0] || p.index.block != p.entries.data()) return;
  auto it = p.index.at.find(index_key(e.name, e.ext));
  if (it != p.index.at.end() && it->second == i) p.index.at.erase(it);
}

// Brings the index up to the block and the count.
void index_sync(const Pane& p) {
  PaneNameIndex& x = p.index;
  // A different address means the block was reallocated or exchanged, and a shorter count means
  // positions were lost; both start the index over. Otherwise only the tail is added: after one
  // append to 200 indexed entries, just position 200.
  if (x.block != p.entries.data() || x.indexed > p.count) {
    x.at.clear();
    x.indexed = 0;
    x.block = p.entries.data();
  }
  for (; x.indexed < p.count; ++x.indexed) index_add(p, x.indexed);
}

}  // namespace

void set_pane_view_hooks(const PaneViewHooks& h) { g_hooks = h; }

int pane_check_state(const Pane& p) {
  switch (p.state) {
    case kPaneValid: return 0;
    case kPaneNoPath: show_error(2004); return 1;
    case kPaneNotFound: show_error(2005); return 1;
    default: show_error(2006); return 1;
  }
}

int require_selection() {
  const Pane& s = source_pane();
  if (s.state != kPaneValid || s.selected == 0) {
    show_error(2014);
    return 1;
  }
  return 0;
}

int single_selected_file(DirEntry* out) {
  const Pane& s = source_pane();
  // The counts decide first, so the scan runs only when the one selected entry is a file.
  if (s.state == kPaneValid && s.selected == 1 && s.selected_files == 1) {
    for (int i = 0; i < s.count; ++i) {
      const DirEntry& e = s.entries[i];
      if (!entry_is_blank(e) && (e.flags & kFlagSelected) && !entry_is_dir(e)) {
        // A null out is allowed and turns the call into a mere check.
        if (out) *out = e;
        return 0;
      }
    }
  }
  show_error(2113);
  return 1;
}

void pane_recount(Pane& p) {
  // zero_counts clears count as well, so it is kept aside and restored.
  int count = p.count;
  zero_counts(p);
  p.count = count;
  for (int i = 0; i < count; ++i)
    if (!entry_is_blank(p.entries[i])) count_entry(p, p.entries[i], 1);
}

void pane_sort(Pane& p, bool busy_cursor) {
  if (busy_cursor) wait_cursor(true);
  // Sorting gives entries new positions within the same block, which index_sync could not notice
  // by itself.
  pane_forget_index(p);
  int r = sort_entries(p.entries.data(), p.count, g_listing_options);
  if (busy_cursor) wait_cursor(false);
  if (r) show_error(r);
}

bool pane_needs_refresh(const Pane& p, char changed_drive, uint8_t drive_flags) {
  if (!p.drive) return false;
  if (p.drive == changed_drive) return true;
  if ((drive_flags & 0x02) == 0) return false;  // the drive reports media changes itself
  // With the bit set, a placeholder is the remaining reason to re-read: note_path made it from a
  // name and a kind alone, without the data on disk.
  for (int i = 0; i < p.count; ++i)
    if (!entry_is_blank(p.entries[i]) && entry_is_placeholder(p.entries[i])) return true;
  return false;
}

int pane_get_entry(const Pane& p, int i, DirEntry* out) {
  if (i < 0 || i >= p.count) return 1;
  *out = p.entries[i];
  return 0;
}

int pane_put_entry(Pane& p, int i, const DirEntry& e) {
  if (i < 0 || i >= p.count) return 1;
  // The old entry leaves the counts and the index while its flags and name are still in place; the
  // new one enters both after the write. Reversing this would subtract the wrong share or drop the
  // wrong key.
  if (!entry_is_blank(p.entries[i])) count_entry(p, p.entries[i], -1);
  const bool renamed = std::strncmp(p.entries[i].name, e.name, 9) != 0 ||
                       std::strncmp(p.entries[i].ext, e.ext, 4) != 0;
  if (renamed) index_drop_name(p, i);
  p.entries[i] = e;
  if (!entry_is_blank(e)) count_entry(p, e, 1);
  // A position at or past indexed needs nothing here, since index_sync adds it at the next lookup.
  if (renamed && p.index.block == p.entries.data() && i < p.index.indexed) index_add(p, i);
  return 0;
}

void pane_forget_index(Pane& p) {
  p.index.at.clear();
  // A null block differs from any allocated one, so the next index_sync starts from entry 0.
  p.index.block = nullptr;
  p.index.indexed = 0;
}

int pane_find_entry(const Pane& p, const char* name, const char* ext) {
  if (p.count < kIndexFrom) return scan_for(p, name, ext);
  index_sync(p);
  auto it = p.index.at.find(index_key(name, ext));
  // A missing key is taken as the answer without a scan. Code that moves or renames entries
  // directly must therefore call pane_forget_index first.
  if (it == p.index.at.end()) return -1;
  int i = it->second;
  if (i < p.count && entry_named_as(p.entries[size_t(i)], name, ext)) return i;
  // The entry was moved by hand: index the block again.
  pane_forget_index(const_cast<Pane&>(p));
  index_sync(p);
  it = p.index.at.find(index_key(name, ext));
  return it == p.index.at.end() ? -1 : it->second;
}

int pane_append_entry(Pane& p, const DirEntry& e) {
  if (ensure_room(p) != 0) {
    show_error(2071);
    return 2071;
  }
  DirEntry c = e;
  // The source's marks belong to another listing or walk, so the copy starts without them.
  c.flags &= uint8_t(~(kFlagSelected | kFlagWalkMarks));
  p.entries[p.count++] = c;
  count_entry(p, c, 1);
  fix_top(p);
  return 0;
}

int pane_add_entry(Pane& p, const DirEntry& e) {
  int r = pane_append_entry(p, e);
  if (r) return r;
  // Sorting moves entries, so positions a caller held before this call no longer apply.
  pane_sort(p, false);
  repaint(p);
  return 0;
}

void pane_remove_entry(Pane& p, int i, bool squeeze) {
  if (i < 0 || i >= p.count || entry_is_blank(p.entries[i])) return;
  // Counted out first, while the entry still has its flags and is not yet blank.
  count_entry(p, p.entries[i], -1);
  // Squeezing closes the gap at once, so later entries move down by one. Without it the entry
  // stays as a hole, still included in count, and the other positions remain valid until
  // pane_squeeze.
  if (squeeze) {
    pane_forget_index(p);
    // Removing entry 3 of 10 moves the 6 entries behind it. The ranges overlap, hence memmove.
    std::memmove(&p.entries[i], &p.entries[i + 1], sizeof(DirEntry) * size_t(p.count - i - 1));
    --p.count;
    fix_top(p);
    repaint(p);
  } else {
    index_drop_name(p, i);
    p.entries[i].name[0] = '\0';
    p.holes = true;
  }
}

void pane_squeeze(Pane& p) {
  if (!p.holes) return;
  pane_forget_index(p);
  // n never passes i, so entries can be copied down in place and keep their order. The kind and
  // selection counts need no change, because blanked entries were taken out of them on removal.
  int n = 0;
  for (int i = 0; i < p.count; ++i)
    if (!entry_is_blank(p.entries[i])) p.entries[n++] = p.entries[i];
  p.count = n;
  p.holes = false;
  fix_top(p);
}

void pane_set_selected(Pane& p, int i, bool on) {
  if (i < 0 || i >= p.count || entry_is_blank(p.entries[i])) return;
  DirEntry& e = p.entries[i];
  // Leaving early when nothing changes keeps the counts as they are. A real change takes the share
  // out, flips the bit and puts the share back.
  if (bool(e.flags & kFlagSelected) == on) return;
  count_entry(p, e, -1);
  e.flags = on ? uint8_t(e.flags | kFlagSelected) : uint8_t(e.flags & ~kFlagSelected);
  count_entry(p, e, 1);
}

void pane_clear_selection(Pane& p) {
  for (int i = 0; i < p.count; ++i) p.entries[i].flags &= uint8_t(~kFlagSelected);
  p.selected = p.selected_files = p.selected_dirs = 0;
}

void note_entry(Pane& p, const DirEntry& e, bool present) {
  if (p.state != kPaneValid) return;
  // An entry already listed is overwritten where it stands, with no sort or repaint; a new one
  // goes through pane_add_entry, which does both. A removal leaves a hole.
  int i = pane_find_entry(p, e.name, e.ext);
  if (present) {
    if (i < 0) {
      pane_add_entry(p, e);
    } else {
      DirEntry c = e;
      c.flags = uint8_t((e.flags & ~(kFlagSelected | kFlagWalkMarks)) |
                        (p.entries[i].flags & kFlagSelected));
      pane_put_entry(p, i, c);
    }
  } else if (i >= 0) {
    pane_remove_entry(p, i, false);
  }
}

void note_source_entry(const DirEntry& e, bool present) { note_entry(source_pane(), e, present); }
void note_target_entry(const DirEntry& e, bool present) { note_entry(target_pane(), e, present); }

void note_path(Pane& p, const char* full_path, bool is_directory, bool present) {
  if (p.state != kPaneValid || !p.drive) return;
  const char* slash = std::strrchr(full_path, '\\');
  if (!slash) return;
  // Only a name directly inside the pane's directory is in its listing.
  std::string dir(full_path, size_t(slash - full_path));
  // The pane's own text for the root ends in a backslash, so "C:\NAME" must be compared as "C:\"
  // and not as "C:".
  if (dir.size() == 2) dir.push_back('\\');  // "C:" + "\NAME": the root
  char pane_dir[140];
  full_path_of(p, pane_dir);
  if (!same_dir_text(dir.c_str(), pane_dir)) return;
  DirEntry e;
  std::memset(&e, 0, sizeof e);
  // The zeroed entry serves only to split the last component into name and extension. A component
  // that cannot be split is ignored.
  if (entry_set_name(e, slash + 1)) return;
  int i = pane_find_entry(p, e.name, e.ext);
  if (!present) {
    if (i >= 0) pane_remove_entry(p, i, false);
    return;
  }
  DirEntry ph;
  make_placeholder(ph, e.name, e.ext, is_directory);
  if (i >= 0) {
    // The selected bit is carried over, so a command that rewrites a selected file does not
    // deselect it.
    ph.flags |= p.entries[i].flags & kFlagSelected;
    pane_put_entry(p, i, ph);
  } else {
    pane_add_entry(p, ph);
  }
}

void note_target_path(const char* full_path, bool is_directory, bool present) {
  note_path(target_pane(), full_path, is_directory, present);
}

void panes_swap() {
  Pane& s = source_pane();
  Pane& t = target_pane();
  // The cursor rows are taken away while each pane still holds the listing they were drawn on.
  if (g_hooks.remove_cursor) {
    g_hooks.remove_cursor(s);
    g_hooks.remove_cursor(t);
  }
  std::swap(s.drive, t.drive);
  std::swap(s.path, t.path);
  std::swap(s.label, t.label);
  std::swap(s.label_wanted, t.label_wanted);
  std::swap(s.state, t.state);
  // Exchanges the buffers without copying entries; capacity and the counts have to follow them.
  s.entries.swap(t.entries);
  std::swap(s.capacity, t.capacity);
  std::swap(s.count, t.count);
  std::swap(s.files, t.files);
  std::swap(s.dirs, t.dirs);
  std::swap(s.selected, t.selected);
  std::swap(s.selected_files, t.selected_files);
  std::swap(s.selected_dirs, t.selected_dirs);
  std::swap(s.holes, t.holes);
  std::swap(s.top, t.top);
  std::swap(s.max_top, t.max_top);
  std::swap(s.prev_top, t.prev_top);
  std::swap(s.visible_rows, t.visible_rows);
  // Each index describes the block that has just gone to the other pane.
  pane_forget_index(s);
  pane_forget_index(t);
  repaint(t);
  // The listing arriving in the Source pane starts unselected, while the one now in the Target
  // pane keeps its selection.
  if (s.state == kPaneValid && s.count > 0) pane_clear_selection(s);
  repaint(s);
}

namespace {
// Copies the listing of `from` into `to`; 0 or 2071 (shown, `to` unchanged).
int copy_listing(Pane& to, const Pane& from, bool keep_selection) {
  std::vector<DirEntry> block;
  try {
    // The copy is built aside and swapped in only when complete, so running out of memory leaves
    // the destination as it was.
    block.assign(from.entries.begin(), from.entries.end());
    // Keeps the size of the block equal to the capacity copied below.
    if (int(block.size()) < from.capacity) block.resize(from.capacity);
  } catch (const std::bad_alloc&) {
    show_error(2071);
    return 2071;
  }
  to.entries.swap(block);
  pane_forget_index(to);
  to.capacity = from.capacity;
  to.count = from.count;
  to.drive = from.drive;
  std::memcpy(to.path, from.path, sizeof to.path);
  std::memcpy(to.label, from.label, sizeof to.label);
  to.label_wanted = from.label_wanted;
  to.state = from.state;
  to.holes = from.holes;
  to.top = from.top;
  to.max_top = from.max_top;
  to.prev_top = from.prev_top;
  to.visible_rows = from.visible_rows;
  to.files = from.files;
  to.dirs = from.dirs;
  to.selected = from.selected;
  to.selected_files = from.selected_files;
  to.selected_dirs = from.selected_dirs;
  // Runs after the counts are copied, since it zeroes the selected ones.
  if (!keep_selection) pane_clear_selection(to);
  return 0;
}
}  // namespace

int source_from_target() {
  // The copy drops the selection here and keeps it in target_from_source. Both panes are repainted
  // even when the copy failed.
  int r = copy_listing(source_pane(), target_pane(), false);
  repaint(source_pane());
  repaint(target_pane());
  return r;
}

int target_from_source() {
  int r = copy_listing(target_pane(), source_pane(), true);
  repaint(source_pane());
  repaint(target_pane());
  return r;
}

}  // namespace kv
