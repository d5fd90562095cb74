// The data behind the two directory panes: the listing of one directory per pane, how it is
// read, filtered, sorted, changed by commands and refreshed without losing the selection.
// Nothing here draws; the pane window registers its repaint through PaneViewHooks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "panes/dir_entry.h"
#include "panes/listing_options.h"
#include "panes/listing_sort.h"
#include "panes/listing_text.h"

namespace kv {

enum PaneState : int {
  kPaneValid = 0,
  kPaneNoPath = 1,     // "Aucun chemin"
  kPaneNotFound = 2,   // "Non trouvé"
  kPaneReadError = 3,  // "Erreur en lecture"
};

constexpr int kListingStep = 64;   // the block grows in steps of 64 entries

// Positions of a large listing's entries by name and extension, built at the first look
// and kept while the block and its order stay; the model's own changes keep it up to date,
// anything that moves entries in bulk (a read, a sort, a squeeze) drops it.
struct PaneNameIndex {
  struct Key {
    uint64_t name = 0;
    uint32_t ext = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
      return size_t((k.name ^ (uint64_t(k.ext) << 40)) * 0x9E3779B97F4A7C15ull >> 17);
    }
  };
  std::unordered_map<Key, int, KeyHash> at;
  const DirEntry* block = nullptr;  // the block indexed
  int indexed = 0;                  // entries [0, indexed) are in
};

struct Pane {
  char drive = 0;              // 'A'..'Z', or NUL for no drive
  char path[131] = "";         // without drive, starting with '\'
  char label[12] = "";
  bool label_wanted = false;
  int state = kPaneNoPath;
  std::vector<DirEntry> entries;   // the block; entries.size() is the capacity
  int capacity = 0;                // multiple of 64
  int count = 0;
  int files = 0, dirs = 0;
  int selected = 0, selected_files = 0, selected_dirs = 0;
  bool holes = false;
  // Display state, reset by the listing operations, used by the pane window.
  int top = 0, max_top = 0, prev_top = 0, visible_rows = 0, cursor_row = -1, columns = 0;
  mutable PaneNameIndex index;  // see pane_find_entry
};

// The Source pane (index 0) and the Target pane (index 1).
extern Pane g_panes[2];
inline Pane& source_pane() { return g_panes[0]; }
inline Pane& target_pane() { return g_panes[1]; }
// The drive the last command changed ('A'..'Z', 0 none); cleared by pane_refresh_both.
extern char g_changed_drive;

// What the pane window does for the model.
struct PaneViewHooks {
  void (*repaint)(Pane&) = nullptr;            // full repaint
  void (*place_cursor)(Pane&) = nullptr;       // cursor placed again from the mouse position
  void (*remove_cursor)(Pane&) = nullptr;      // cursor row taken away before an exchange
  // The listing put the cursor on a row itself (the cursor entry kept by name through a
  // refresh): the pointer goes to that row so that the cursor stays where it is.
  void (*follow_cursor)(Pane&) = nullptr;
};
void set_pane_view_hooks(const PaneViewHooks& h);

// State 1, 2, 3 show 2004, 2005, 2006 and give 1; state 0 gives 0.
int pane_check_state(const Pane& p);
// Source pane valid with at least one selected entry; else 2014 and 1.
int require_selection();
// Exactly one selected entry in the Source pane and it is a file: copied out, 0; else 2113, 1.
int single_selected_file(DirEntry* out);

// Reads the directory (drive letter, ':', path) into the listing through the filter;
// 0, 2 (not found) or 3 (read error).
int pane_read_directory(Pane& p, const char* full_path);
void pane_load(Pane& p, char drive, const char* path);
void pane_reload(Pane& p, char drive, const char* path, bool read_label);
// Re-reads keeping the selection when the pane's drive asks for it (see pane_needs_refresh).
void pane_refresh(Pane& p);
void pane_refresh_both();
// Whether a refresh after a command re-reads this pane.
bool pane_needs_refresh(const Pane& p, char changed_drive, uint8_t drive_flags);
// Re-reads now, keeping the selection; 0, or the find failure (-1) that left it unchanged.
int pane_reread_keep(Pane& p);
void pane_sort(Pane& p, bool busy_cursor);

// Entry access and changes. Counts follow every change.
int pane_get_entry(const Pane& p, int i, DirEntry* out);     // 0, or 1 out of range
int pane_put_entry(Pane& p, int i, const DirEntry& e);
// Position of the first entry of that name and extension, -1 when none; a large listing is
// looked up through its index.
int pane_find_entry(const Pane& p, const char* name, const char* ext);
// Drops the index after entries were moved or renamed by hand.
void pane_forget_index(Pane& p);
// Appends a copy with the selected bit cleared; 0 or 2071 (shown). The first form sorts and
// repaints.
int pane_add_entry(Pane& p, const DirEntry& e);
int pane_append_entry(Pane& p, const DirEntry& e);
void pane_remove_entry(Pane& p, int i, bool squeeze);
// Squeezes blanked entries out of the block; keeps top within the new maximum.
void pane_squeeze(Pane& p);
void pane_set_selected(Pane& p, int i, bool on);
void pane_clear_selection(Pane& p);
// Recomputes the six counts from the flags.
void pane_recount(Pane& p);

// After a command: present set: add the entry if absent, else overwrite it keeping its
// selected bit; present clear: blank it if found.
void note_source_entry(const DirEntry& e, bool present);
void note_target_entry(const DirEntry& e, bool present);
void note_entry(Pane& p, const DirEntry& e, bool present);
// Same for the last component of a full path in the Target pane, with a placeholder.
void note_target_path(const char* full_path, bool is_directory, bool present);
void note_path(Pane& p, const char* full_path, bool is_directory, bool present);

// Path changes (2004 while the state is 1).
int pane_go_root(Pane& p);
int pane_disk_changed(Pane& p);
int pane_go_parent(Pane& p);
void pane_clear(Pane& p);
int pane_reread(Pane& p);

void panes_swap();
int source_from_target();
int target_from_source();

// The directory last shown per drive: stores the pane's path for its drive.
void remember_drive_dir(char drive, const char* path);
// Where choosing a drive starts: the directory last shown for it, else the root.
const char* drive_start_dir(char drive);

}  // namespace kv
