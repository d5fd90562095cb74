// Directory information: what the selection with its subtrees occupies on the source disk,
// and whether it would fit on the target disk.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fileops/fileops_commands.h"
#include "fileops/walk.h"
#include "panes/pane_model.h"
#include "platform/dialog.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

// After query_drive has returned 0, bytes_per_sector and cluster_size are nonzero; the divisions
// by them rely on that.
struct DriveFigures {
  uint32_t bytes_per_sector = 0;
  uint64_t cluster_size = 0;
  uint32_t free_clusters = 0;
  uint64_t free_capacity = 0;
};

// 0, 2007 or 2093 (not shown).
int query_drive(char drive, DriveFigures& f) {
  // Only upper-case letters pass. DOS numbers drives from 1 here, so 'C' is asked for as 3.
  if (drive < 'A' || drive > 'Z') return 2007;
  DiskSpace s{};
  fs_disk_space(drive - 'A' + 1, &s);
  // DOS reports an invalid drive with 0xFFFF in place of the sectors per cluster.
  if (s.sectors_per_cluster == 0xFFFF) return 2007;
  f.bytes_per_sector = s.bytes_per_sector;
  f.cluster_size = uint64_t(s.sectors_per_cluster) * s.bytes_per_sector;
  if (f.bytes_per_sector == 0 || f.cluster_size == 0) return 2093;
  f.free_clusters = s.free_clusters;
  f.free_capacity = uint64_t(s.free_clusters) * f.cluster_size;
  return 0;
}

// Division rounded up: for 1025 bytes in 512-byte sectors, 1536 / 512 = 3. An empty file gives 0.
// b must not be 0.
uint64_t ceil_div(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The figures are kept 64-bit: a selection of several gigabytes must not wrap.
std::string fmt(int n, uint64_t v) {
  // The message text itself is the printf format, so it must hold at most one conversion, for an
  // integer.
  std::string f = text_str(n);
  char b[80];
  if (f.find("%lu") != std::string::npos) std::snprintf(b, sizeof b, f.c_str(), static_cast<unsigned long>(v));
  else std::snprintf(b, sizeof b, f.c_str(), static_cast<unsigned>(v));
  return b;
}

// Sums over the walk. Sectors and clusters are rounded up for each file before adding, so they
// cannot be computed from bytes afterwards.
struct Totals {
  uint64_t dirs = 0, files = 0, bytes = 0, sectors = 0, clusters = 0;
};

class TargetProc : public ui::DialogProc {
 public:
  TargetProc(const DriveFigures& f, uint64_t needed) : f_(f), needed_(needed) {}
  void init(ui::DialogHost& h) override {
    h.set_text(671, fmt(2346, f_.bytes_per_sector));
    h.set_text(672, fmt(2347, f_.cluster_size));
    h.set_text(673, fmt(2348, f_.free_clusters));
    h.set_text(674, fmt(2349, f_.free_capacity));
    h.set_text(675, fmt(2350, needed_));
    // Needed space that equals the free space exactly still fits.
    bool fits = needed_ <= f_.free_capacity;
    h.set_text(676, text_str(fits ? 2353 : 2351));
    h.set_text(677, text_str(fits ? 2354 : 2352));
  }

 private:
  DriveFigures f_;
  uint64_t needed_;
};

// Reads the walk list that dirinfo_command built, so it may run only while that list exists, which
// holds as long as the DIRINFO dialog is up.
void target_evaluation(ui::DialogHost& owner) {
  Pane& t = target_pane();
  if (pane_check_state(t) != 0) return;
  DriveFigures f;
  if (int r = query_drive(t.drive, f)) {
    show_error(r);
    return;
  }
  // The list has already been read to its end for the totals, or by an earlier press of the
  // button.
  rewind_walk();
  uint64_t clusters = 0;
  DirEntry e;
  while (next_walk_record(e)) {
    if (entry_is_dir(e) || (e.flags & kFlagSkip)) continue;
    // The files are measured in the target's clusters, not the source's. Two files of 100 bytes
    // need 2 clusters, which is 8192 bytes on a target with 4096-byte clusters. Directories add
    // nothing.
    clusters += ceil_div(entry_size(e), f.cluster_size);
  }
  TargetProc p(f, clusters * f.cluster_size);
  run_dialog_owned("DIRINFO2", p, &owner);
}

class SourceProc : public ui::DialogProc {
 public:
  SourceProc(const Totals& t, const DriveFigures& f) : t_(t), f_(f) {}
  void init(ui::DialogHost& h) override {
    h.set_text(651, fmt(2336, t_.dirs));
    h.set_text(652, fmt(2337, t_.files));
    h.set_text(653, fmt(2338, t_.bytes));
    h.set_text(654, fmt(2339, t_.sectors));
    h.set_text(655, fmt(2340, t_.clusters));
    h.set_text(656, fmt(2341, t_.clusters * f_.cluster_size));
    h.set_text(657, fmt(2342, f_.bytes_per_sector));
    h.set_text(658, fmt(2343, f_.cluster_size));
    h.set_text(659, fmt(2344, f_.free_clusters));
    h.set_text(660, fmt(2345, f_.free_capacity));
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    // The button opens the second dialog on top and leaves this one running; only ids 1 and 2 end
    // it.
    if (id == 661 && notify == ui::kNotifyClicked) {
      target_evaluation(h);
      return;
    }
    if (id == 1 || id == 2) h.end(id == 1 ? 1 : 0);
  }

 private:
  Totals t_;
  DriveFigures f_;
};

}  // namespace

void dirinfo_command(int) {
  Pane& s = source_pane();
  if (pane_check_state(s) != 0) return;
  // From here on each way out calls free_walk, the failed build included.
  int r = build_walk(true, kWalkSelectedFilter, false);
  if (r) {
    show_error(r);
    free_walk();
    return;
  }
  if (walk_aborted()) {
    free_walk();
    return;
  }
  DriveFigures f;
  if (int q = query_drive(s.drive, f)) {
    show_error(q);
    free_walk();
    return;
  }
  Totals t;
  rewind_walk();
  DirEntry e;
  while (next_walk_record(e)) {
    if (e.flags & kFlagSkip) continue;
    if (entry_is_dir(e)) {
      // A record flagged as the end of a directory also passes entry_is_dir; counting it would
      // count that directory twice.
      if (!(e.flags & kFlagEndOfDir)) ++t.dirs;
      continue;
    }
    ++t.files;
    const uint64_t size = entry_size(e);
    // With 512-byte sectors and 2048-byte clusters, a file of 1000 bytes adds 1000 bytes, 2
    // sectors and 1 cluster.
    t.bytes += size;
    t.sectors += ceil_div(size, f.bytes_per_sector);
    t.clusters += ceil_div(size, f.cluster_size);
  }
  SourceProc p(t, f);
  run_dialog("DIRINFO", p);
  // Freed only after the dialog has ended, because its target button walks the list again.
  free_walk();
}

}  // namespace kv
