// Purge: zeros over every sector of the free clusters and over the sectors past the last
// cluster, so that deleted files cannot be brought back; the files in use keep every byte.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "disk/disk_tools.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/modeless_wait.h"

namespace kv {
namespace {

constexpr int kPurgeDrive = 293, kPurgeLine = 294, kPurgeBar = 292;

// The recovery journal keeps the clusters of deleted files to give them back; once those
// clusters are zeros it would "restore" zeros. It goes before the first cluster is cleared
// (its own clusters are cleared with the others).
int drop_recovery_journal(char letter) {
  for (const char* name : {"UNDELETE.KVU", "UNDELETE.$$$"}) {
    const std::string path = std::string(1, letter) + ":\\" + name;
    if (fs_exists(path.c_str()) != 0) continue;
    if (int m = fs_delete_forced(path.c_str(), true)) return m;
  }
  return 0;
}

struct PurgeRun {
  DiskVolume v;
  ModelessWait window;
  bool cancelled = false;
  uint32_t purged = 0;
  ~PurgeRun() {
    window.close();
    volume_close(v);
  }
};

// Writes zeros over sectors [first, end): 0, or 1 after 2080.
int zero_sectors(DiskVolume& v, uint32_t first, uint32_t end) {
  static const uint8_t zeros[512] = {};
  for (uint32_t s = first; s < end; ++s)
    if (write_sector(v, s, zeros)) return 1;
  return 0;
}

}  // namespace

void purge_command(int) {
  const char letter = select_drive_dialog(2590, 2591);
  if (!letter) return;
  PurgeRun run;
  DiskVolume& v = run.v;
  if (volume_open(v, kMaxSlots, letter, 1)) return;
  v.write_guard = kWriteGuardArmed;
  if (ask_ok_cancel("DISKCLEAN2") != 1) return;
  if (int m = drop_recovery_journal(letter)) {
    show_error(m);
    return;
  }

  // Bytes still in use per cluster: 0 for a free one, all of it for any other. Taken after
  // the journal went, so that its clusters count as free.
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(true);
  uint32_t* image = reinterpret_cast<uint32_t*>(volume_fat_image(v));
  int failed = 0;
  for (uint32_t c = 2; c < uint32_t(v.cluster_count) + 2 && !failed; ++c) {
    uint16_t e = 0;
    failed = fat_get(v, c, e);
    image[c] = e == 0 ? 0 : v.bytes_per_cluster;
  }
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(false);
  if (failed) return;

  auto proc = std::make_shared<ModelessProc>();
  if (!run.window.open("DISKCLEAN", proc)) {
    show_error(2012);
    return;
  }
  // While clusters are cleared only this window takes input: nothing else may write to the
  // drive between the FAT pass above and the last cluster.
  run.window.pump_this_window_only(true);
  ui::DialogHost* h = run.window.host();
  char b[kTextMax];
  std::snprintf(b, sizeof b, text(2592), letter);
  h->set_text(kPurgeDrive, b);

  const uint32_t spc = v.sectors_per_cluster;
  for (uint32_t i = 2; i < uint32_t(v.cluster_count) + 2; ++i) {
    if (cancel_pending() || !run.window.is_open()) {
      run.cancelled = true;
      break;
    }
    const uint32_t in_use = image[i];
    if (in_use >= v.bytes_per_cluster) continue;
    if ((h = run.window.host()) == nullptr) {
      run.cancelled = true;
      break;
    }
    std::snprintf(b, sizeof b, text(2593), static_cast<unsigned>(i));
    h->set_text(kPurgeLine, b);
    const uint32_t first = v.first_data_sector + (i - 2) * spc;
    if (zero_sectors(v, first + in_use / 512, first + spc)) return;
    ++run.purged;
    h->set_progress(kPurgeBar, static_cast<int>(uint64_t(i - 1) * 100 / v.cluster_count));
    if (run.purged % 16 == 1 && !run.window.poll()) {
      run.cancelled = true;
      break;
    }
  }
  if (run.cancelled) {
    take_cancel();
    return;
  }
  if ((h = run.window.host()) != nullptr) h->set_progress(kPurgeBar, 100);
  const uint32_t end_of_clusters = v.first_data_sector + spc * v.cluster_count;
  if (end_of_clusters < v.total_sectors) {
    if (h) h->set_text(kPurgeLine, text_str(2594));
    zero_sectors(v, end_of_clusters, v.total_sectors);
  }
}

}  // namespace kv
