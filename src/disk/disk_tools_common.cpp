// What the disk structure tools share: the drive chooser with the command's caption, the
// cluster count and the DOS label.
#include <cstring>

#include "disk/disk_tools.h"
#include "panes/choosers.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

class DiskDriveChooser : public DriveChooserProc {
 public:
  DiskDriveChooser(int caption, int line) : DriveChooserProc(text_str(line)), caption_(caption) {}
  void init(ui::DialogHost& host) override {
    DriveChooserProc::init(host);
    // Set after the base class has done its own setup, so this caption is the last one applied.
    host.set_caption(text_str(caption_));
  }

 private:
  int caption_;
};

}  // namespace

char select_drive_dialog(int caption, int line) {
  DiskDriveChooser proc(caption, line);
  int r = run_dialog("SETLFW", proc);
  // The chooser answers 1 to 26, so 3 gives 'C'; any other result means no drive.
  return r >= 1 && r <= 26 ? static_cast<char>('A' + r - 1) : 0;
}

int count_clusters(DiskVolume& v, ClusterCounts& out) {
  out = {};
  // Data clusters are numbered from 2, so a volume with 100 clusters is walked from 2 to 101.
  for (uint32_t c = 2; c < uint32_t(v.cluster_count) + 2; ++c) {
    uint16_t e = 0;
    // fat_get widens special 12-bit entries to their 16-bit form, so cluster_class suits both FAT
    // types. After a failure, out holds only the counts so far.
    if (fat_get(v, c, e)) return 1;
    switch (cluster_class(e)) {
      case ClusterClass::Free: ++out.free; break;
      case ClusterClass::Used: ++out.used; break;
      case ClusterClass::Bad: ++out.bad; break;
      case ClusterClass::Reserved: ++out.reserved; break;
    }
  }
  return 0;
}

int read_dos_label(char letter, std::string& out) {
  char buf[16] = {};
  if (fs_volume_label(letter, buf)) return 2008;
  out = buf;
  return 0;
}

}  // namespace kv
