// The bad-cluster scan: every cluster read sector by sector; an unreadable free cluster can
// be marked bad so that DOS never gives it to a file.
#include <cstdio>
#include <memory>
#include <string>

#include "disk/disk_tools.h"
#include "platform/codepage.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/modeless_wait.h"

namespace kv {
namespace {

constexpr int kBadDrive = 607, kBadBar = 605, kBadFirstLine = 600;

// Ends with 1 for button 1 and 0 for button 2; other ids leave the dialog open.
class ClusterQuestion : public ui::DialogProc {
 public:
  explicit ClusterQuestion(std::string first) : first_(std::move(first)) {}
  void init(ui::DialogHost& h) override { h.set_text(kBadFirstLine, first_); }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1 || id == 2) h.end(id == 1 ? 1 : 0);
  }

 private:
  std::string first_;
};

// DISKBAD2 (a cluster of a file or directory) or DISKBAD3 (a free one): 1 for "Ok".
int ask_about(uint32_t cluster, bool used) {
  char b[kTextMax];
  std::snprintf(b, sizeof b, "#%u %s", static_cast<unsigned>(cluster),
                used ? "Les clusters défectueux se trouvent dans un" : "Le cluster défectueux ne sera pas utilisé.");
  // The literals are UTF-8 in the source, while the dialog gets ANSI text, hence the conversion.
  ClusterQuestion q(cp::utf8_to_ansi(b));
  return run_dialog(used ? "DISKBAD2" : "DISKBAD3", q) == 1 ? 1 : 0;
}

// Cleans up on every way out of the command: the window first, then the flush, then the close, as
// changes still held by the volume must be written before it goes. It also runs after a failed
// volume_open and after the window was already closed, so these calls have to bear both.
struct ScanRun {
  DiskVolume v;
  ModelessWait window;
  ~ScanRun() {
    window.close();
    volume_flush(v);
    volume_close(v);
  }
};

}  // namespace

void bad_cluster_command(int) {
  const char letter = select_drive_dialog(2595, 2596);
  if (!letter) return;
  ScanRun run;
  DiskVolume& v = run.v;
  if (volume_open(v, kMaxSlots, letter, 0)) return;
  v.write_guard = kWriteGuardArmed;
  auto proc = std::make_shared<ModelessProc>();
  if (!run.window.open("DISKBAD", proc)) {
    show_error(2012);
    return;
  }
  run.window.pump_this_window_only(true);
  char b[kTextMax];
  std::snprintf(b, sizeof b, text(2597), letter);
  run.window.host()->set_text(kBadDrive, b);

  bool found = false;
  uint8_t sector[512];
  // Data clusters are numbered from 2, so a volume of 100 clusters ends at number 101.
  const uint32_t last = uint32_t(v.cluster_count) + 1;
  for (uint32_t i = 2; i <= last; ++i) {
    if (cancel_pending() || !run.window.is_open()) {
      take_cancel();
      return;
    }
    uint16_t e = 0;
    if (fat_get(v, i, e)) return;
    // Entries 0xFFF0 to 0xFFF7 are reserved or already marked bad and are not read; end-of-chain
    // values from 0xFFF8 up belong to files and are.
    if (e < 0xFFF0 || e > 0xFFF7) {
      // With data starting at sector 200 and 4 sectors a cluster, cluster 5 covers sectors 212 to
      // 215.
      const uint32_t first = v.first_data_sector + (i - 2) * v.sectors_per_cluster;
      for (uint32_t k = 0; k < v.sectors_per_cluster; ++k) {
        if (read_sector(v, first + k, sector) == 0) continue;
        found = true;
        const bool used = e != 0;
        // Any answer but Ok ends the whole scan without the closing message; clusters marked
        // before that stay marked.
        if (!ask_about(i, used)) return;
        // Only a free entry is overwritten. In a used one the value is a link of a file's chain,
        // and replacing it would cut the file off there.
        if (!used && fat_set(v, i, 0xFFF7)) return;
        // One unreadable sector condemns the cluster, so the user is asked once for it at most.
        break;
      }
    }
    if (ui::DialogHost* h = run.window.host())
      h->set_progress(kBadBar, static_cast<int>(uint64_t(i - 2) * 100 / v.cluster_count));
    if ((i + 1) % 16 != 0 && !run.window.poll()) {
      take_cancel();
      return;
    }
  }
  run.window.close();
  info_box(found ? 2560 : 2561, false);
}

}  // namespace kv
