// The disk editor: the drive's geometry, the sector in the view, loading, the write with its
// warnings and the medium hold.
#include "disk/sector_editor.h"

#include <cstdio>
#include <cstring>

#include "disk/disk_tools.h"
#include "disk/disk_volume.h"
#include "disk/hex_window.h"
#include "disk/medium_hold.h"
#include "fileops/work_window.h"
#include "platform/dialog.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {
namespace {

constexpr int kTitle = 3709;
constexpr int kSectorBytes = 512;

class SectorEditor : public HexEditor {
 public:
  bool open = false;
  char letter = 0;
  SectorGeometry geo;
  MediumHold hold;
  int64_t sector = -1;
  uint8_t cur[kSectorBytes] = {};
  uint8_t saved[kSectorBytes] = {};
  bool dirty = false;

  bool hex_line(uint32_t line, uint8_t* current, uint8_t* old, int count) override {
    const uint32_t at = line * 16u;
    if (sector < 0 || at + uint32_t(count) > kSectorBytes) return false;
    std::memcpy(current, cur + at, size_t(count));
    std::memcpy(old, saved + at, size_t(count));
    return true;
  }
  // Changes memory only; the disk is touched by save(). Comparing whole sectors, rather than just
  // setting the flag, makes the sector unchanged again once the old value is typed back.
  bool hex_write(uint32_t offset, uint8_t value) override {
    if (sector < 0 || offset >= kSectorBytes) return false;
    cur[offset] = value;
    dirty = std::memcmp(cur, saved, kSectorBytes) != 0;
    return true;
  }
  int header_lines(std::string out[2]) override {
    if (sector < 0) return 0;
    char b[kTextMax];
    std::snprintf(b, sizeof b, text(2397), letter, static_cast<unsigned long>(sector));
    out[0] = b + sector_zone_text(geo, static_cast<uint32_t>(sector));
    out[1] = text_str(2403);
    return 2;
  }
  bool editor_command(int id) override;
};

// One editor for the whole program, created at first use and never destroyed, so its state
// outlives each command.
SectorEditor& se() {
  static SectorEditor* e = new SectorEditor();
  return *e;
}

// The flag alone is not enough: the work window must also be open and carry this editor's title.
bool editor_shown() { return se().open && work_window_open() && work_window_title() == kTitle; }

int drive_index() { return se().letter - 'A'; }

// Writes the current sector; 0, or 1 when refused or failed (message shown).
int save() {
  SectorEditor& e = se();
  if (e.sector < 0) return 1;
  const uint32_t s = static_cast<uint32_t>(e.sector);
  // With first_fat 1 and first_root 19, sector 0 asks the boot question, sectors 1 to 18 the FAT
  // question, and 19 onwards are written without one.
  if (s < e.geo.first_fat) {
    if (ask_ok_cancel("DISKEDITWARNBOOT") != 1) return 1;
  } else if (s < e.geo.first_root) {
    if (ask_ok_cancel("DISKEDITWARNFAT") != 1) return 1;
  }
  // The sector came from the disk the editor holds: after a change it is not written.
  if (int m = medium_check(e.hold)) {
    show_error(m);
    return 1;
  }
  if (int m = raw_write_sector(drive_index(), s, e.cur)) {
    show_error(m);
    return 1;
  }
  // What was written becomes the reference for later comparisons and for undo. A failed write
  // returns earlier, so the sector stays marked as changed.
  std::memcpy(e.saved, e.cur, kSectorBytes);
  e.dirty = false;
  hex_window_repaint();
  return 0;
}

// A changed sector is saved, dropped or kept on the user's word: true to go on.
bool leave_sector() {
  SectorEditor& e = se();
  // Nothing loaded or nothing changed needs no question.
  if (e.sector < 0 || !e.dirty) return true;
  char line[kTextMax];
  std::snprintf(line, sizeof line, text(2384), e.letter, static_cast<unsigned long>(e.sector));
  const int a = ask_yes_no_cancel(line, text(2385));
  // 539 saves and goes on only if the write succeeded; 540 goes on without saving. Any other
  // answer keeps the sector and its changes on screen.
  if (a == 539) return save() == 0;
  return a == 540;
}

void close_editor();

// The geometry of the disk now in the drive, and a hold on that disk; 0, or 1 with the
// message shown (nothing is held then).
int take_disk(char letter, SectorGeometry& g, MediumHold& hold) {
  // The old hold goes first, so on failure the caller's hold is empty. The volume is opened only
  // to copy its layout and is closed again; the hold works by drive number and does not need it
  // open.
  medium_release(hold);
  DiskVolume v;
  if (volume_open(v, kMaxSlots, letter, 0)) return 1;
  g = SectorGeometry{};
  g.total_sectors = v.total_sectors;
  g.first_fat = v.reserved_sectors;
  g.sectors_per_fat = v.sectors_per_fat;
  g.fat_count = v.fat_count;
  g.first_root = root_dir_sector(v);
  g.first_data = v.first_data_sector;
  g.sectors_per_cluster = v.sectors_per_cluster;
  g.cluster_count = v.cluster_count;
  volume_close(v);
  // The disk the geometry came from stays in the drive while the editor shows its sectors.
  if (int m = medium_hold(letter - 'A', hold)) {
    show_error(m);
    return 1;
  }
  return 0;
}

void load(uint32_t n) {
  SectorEditor& e = se();
  // Asked before anything replaces cur. If the disk was changed and the person chooses to save,
  // save() fails on the medium check and the load stops here; choosing to drop the changes lets it
  // continue to the check below.
  if (!leave_sector()) return;
  // A disk changed under the editor: the sector asked for was counted on the other disk's
  // layout. The change is told, and the editor starts again on the disk now in the drive,
  // from its boot sector; without a readable disk there it closes.
  if (medium_check(e.hold) == 3524) {
    show_error(3524);
    SectorGeometry g;
    if (take_disk(e.letter, g, e.hold)) {
      close_editor();
      return;
    }
    e.geo = g;
    // No sector of the new disk is loaded yet. If the read below fails, this -1 keeps the old
    // bytes from being shown or saved as belonging to the new disk.
    e.sector = -1;
    n = 0;
  }
  // Read into a local buffer, so that a failed read on the same disk leaves the shown sector and
  // its number intact.
  uint8_t buf[kSectorBytes];
  if (int m = raw_read_sector(drive_index(), n, buf)) {
    show_error(m);
    if (e.sector < 0) hex_window_reset(kSectorBytes);   // nothing of the other disk stays shown
    return;
  }
  std::memcpy(e.cur, buf, kSectorBytes);
  std::memcpy(e.saved, buf, kSectorBytes);
  e.sector = n;
  e.dirty = false;
  hex_window_reset(kSectorBytes);
}

// The view is detached before the window closes, as it must no longer call this object. Unsaved
// changes are dropped without a question; callers who want one call leave_sector() first.
void close_editor() {
  SectorEditor& e = se();
  medium_release(e.hold);
  hex_window_detach();
  e.open = false;
  e.sector = -1;
  e.dirty = false;
  // Another report may have taken the work window, so it is closed only under this editor's title.
  if (work_window_open() && work_window_title() == kTitle) close_report_window();
}

// DISKEDITLOADSEC, DISKEDITLOADCLUST, DISKEDITLOADFAT: a decimal number in first..last.
class NumberProc : public ui::DialogProc {
 public:
  NumberProc(uint32_t count, uint32_t first, uint32_t last) : count_(count), first_(first), last_(last) {}
  void init(ui::DialogHost& h) override {
    h.set_text(321, std::to_string(count_));
    h.set_text(322, std::to_string(first_));
    h.set_text(323, std::to_string(last_));
  }
  // Bad input shows a message and does not end the dialog, so the number can be corrected. The
  // dialog ends with 1 only after value has been set to a number in range.
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) return h.end(0);
    if (id != 1) return;
    const std::string t = h.get_text(326);
    if (t.empty()) return show_error(2010);
    uint64_t n = 0;
    for (char c : t) {
      // The limit is tested before the multiplication, so n stays far below the 64-bit limit
      // however many digits are typed. Signs and spaces are refused too.
      if (c < '0' || c > '9' || n > 0xFFFFFFFFull) return show_error(2095);
      n = n * 10 + uint64_t(c - '0');
    }
    if (n < first_ || n > last_) return show_error(2095);
    value = static_cast<uint32_t>(n);
    h.end(1);
  }
  uint32_t value = 0;

 private:
  uint32_t count_, first_, last_;
};

