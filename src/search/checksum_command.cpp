// The checksum command (9025): every file of the Source pane's tree that belongs to a group
// is checksummed and compared with, or stored into, the CHECKSUM.KV2 of its directory. The
// run completes inside the command with its own progress window; only the closing of the
// report window goes through the steps.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileops/driver.h"
#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/dialog.h"
#include "platform/ui.h"
#include "search/checksum.h"
#include "search/checksum_command.h"
#include "search/groups.h"
#include "search/search_text.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/fs_save.h"
#include "services/messages.h"
#include "services/modeless_wait.h"

namespace kv {
namespace {

constexpr size_t kChecksumRead = 100 * kChecksumPiece;   // pieces read at once
// Files from this size on are looked at for holes.
constexpr uint64_t kChecksumHoleMin = 1u << 20;
constexpr size_t kTableMax = 64u << 20;

enum class Mode { Recreate, Update, Compare };

class ChooseProc : public ui::DialogProc {
 public:
  ChooseProc(int& group, Mode& mode) : group_(group), mode_(mode) {}
  void init(ui::DialogHost& h) override {
    if (fill_group_list(h, 212) != 0) h.end(-1);
    h.set_check(214, true);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
    } else if (id == 1) {
      group_ = h.list_selection(212);
      mode_ = h.checked(213) ? Mode::Recreate : h.checked(215) ? Mode::Compare : Mode::Update;
      h.end(group_ < 0 ? 0 : 1);
    }
  }

