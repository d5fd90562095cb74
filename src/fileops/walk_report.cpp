// The report frame of the walk: lines of skipped records, counts, the filter line, the
// directories note, entry and directory lines; the checks made before a command starts and
// the preparation of the cursor entry.
#include <cstdio>
#include <cstring>

#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/listing_text.h"
#include "panes/pane_internal.h"
#include "panes/pane_model.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

// The plain form drops the dot when there is no extension. The padded form fills a file's name
// with dots to 12 characters, so READ.ME (7) gains five; directories and longer names stay as they
// are.
void record_names(const DirEntry& e, std::string& padded, std::string& plain) {
  plain = e.name;
  if (e.ext[0]) {
    plain.push_back('.');
    plain += e.ext;
  }
  padded = plain;
  if (!entry_is_dir(e) && padded.size() < 12) padded.resize(12, '.');
}

// Both names are filled in before the flag is tested, so a caller that gets false can use them for
// its own line. With quiet set the record still counts as skipped, but no line is written.
bool report_skipped(const DirEntry& e, std::string& padded, std::string& plain, bool quiet) {
  record_names(e, padded, plain);
  if (!(e.flags & kFlagSkip)) return false;
  if (quiet) return true;
  const int indent = 2 * walk_depth();
  // A skipped record without a name stands for a read error in the tree. It is tested first
  // because there is no name to show in the lines below.
  if (e.name[0] == '\0') {
    report_add_line(indent, 2, "...Erreur de lecture dans l'arborescence");
    return true;
  }
  if (entry_is_dir(e)) {
    // A skipped end-of-directory record is consumed without a line.
    if (e.flags & kFlagEndOfDir) return true;
    const char* why = "...Erreur";
    // In a skipped directory the size field carries the reason, not a length. Code 3734 clears the
    // literal so that string 3734 is used instead, and an unlisted code keeps the general
    // "...Erreur".
    switch (e.size) {
      case 2003: why = "...Chemin trop long"; break;
      case 2005: why = "...R\xe9pertoire non accessible"; break;
      case 2006: why = "...Erreur en lecture"; break;
      case 3734: why = nullptr; break;
      default: break;
    }
    std::string line = plain + text_str(3666) + (why ? std::string(why) : text_str(3734));
    report_add_line(indent, 2, line);
    return true;
  }
  report_add_line(indent, 2, padded + "...Non trait\xe9 (Ne correspond pas au filtre)");
  return true;
}

std::string count_text(uint32_t n) {
  char b[16];
  // The remainder keeps the number within its five columns: 42 is printed after three blanks, and
  // 123456 appears as 23456.
  std::snprintf(b, sizeof b, "%5u", static_cast<unsigned>(n % 100000u));
  return b;
}

void report_walk_counts(bool with_subtrees) {
  const WalkCounters& c = walk_counters();
  report_plain(count_text(c.selected_dirs) + " r\xe9pertoire(s) s\xe9lectionn\xe9s(s)");
  report_plain(count_text(c.selected_files) + " fichier(s) s\xe9lectionn\xe9(s)");
  if (with_subtrees) {
    report_plain(count_text(c.subtree_dirs) + " r\xe9pertoire(s) dans sous-r\xe9pertoire(s)");
    report_plain(count_text(c.subtree_files) + " fichier(s) dans sous-r\xe9pertoire(s)");
  }
}

void report_filter_line() {
  const ListingOptions& o = g_listing_options;
  std::string line;
  // In group mode the line describes the group by its extensions.
  if (o.group_mode && group_filter().description_line) {
    // Group mode without a description function falls through to the ordinary filter text.
    line = group_filter().description_line(o.group_index);
  } else {
    line = std::string("Fichiers valides dans l'arborescence : ") + o.filter_text;
    if (o.since_enabled) {
      char d[40];
      format_date_fields(d, o.since.year, o.since.month, o.since.day, o.since.hour, o.since.minute, true,
                         intl_format());
      line += " ";
      line += d;
    }
  }
  report_plain(line);
  report_rule(4);
}

void report_directories_note(int first_string) {
  // Without a selected directory not even the dotted rule is written; otherwise four consecutive
  // strings follow it, starting at first_string.
  if (walk_counters().selected_dirs == 0) return;
  report_rule(6);
  for (int i = 0; i < 4; ++i) report_text(first_string + i);
}