// The result is the number of the chosen button, 504 to 509, or 0 on cancel. Exclusive selection
// is done by hand: each click sets its button and clears the other five.
class LoadProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override { h.set_check(504, true); }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) return h.end(0);
    if (id >= 504 && id <= 509) {
      for (int r = 504; r <= 509; ++r) h.set_check(r, r == id);
      return;
    }
    if (id != 1) return;
    for (int r = 504; r <= 509; ++r)
      if (h.checked(r)) return h.end(r);
    h.end(504);
  }
};

void load_dialog() {
  SectorEditor& e = se();
  const SectorGeometry& g = e.geo;
  LoadProc p;
  const int choice = run_dialog("DISKEDITLOAD", p);
  // Below 504 nothing was chosen.
  if (choice < 504) return;
  uint32_t number = 0;
  const char* dialog = nullptr;
  uint32_t count = 0, first = 0, last = 0;
  if (choice == 505) dialog = "DISKEDITLOADFAT", count = g.fat_count, first = 1, last = g.fat_count;
  // Cluster numbers start at 2, so the last one is the count plus 1: 2847 clusters run from 2 to
  // 2848.
  if (choice == 508) dialog = "DISKEDITLOADCLUST", count = g.cluster_count, first = 2, last = g.cluster_count + 1;
  if (choice == 509) dialog = "DISKEDITLOADSEC", count = g.total_sectors, first = 0, last = g.total_sectors - 1;
  if (dialog) {
    NumberProc n(count, first, last);
    if (run_dialog(dialog, n) != 1) return;
    number = n.value;
  }
  // Choices without a number dialog pass 0, which sector_for_choice does not use for them.
  load(sector_for_choice(g, choice, number));
}

