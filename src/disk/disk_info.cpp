// Disk information: the boot sector's geometry and texts, the DOS label and the use of the
// clusters, in DISKINFO.
#include <cstdio>
#include <cstring>
#include <string>

#include "disk/disk_tools.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {
namespace {

// A text field of the boot sector: controls become '.', trailing blanks go.
std::string boot_text(const uint8_t* p, int n) {
  std::string s;
  // Bytes from 0x20 up pass unchanged, those above 0x7F too. Zero bytes turn into dots, so only a
  // field of nothing but blanks comes out empty and gets the caller's substitute text.
  for (int i = 0; i < n; ++i) s += p[i] < 0x20 ? '.' : static_cast<char>(p[i]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The figures DISKINFO shows, gathered before it opens.
struct DiskInfo {
  char letter = 0;
  dos::BootSector boot;
  std::string formatted_by, boot_label, system_name, serial, dos_label;
  ClusterCounts counts;
};

// Text `n` is itself the format and must take one unsigned long; a result longer than 63
// characters is cut.
std::string num(int n, unsigned long v) {
  char b[64];
  std::snprintf(b, sizeof b, text(n), v);
  return b;
}

class DiskInfoProc : public ui::DialogProc {
 public:
  explicit DiskInfoProc(const DiskInfo& d) : d_(d) {}
  void init(ui::DialogHost& h) override {
    char b[kTextMax * 2];
    std::snprintf(b, sizeof b, text_str(2572).c_str(), d_.letter, d_.formatted_by.c_str(),
                  d_.system_name.c_str());
    h.set_text(607, b);
    std::snprintf(b, sizeof b, text_str(2573).c_str(), d_.dos_label.c_str(), d_.boot_label.c_str(),
                  d_.serial.c_str());
    h.set_text(608, b);
    const dos::BootSector& s = d_.boot;
    // The order is tied to the dialog: value k goes to field 611 + k with text 2574 + k, so the
    // sectors per FAT, k = 9, use field 620 and text 2583.
    const unsigned long values[14] = {s.bytes_per_sector, s.sectors_per_cluster, s.bytes_per_cluster,
                                      s.reserved_sectors, s.fat_count, s.root_entries,
                                      s.total_sectors, s.cluster_count, s.media, s.sectors_per_fat,
                                      s.fat16 ? 16ul : 12ul, s.sectors_per_track, s.track_count,
                                      s.heads};
    for (int k = 0; k < 14; ++k) {
      if (k == 10) {
        std::snprintf(b, sizeof b, text(2584), static_cast<int>(values[k]));
        h.set_text(611 + k, b);
      } else if (k == 8) {
        std::snprintf(b, sizeof b, text(2582), static_cast<unsigned>(values[k]));
        h.set_text(611 + k, b);
      } else {
        h.set_text(611 + k, num(2574 + k, values[k]));
      }
    }
    // Counts in KB from 1 KB clusters on, in bytes below; 64-bit so that no product wraps.
    const uint64_t bpc = s.bytes_per_cluster;
    const bool kb = bpc >= 1024;
    // 100 clusters of 2048 bytes show as 200 KB, 100 clusters of 512 bytes as 51200 bytes.
    auto amount = [&](uint32_t n) {
      return static_cast<unsigned long>(kb ? uint64_t(n) * bpc / 1024 : uint64_t(n) * bpc);
    };
    std::snprintf(b, sizeof b, text_str(kb ? 2588 : 2589).c_str(), amount(d_.counts.free),
                  amount(d_.counts.used), amount(d_.counts.bad), amount(d_.counts.reserved));
    h.set_text(609, b);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1 || id == 2) h.end(id == 1 ? 1 : 0);
  }

 private:
  const DiskInfo& d_;
};

}  // namespace

void disk_info_command(int) {
  DiskInfo d;
  d.letter = select_drive_dialog(2562, 2563);
  if (!d.letter) return;
  DiskVolume v;
  if (volume_open(v, kMaxSlots, d.letter, 0)) return;
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(true);
  int failed = count_clusters(v, d.counts);
  uint8_t sector[512] = {};
  // Sector 0 is read only if the count worked; either way the volume is closed and the cursor put
  // back before the command gives up.
  if (!failed) failed = read_sector(v, 0, sector);
  volume_close(v);
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(false);
  if (failed) return;

  dos::decode_boot_sector(sector, d.boot);
  d.formatted_by = boot_text(sector + 3, 8);
  if (d.formatted_by.empty()) d.formatted_by = text_str(2564);
  // 0x29 is the extended boot signature: only with it do the serial (bytes 39 to 42), the label
  // (43 to 53) and the file system name (54 to 61) count as present; otherwise substitute texts
  // stand for all three.
  if (sector[38] == 0x29) {
    d.boot_label = boot_text(sector + 43, 11);
    if (d.boot_label.empty()) d.boot_label = text_str(2565);
    d.system_name = boot_text(sector + 54, 8);
    if (d.system_name.empty()) d.system_name = text_str(2566);
    char b[32];
    // The serial is stored little-endian and its high word is passed first: the bytes 78 56 34 12
    // (hex) give 0x1234, then 0x5678.
    std::snprintf(b, sizeof b, text(2567), unsigned(sector[41] | sector[42] << 8),
                  unsigned(sector[39] | sector[40] << 8));
    d.serial = b;
  } else {
    d.boot_label = text_str(2568);
    d.system_name = text_str(2569);
    d.serial = text_str(2570);
  }
  // A nonzero result is a message number and ends the command before DISKINFO opens; an empty
  // label is no error and gets text 2571.
  if (int m = read_dos_label(d.letter, d.dos_label)) {
    show_error(m);
    return;
  }
  if (d.dos_label.empty()) d.dos_label = text_str(2571);
  DiskInfoProc p(d);
  run_dialog("DISKINFO", p);
}

}  // namespace kv
