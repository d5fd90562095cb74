// Locate by filter (9116), locate by group (9170) and duplicates (9091): lists of the files
// of the Source pane's tree (or of its whole drive) whose lines name the files, so that
// they can be copied and deleted from the view.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileops/walk.h"
#include "panes/pane_model.h"
#include "platform/dialog.h"
#include "search/groups.h"
#include "search/list_frame.h"
#include "search/locate_commands.h"
#include "search/search_text.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {
namespace {

class LocateProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    h.set_limit(591, 8);
    h.set_limit(592, 3);
    h.focus(591);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1) return;
    char name[16] = "", ext[8] = "";
    std::snprintf(name, sizeof name, "%s", h.get_text(591).substr(0, 8).c_str());
    std::snprintf(ext, sizeof ext, "%s", h.get_text(592).substr(0, 3).c_str());
    upper_ascii(name);
    upper_ascii(ext);
    bool changed = name[0] == '\0';
    if (!name[0]) std::strcpy(name, "*");
    changed |= pattern_fix(name) != 0;
    changed |= pattern_fix(ext) != 0;
    if (changed) {
      h.beep();
      h.set_text(591, name);
      h.set_text(592, ext);
      return;
    }
    pattern_name = name;
    pattern_ext = ext;
    h.end(1);
  }
  std::string pattern_name, pattern_ext;
};

// 0, or nonzero when the list cannot start (the window is closed then).
int walk_source() {
  const int rc = build_walk(true, kWalkSourceAllCancel, false);
  if (rc) show_error(2071);
  if (rc || walk_aborted()) {
    drop_list_window();
    return 1;
  }
  return 0;
}

bool plain_file(const DirEntry& e) { return !entry_is_dir(e) && !(e.flags & kFlagWalkMarks); }

// "&Disque entier": the Source pane shows the root of its drive.
void source_to_root() {
  Pane& s = source_pane();
  if (std::strcmp(s.path, "\\") != 0) pane_reload(s, s.drive, "\\", false);
}

class GroupProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    if (fill_group_list(h, 581) != 0) {
      h.end(-1);
      return;
    }
    h.set_check(582, false);
    h.set_check(583, true);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
    } else if (id == 1) {
      group = h.list_selection(581);
      archive_only = h.checked(582);
      whole_drive = h.checked(583);
      h.end(group < 0 ? 0 : 1);
    }
  }
  int group = 0;
  bool archive_only = false, whole_drive = true;
};

class ZoneProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override { h.set_check(358, true); }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
    } else if (id == 1) {
      whole_drive = h.checked(358);
      h.end(1);
    }
  }
  bool whole_drive = true;
};

// The start of the lists that cover the tree or the whole drive: the dialog, the Source pane
// on the drive's root for "&Disque entier", the window and the walk. 0 when the list can go.
int start_zone_list(ui::DialogProc& p, const char* dialog, const bool& whole_drive, int title) {
  if (source_pane().state == kPaneNoPath) {
    show_error(2004);
    return 1;
  }
  if (run_dialog(dialog, p) != 1) return 1;
  if (whole_drive) source_to_root();
  if (pane_check_state(source_pane()) != 0) return 1;
  if (open_list_window(title) != 0) return 1;
  return walk_source();
}

}  // namespace

void locate_by_filter(int) {
  if (pane_check_state(source_pane()) != 0) return;
  LocateProc p;
  if (run_dialog("LOCATE", p) != 1) return;
  if (open_list_window(3700) != 0) return;
  if (walk_source()) return;
  view_text(source_dir_text());
  view_text(text_fmt_s(2320, p.pattern_name + "." + p.pattern_ext));
  view_empty();
  bool any = false;
  DirEntry e;
  while (next_walk_record(e)) {
    if (!plain_file(e) || !name_matches(e.name, e.ext, p.pattern_name.c_str(), p.pattern_ext.c_str())) continue;
    add_found_file_line(e, join_dir(walk_dir_text(), entry_plain_name(e)));
    any = true;
  }
  if (!any) view_text(text_str(2321));
  end_list(any, false);
}

void locate_by_group(int) {
  GroupProc p;
  if (start_zone_list(p, "SHOWGRP", p.whole_drive, 3701)) return;
  view_text(source_dir_text());
  view_text(group_description_line(p.group));
  view_empty();
  ListProgress progress;
  bool cancelled = progress.open("SHOWGRP2") != 0;
  bool any = false;
  DirEntry e;
  const size_t total = walk_count();
  for (size_t n = 0; !cancelled && next_walk_record(e); ++n) {
    progress.set(walk_list().read_index, total);
    if (n % 64 == 63 && progress.cancelled()) cancelled = true;
    if (!plain_file(e)) continue;
    if (p.archive_only && !(e.flags & kFlagArchive)) continue;
    if (!group_matches(e.ext, p.group)) continue;
    add_found_file_line(e, join_dir(walk_dir_text(), entry_plain_name(e)));
    any = true;
  }
  progress.close();
  if (!any && !cancelled) view_text(text_str(2704));
  end_list(any, cancelled);
}

void find_duplicates(int) {
  ZoneProc p;
  if (start_zone_list(p, "EQNAMES", p.whole_drive, 3702)) return;
  bool subdir = false;
  for (const DirEntry& r : walk_list().records) subdir |= entry_is_dir(r) && !(r.flags & kFlagEndOfDir);
  if (!subdir) {
    drop_list_window();
    show_error(2067);
    return;
  }
  ListProgress progress;
  bool cancelled = progress.open("EQNAMES2") != 0;
  // One pass: the files of each name and extension, in walk order. A name's group comes
  // where its first file stands, which is where the pairwise search would have found it.
  struct Found {
    DirEntry entry;
    std::string path;
  };
  std::unordered_map<std::string, size_t> by_name;
  std::vector<std::vector<Found>> groups;
  DirEntry e;
  const size_t total = walk_count();
  for (size_t n = 0; !cancelled && next_walk_record(e); ++n) {
    progress.set(walk_list().read_index, total);
    if (n % 8 == 7 && progress.cancelled()) cancelled = true;
    if (!plain_file(e)) continue;
    const std::string name = entry_plain_name(e);
    auto [it, fresh] = by_name.try_emplace(name, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back({e, join_dir(walk_dir_text(), name)});
  }
  progress.close();
  bool any = false;
  for (const auto& g : groups) {
    if (cancelled || g.size() < 2) continue;
    if (any) view_empty();
    for (const Found& f : g) add_found_file_line(f.entry, f.path);
    any = true;
  }
  if (!any && !cancelled) view_text(text_str(2720));
  end_list(any, cancelled);
}

}  // namespace kv