 private:
  int& group_;
  Mode& mode_;
};

struct Run {
  Mode mode = Mode::Update;
  int group = 0;
  ChecksumTable table;
  uint32_t lines = 0;
  bool cancelled = false;
  ModelessWait dlg;   // CHECKSUM2: Annuler closes it and ends the run
  std::vector<std::uint8_t> buf;
};

ui::DialogHost* host(const Run& r) { return r.dlg.is_open() ? r.dlg.host() : nullptr; }
// Lets waiting input through; true when the run must stop (the window closed, or cancel).
bool stopped(Run& r) { return !r.dlg.poll() || cancel_pending(); }
void set(const Run& r, int id, const std::string& ansi) {
  if (ui::DialogHost* h = host(r)) h->set_text(id, ansi);
}
void bar(const Run& r, int id, int percent) {
  if (ui::DialogHost* h = host(r)) h->set_progress(id, percent);
}
void close_progress(Run& r) { r.dlg.close(); }

std::string table_path(const std::string& dir) { return join_dir(dir, kChecksumFileName); }

// 0; 2018, 2106 or 2071 (shown by the caller).
int load_table(Run& r, const std::string& dir) {
  r.table = ChecksumTable{};
  r.table.dir = dir;
  r.table.loaded = true;
  const std::string path = table_path(dir);
  FindRecord fr{};
  if (fs_find_first(path.c_str(), 0x27, &fr) != 0) return 0;   // no table yet: empty
  const int h = fs_open_read(path.c_str());
  if (h < 0) return 0;
  const uint64_t size = dos::find_size(fr);
  if (size % sizeof(ChecksumRecord)) {
    fs_close(h);
    return 2106;
  }
  if (size > kTableMax) {
    fs_close(h);
    return 2071;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const long long got = fs_read_huge(h, bytes.data(), bytes.size());
  fs_close(h);
  if (got != static_cast<long long>(bytes.size())) return 2018;
  const int rc = checksum_table_parse(bytes.data(), bytes.size(), r.table);
  r.table.dir = dir;
  r.table.loaded = true;
  return rc;
}

// Saves a modified table through a new file put in the old one's place; 0 or its failure.
int save_table(Run& r) {
  int rc = 0;
  if (r.table.loaded && r.table.modified) {
    const std::string path = table_path(r.table.dir);
    rc = fs_save_replacing(path.c_str(), r.table.records.data(), r.table.records.size() * sizeof(ChecksumRecord));
    if (rc == 2023) rc = 2020;
  }
  r.table = ChecksumTable{};
  return rc;
}

// 0 with the checksum; 2017, 2018, or 3670 when cancelled.
int compute(Run& r, const std::string& path, uint64_t listed, uint32_t& out) {
  const int h = fs_open_read_with(path.c_str(), dos::kReadKeepAccessTime);
  if (h < 0) return 2017;
  FileChecksum c;
  uint64_t done = 0;
  int rc = 0;
  r.buf.resize(kChecksumRead);
  // Holes of a large sparse file are zeros nobody has to read.
  HoleFinder holes{listed >= kChecksumHoleMin && listed != kPlaceholderSize ? h : -1};
  for (;;) {
    if (holes.handle != -1) {
      const uint64_t skip = std::min(holes.hole_at(done), listed - std::min(listed, done));
      if (skip > 0) {
        if (fs_seek64(h, done + skip) != 0) {
          rc = 2018;
          break;
        }
        c.add_zeros(skip);
        done += skip;
        continue;
      }
    }
    const long long got = fs_read_huge(h, r.buf.data(), r.buf.size());
    if (got < 0) {
      rc = 2018;
      break;
    }
    c.add(r.buf.data(), size_t(got));
    done += uint64_t(got);
    bar(r, 208, listed ? int(std::min<uint64_t>(100, done * 100 / listed)) : 100);
    if (stopped(r)) {
      rc = 3670;
      break;
    }
    if (size_t(got) < r.buf.size()) break;
  }
  fs_close(h);
  // A file that ends before its entry's size was not read whole.
  if (rc == 0 && listed != kPlaceholderSize && done < listed) rc = 2018;
  out = c.value();
  return rc;
}

// Compare-and-update: shows the difference and waits for "&Modifier", "&Suivant" or Annuler
// (2 for Annuler, the window closed or the run cancelled).
int ask(Run& r, bool has_record) {
  ui::DialogHost* h = host(r);
  if (!h) return 2;
  set(r, 211, text_str(has_record ? 2657 : 2656));
  h->enable(206, true);
  h->enable(205, true);
  h->focus(205);
  const int answer = r.dlg.wait({205, 206});
  if ((h = host(r)) != nullptr) {
    h->enable(206, false);
    h->enable(205, false);
    h->focus(2);
  }
  return answer == 205 || answer == 206 ? answer : 2;
}

// One file: 0 to go on, or the failure that ends the run (shown here), or 3670.
int check_file(Run& r, const DirEntry& e) {
  const std::string dir = walk_dir_text();
  if (r.table.loaded && r.table.dir != dir) {
    if (int rc = save_table(r)) return show_error(rc), rc;
  }
  if (!r.table.loaded) {
    if (int rc = load_table(r, dir)) return show_error(rc), rc;
  }
  const std::string name = entry_plain_name(e);
  set(r, 209, walk_path());
  set(r, 210, name);
  set(r, 211, "");
  bar(r, 208, 0);
  uint32_t sum = 0;
  const int rc = compute(r, join_dir(dir, name), entry_size(e), sum);
  if (rc == 3670) return rc;
  if (rc) return show_error(rc), rc;
  char key[11];
  checksum_key(e.name, e.ext, key);
  const ChecksumRecord* rec = checksum_find(r.table, key);
  const uint32_t stored = rec ? rec->checksum : ~sum;
  int prefix = -1;   // no line
  switch (r.mode) {
    case Mode::Compare:
      if (stored != sum) prefix = 2660;
      break;
    case Mode::Recreate:
      checksum_store(r.table, key, sum);
      prefix = 0;
      break;
    case Mode::Update:
      if (stored != sum) {
        const int a = ask(r, rec != nullptr);
        if (a == 2) return 3670;
        if (a == 206) checksum_store(r.table, key, sum);
        prefix = a == 206 ? 2658 : 2659;
      }
      break;
  }
  if (prefix >= 0) {
    const std::string shown = join_dir(dir.substr(2), name);   // the path without the drive
    char b[600];
    const std::string pre = prefix ? text_str(prefix) : std::string();
    const std::string fmt = text_str(2661);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(b, sizeof b, fmt.c_str(), pre.c_str(), source_pane().drive, shown.c_str());
#pragma GCC diagnostic pop
    view_text(b);
    ++r.lines;
  }
  remember_checked_file(join_dir(dir, name), join_dir(walk_path(), name));
  bar(r, 208, 0);
  set(r, 210, "");
  set(r, 211, "");
  return 0;
}

void walk_files(Run& r) {
  rewind_walk();
  const size_t total = walk_count();
  DirEntry e;
  size_t n = 0;
  while (next_walk_record(e)) {
    bar(r, 207, total ? int(walk_list().read_index * 100 / total) : 100);
    if (++n % 32 == 0 && stopped(r)) {
      r.cancelled = true;
      return;
    }
    if (e.flags & kFlagSkip) continue;
    if (entry_is_dir(e)) continue;
    if (std::strcmp(e.name, "CHECKSUM") == 0 && std::strcmp(e.ext, "KV2") == 0) continue;
    if (!group_matches(e.ext, r.group)) continue;
    if (check_file(r, e) != 0) {
      r.cancelled = true;
      return;
    }
    if (!r.dlg.is_open() || cancel_pending()) {
      r.cancelled = true;
      return;
    }
  }
}

}  // namespace

void checksum_command(int) {
  if (pane_check_state(source_pane()) != 0) return;
  auto r = std::make_unique<Run>();
  ChooseProc choose(r->group, r->mode);
  if (run_dialog("CHECKSUM", choose) != 1) return;
  if (int rc = view_store_open()) {
    show_error(rc);
    return;
  }
  take_cancel();
  if (open_report_window(3712) != 0) {
    view_store_free();
    return;
  }
  forget_checked_files();
  const int wrc = build_walk(true, kWalkSourceAllCancel, false);
  if (wrc) show_error(2071);
  if (wrc || walk_aborted()) {
    close_report_window();
    free_walk();
    view_store_free();
    return;
  }
  view_text(source_dir_text());
  view_text(group_description_line(r->group));
  view_empty();
  if (!r->dlg.open("CHECKSUM2", std::make_shared<ModelessProc>())) {
    show_error(2012);
    r->cancelled = true;
  } else {
    if (ui::DialogHost* h = host(*r)) {
      h->show(206, r->mode == Mode::Update);
      h->show(205, r->mode == Mode::Update);
    }
    walk_files(*r);
  }
  close_progress(*r);
  if (int rc = save_table(*r)) {
    show_error(rc);
    r->cancelled = true;
  }
  if (take_cancel() == 1) r->cancelled = true;
  if (r->lines == 0 && !r->cancelled) view_text(text_str(r->mode == Mode::Recreate ? 2663 : 2662));
  if (r->cancelled) {
    view_store_finish();
    schedule_step(kStepClose);
    return;
  }
  show_finished_view(false);
  checked_files_complete();
  if (ui::Backend* bk = ui::backend()) bk->enable_menu_item(9260, true);
}

}  // namespace kv