bool SectorEditor::editor_command(int id) {
  switch (id) {
    case 9014: load_dialog(); return true;
    case 9017: save(); return true;
    case 9020:
      if (sector >= 0) {
        std::memcpy(cur, saved, kSectorBytes);
        dirty = false;
        hex_window_repaint();
      }
      return true;
    case 9016:
      if (sector > 0) load(static_cast<uint32_t>(sector - 1));
      return true;
    case 9015:
      // Widened to 64 bits before adding; the last sector has no next one, and the command is
      // still reported as handled.
      if (sector >= 0 && uint64_t(sector) + 1 < geo.total_sectors) load(static_cast<uint32_t>(sector + 1));
      return true;
    case 9006:
      // The editor stays open when the person cancels or the save fails.
      if (leave_sector()) close_editor();
      return true;
    default: return false;
  }
}

}  // namespace

std::string sector_zone_text(const SectorGeometry& g, uint32_t s) {
  char b[kTextMax];
  // A zero from an unset geometry would divide by zero below, so it counts as 1.
  const uint32_t spf = g.sectors_per_fat ? g.sectors_per_fat : 1;
  const uint32_t spc = g.sectors_per_cluster ? g.sectors_per_cluster : 1;
  if (s < g.first_fat) return text_str(2398);
  if (s < g.first_root) {
    // FATs are numbered from 1, sectors inside them from 0. With first_fat 1 and 9 sectors per
    // FAT, sector 12 gives 11 / 9 + 1 = 2 and 11 % 9 = 2: FAT 2, sector 2.
    std::snprintf(b, sizeof b, text(2399), (s - g.first_fat) / spf + 1, g.fat_count, (s - g.first_fat) % spf);
  } else if (s < g.first_data) {
    std::snprintf(b, sizeof b, text(2400), s - g.first_root);
  } else if (uint64_t(s) < uint64_t(g.first_data) + uint64_t(g.cluster_count) * spc) {
    // With first_data 33 and 2 sectors per cluster, sector 36 is cluster 3 / 2 + 2 = 3, offset 1.
    // Sectors past the last whole cluster fall to the final case.
    std::snprintf(b, sizeof b, text(2401), (s - g.first_data) / spc + 2, (s - g.first_data) % spc);
  } else {
    return text_str(2402);
  }
  return b;
}

// The reverse of the zone text. The number must already be in range: FAT 0 or cluster 1 would wrap
// around in the unsigned subtraction. FAT 2 with first_fat 1 and 9 sectors per FAT is sector 10.
uint32_t sector_for_choice(const SectorGeometry& g, int choice, uint32_t number) {
  switch (choice) {
    case 505: return g.first_fat + (number - 1) * g.sectors_per_fat;
    case 506: return g.first_root;
    case 507: return g.first_data;
    case 508: return g.first_data + (number - 2) * g.sectors_per_cluster;
    case 509: return number;
    default: return 0;
  }
}

void sector_editor_command(int) {
  SectorEditor& e = se();
  if (editor_shown()) return;
  const char letter = select_drive_dialog(2386, 2387);
  if (!letter) return;
  SectorGeometry g;
  // The disk is held before the window opens, so an unreadable disk opens nothing; if the window
  // fails, the hold is given back.
  if (take_disk(letter, g, e.hold)) return;
  if (open_report_window(kTitle)) {
    medium_release(e.hold);
    return;
  }
  e.open = true;
  e.letter = letter;
  e.geo = g;
  // Until load(0) succeeds the view gets no bytes and no header, and leave_sector() has nothing to
  // ask about.
  e.sector = -1;
  e.dirty = false;
  const ui::Metrics m = ui::backend() ? ui::backend()->metrics() : ui::Metrics{};
  // Three digits cover the last offset, 1FF. The height leaves room for the two header lines.
  hex_window_attach(&e, 3, 3 * m.window.height + 4);
  load(0);
}

SectorEditorState sector_editor_state() {
  const SectorEditor& e = se();
  SectorEditorState s;
  s.open = e.open;
  s.letter = e.letter;
  s.sector = e.sector;
  s.dirty = e.dirty;
  return s;
}

}  // namespace kv