void report_entry_line(const std::string& a) { report_add_line(2 * walk_depth(), 2, a); }
void report_entry_update(const std::string& a) { report_replace_line(2 * walk_depth(), 2, a); }
// A directory's line sits one level left of its entries: at depth 2 it is indented by 2, its
// entries by 4 and the closing line by 6.
void report_dir_line(const std::string& a) { report_add_line(2 * (walk_depth() - 1), 2, a); }
void report_dir_update(const std::string& a) { report_replace_line(2 * (walk_depth() - 1), 2, a); }
void report_closing_line(const std::string& a) { report_add_line(2 * walk_depth() + 2, 3, a); }
void report_closing_update(const std::string& a) { report_replace_line(2 * walk_depth() + 2, 3, a); }

int require_target_path() {
  const Pane& t = target_pane();
  if (!t.drive || !t.path[0]) {
    show_error(2009);
    return 1;
  }
  return 0;
}

int require_distinct_paths() {
  char a[140], b[140];
  pane_detail::full_path_of(source_pane(), a);
  pane_detail::full_path_of(target_pane(), b);
  // The same directory may be reached under two texts (an alias, a second drive on the
  // same host directory): identity decides, the text only when identity is not to be had.
  dos::FileId ia{}, ib{};
  bool same;
  if (fs_identity(a, &ia) == 0 && fs_identity(b, &ib) == 0) same = ia == ib;
  else same = std::strcmp(a, b) == 0;
  if (same) {
    show_error(2031);
    return 1;
  }
  return 0;
}

// A command for the cursor is always single. Otherwise the pane must be valid with nothing
// selected and the cursor on a real entry; with top 20 and cursor row 3 that is entry 23.
bool single_entry_mode(bool for_cursor) {
  if (for_cursor) return true;
  const Pane& p = source_pane();
  if (p.state != kPaneValid || p.selected != 0 || p.cursor_row < 0) return false;
  const int i = p.top + p.cursor_row;
  return i >= 0 && i < p.count && !entry_is_blank(p.entries[size_t(i)]);
}

// Looks the cursor entry up on disk again and renews it in the pane before handing it out. The
// result -1 means there is no usable entry and this function showed no error of its own; a
// positive result is the number of an error already shown.
int prepare_cursor_entry(CursorEntry& out) {
  Pane& p = source_pane();
  if (pane_check_state(p) != 0) return -1;
  if (p.cursor_row < 0) return -1;
  int i = p.top + p.cursor_row;
  if (i < 0 || i >= p.count || entry_is_blank(p.entries[size_t(i)])) return -1;
  DirEntry& e = p.entries[size_t(i)];
  if (entry_is_dir(e)) {
    show_error(2019);
    return 2019;
  }
  std::string padded, name;
  record_names(e, padded, name);
  char dir[140];
  pane_detail::full_path_of(p, dir);
  std::string full = dir;
  if (full.empty() || full.back() != '\\') full.push_back('\\');
  // The path ends in a backslash here, so the length leaves that separator out: "C:\DOS\" has 7
  // characters and gives 6.
  const int dir_len = static_cast<int>(full.size()) - 1;
  full += name;
  FindRecord fr{};
  DirEntry fresh;
  if (fs_find_first(full.c_str(), 0x37, &fr) != 0 || entry_from_find(fr, fresh) != 0) {
    show_error(2046);
    return 2046;
  }
  // The listing may be older than the disk, so a name listed as a file can now belong to a
  // directory and is checked again.
  if (entry_is_dir(fresh)) {
    show_error(2034);
    return 2034;
  }
  // e refers into the pane's own list, so its flags are copied before pane_put_entry replaces that
  // record.
  const uint8_t listed = e.flags;
  // Only the selection bit survives from the listed flags; the others come from the disk. The pane
  // index, extra and spare fields are also carried over, because the find record does not supply
  // the pane's values.
  fresh.flags = uint8_t((fresh.flags & ~kFlagSelected) | (e.flags & kFlagSelected));
  fresh.pane_index = e.pane_index;
  fresh.extra = e.extra;
  std::memcpy(fresh.spare, e.spare, sizeof fresh.spare);
  pane_put_entry(p, i, fresh);
  pane_detail::repaint(p);
  out.full_path = full;
  out.dir_length = dir_len;
  out.file_name = name;
  out.pane_index = i;
  out.listed_flags = listed;
  out.fresh = fresh;
  return 0;
}

bool take_cursor_or_selection(bool single, CursorEntry& out) {
  if (!single) return require_selection() == 0;
  const int rc = prepare_cursor_entry(out);
  // Only -1 still needs a message; repeating one for the other codes would show the user two
  // errors.
  if (rc == -1) show_error(2014);
  return rc == 0;
}

}  // namespace kv
