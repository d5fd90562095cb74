// The walk list: the selection of a pane, with the subtrees of its directories where the
// command asks for them, flattened into 32-byte records before anything changes on disk,
// then read back one record per step with the path and depth of the current directory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fileops/dir_reader.h"
#include "panes/dir_entry.h"

namespace kv {

// Walk kinds.
enum : int {
  kWalkSelected = 0,         // selected entries of the Source pane
  kWalkSelectedFilter = 1,   // the same; files that fail the display filter are skipped
  kWalkSourceDirs = 4,       // every entry of the Source pane, directories only
  kWalkTargetDirs = 5,       // every entry of the Target pane, directories only
  kWalkSourceAll = 6,        // every entry of the Source pane, no cancel while reading
  kWalkSourceAllCancel = 7,  // every entry of the Source pane
};

// Record kinds: flags & 0xD0.
enum : uint8_t { kRecordFile = 0x00, kRecordEnter = 0x10, kRecordLeave = 0x50 };
constexpr int kWalkPathMax = 122;
constexpr uint16_t kPaneIndexNone = 0xFFFF;

struct WalkCounters {
  uint32_t selected_dirs = 0;
  uint32_t selected_files = 0;
  uint32_t subtree_dirs = 0;
  uint32_t subtree_files = 0;
};

struct WalkList {
  std::vector<DirEntry> records;
  std::vector<int32_t> pane_index;   // the pane index of each record, -1 inside subtrees
  size_t read_index = 0;
  std::string walk_path;             // relative to the walked pane's directory
  int walk_depth = 0;
  int kind = 0;
};

// Builds the list; 0, or 2071 when memory ran out (the records collected so far stay).
// walk_aborted() tells whether the command must stop.
int build_walk(bool recurse, int kind, bool keep_dirs);
bool walk_aborted();
void rewind_walk();
// Copies the next record; false at the end of the list. Maintains walk path and depth.
bool next_walk_record(DirEntry& out);
bool next_walk_record_raw(DirEntry& out);
void free_walk();

const WalkList& walk_list();
const WalkCounters& walk_counters();
size_t walk_count();
const std::string& walk_path();
int walk_depth();
// The pane index of the record read last (32-bit: panes may hold more than 65535 entries).
int32_t walk_pane_index();
// The index of the record the next read returns, and a record by index (the recovery
// journal keeps its data in the records of deleted files).
size_t walk_position();
DirEntry& walk_record(size_t i);

// The names of a record: plain "NAME.EXT" (or "NAME"), padded with '.' to 12 for files.
void record_names(const DirEntry& e, std::string& padded, std::string& plain);
// The line of a skipped record; true when the record carries the skip mark.
bool report_skipped(const DirEntry& e, std::string& padded, std::string& plain, bool quiet);
void report_walk_counts(bool with_subtrees);
void report_filter_line();
// When selected directories were handed over: a dotted rule and the four lines first..+3.
void report_directories_note(int first_string);
// A count right-aligned in 5 columns, only its last five digits when longer.
std::string count_text(uint32_t n);

// Entry lines of the current record (indent 2 x depth), directory lines (depth - 1),
// closing lines (2 x depth + 2).
void report_entry_line(const std::string& ansi);
void report_entry_update(const std::string& ansi);
void report_dir_line(const std::string& ansi);
void report_dir_update(const std::string& ansi);
void report_closing_line(const std::string& ansi);
void report_closing_update(const std::string& ansi);

// Checks before a command opens its report window (each shows its message; nonzero fails).
int require_target_path();
int require_distinct_paths();

// Single-entry mode: the command was started for the cursor entry, or nothing is selected in
// the Source pane while the cursor stands on an entry.
bool single_entry_mode(bool for_cursor);

// The cursor entry of single-entry mode.
struct CursorEntry {
  std::string full_path;    // drive, colon, path, backslash, file name
  int dir_length = 0;       // length of the directory part
  std::string file_name;
  int pane_index = -1;
  uint8_t listed_flags = 0;
  DirEntry fresh{};
};
// 0, or the message shown (2019, 2034, 2046), or -1 when there is no entry to work on.
int prepare_cursor_entry(CursorEntry& out);
// The start of a command on the cursor entry or the selection: in single-entry mode the cursor
// entry is prepared (2014 when there is none), otherwise a selection must exist. False when the
// command ends here, its message shown.
bool take_cursor_or_selection(bool single, CursorEntry& out);

}  // namespace kv
