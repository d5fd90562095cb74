// The volume label entry of the root directory: written, replaced or removed; and the
// label command around it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "disk/disk_tools.h"
#include "panes/pane_model.h"
#include "panes/pane_view.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {
namespace {

constexpr uint8_t kAttrLabelBit = 0x08, kAttrDirBit = 0x10, kAttrLongName = 0x0F;

// The scan tests offset < 0, not sector, to learn whether a place has been found.
struct EntryAt {
  uint32_t sector = 0;
  int offset = -1;  // byte offset in the sector; -1 none
};

}  // namespace

// Scans the root directory for the label entry, falling back to a deleted or unused one, writes
// the sector back, then brings the boot record into line. Drive index 0 is A. An empty label
// removes; any other must arrive padded to 11 characters, because the boot record copy takes 11
// bytes from it. The directory is written first, so a return of 1 can follow an entry that has
// already changed.
int write_volume_label(int drive_index, const std::string& label) {
  uint8_t entry[32] = {};
  const bool removing = label.empty();
  if (!removing) {
    std::memset(entry, ' ', 11);
    std::memcpy(entry, label.data(), std::min<size_t>(label.size(), 11));
    // In a FAT directory a first byte of 0xE5 marks a deleted entry, so a label starting with that
    // character is stored with 0x05 instead.
    if (entry[0] == 0xE5) entry[0] = 0x05;
    entry[11] = kAttrLabelBit;
  }
  DiskVolume v;
  if (volume_open(v, kMaxSlots, static_cast<char>('A' + drive_index), 0)) return 1;
  v.write_guard = kWriteGuardArmed;

  const uint32_t root = root_dir_sector(v);
  // Rounded up so that a partly used last sector is scanned too: at 16 entries per sector, 112
  // entries give 7 sectors and 113 give 8.
  const uint32_t root_sectors = (uint32_t(v.root_entries) + v.entries_per_sector - 1) / v.entries_per_sector;
  EntryAt deleted, target;
  bool clear_next = false;
  uint32_t index = 0;
  for (uint32_t s = 0; s < root_sectors && target.offset < 0; ++s) {
    if (volume_load_sector(v, root + s)) {
      volume_close(v);
      return 1;
    }
    const uint8_t* d = volume_slot(v, v.current_slot);
    for (int k = 0; k < v.entries_per_sector && index < v.root_entries; ++k, ++index) {
      const uint8_t* e = d + k * 32;
      const uint8_t attr = e[11];
      // A first byte of 0 ends the directory: nothing after it is in use. An earlier deleted entry
      // is preferred, since reusing it leaves this end mark where it is.
      if (e[0] == 0) {
        if (deleted.offset >= 0) {
          target = deleted;
        } else {
          target = {root + s, k * 32};
          // Taking the end mark itself means the following entry must become the new one, unless
          // this was the last entry the root can hold.
          clear_next = index + 1 < v.root_entries;
        }
        break;
      }
      // A long-name entry carries the label bit among its four: it is part of a file's name.
      if (attr == kAttrLongName) {
        if (e[0] == 0xE5 && deleted.offset < 0) deleted = {root + s, k * 32};
        continue;
      }
      if ((attr & kAttrLabelBit) && !(attr & kAttrDirBit)) {
        target = {root + s, k * 32};
        break;
      }
      if (e[0] == 0xE5 && deleted.offset < 0) deleted = {root + s, k * 32};
    }
  }
  // The scan ran through the whole root without a label or an end mark, so the first deleted entry
  // serves, if there was one.
  if (target.offset < 0) target = deleted;
  if (target.offset < 0) {
    volume_close(v);
    if (removing) return 0;  // nothing to remove and no entry to mark
    show_error(2115);
    return 1;
  }
  uint8_t sector[512];
  // The whole sector is read, changed in 32 bytes at most and written back, which keeps its other
  // entries.
  if (read_sector(v, target.sector, sector)) {
    volume_close(v);
    return 1;
  }
  if (removing) sector[target.offset] = 0xE5;
  else std::memcpy(sector + target.offset, entry, 32);
  if (write_sector(v, target.sector, sector)) {
    volume_close(v);
    return 1;
  }
  if (clear_next) {
    uint32_t next_sector = target.sector;
    int next_offset = target.offset + 32;
    // With 512-byte sectors, an entry at offset 480 has its successor at 512, which is offset 0 of
    // the next sector.
    if (next_offset >= v.bytes_per_sector) {
      ++next_sector;
      next_offset = 0;
    }
    if (read_sector(v, next_sector, sector)) {
      volume_close(v);
      return 1;
    }
    std::memset(sector + next_offset, 0, 32);
    if (write_sector(v, next_sector, sector)) {
      volume_close(v);
      return 1;
    }
  }
  // The extended boot record keeps a copy of the label; checkers (and DOS's own label
  // command) expect the two to agree.
  if (read_sector(v, 0, sector)) {
    volume_close(v);
    return 1;
  }
  // The value 0x29 at offset 38 says that the extended fields are present; without it the bytes at
  // 43 are no label and stay untouched.
  if (sector[38] == 0x29) {
    std::memcpy(sector + 43, removing ? "NO NAME    " : label.data(), 11);
    if (!removing && sector[43] == 0x05) sector[43] = 0xE5;
    if (write_sector(v, 0, sector)) {
      volume_close(v);
      return 1;
    }
  }
  volume_close(v);
  return 0;
}

namespace {

class LabelProc : public ui::DialogProc {
 public:
  LabelProc(char letter, std::string current) : letter_(letter), label_(std::move(current)) {}
  void init(ui::DialogHost& h) override {
    char b[kTextMax];
    std::snprintf(b, sizeof b, text(2600), letter_);
    h.set_text(302, b);
    h.set_limit(301, 11);
    h.set_text(301, label_);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1) return;
    std::string t = h.get_text(301);
    // Cut to 11 so that the copy fits buf and leaves its closing zero in place.
    if (t.size() > 11) t.resize(11);
    char buf[16] = {};
    std::memcpy(buf, t.data(), t.size());
    upper_ascii(buf);
    // An empty text skips the check and is accepted: it is the request to remove the label. A
    // refused name empties the field and keeps the dialog open.
    if (buf[0] && name_is_invalid(buf)) {
      h.set_text(301, "");
      h.beep();
      return;
    }
    label_ = buf;
    h.end(1);
  }
  const std::string& label() const { return label_; }

 private:
  char letter_;
  std::string label_;
};

}  // namespace

void label_command(int) {
  char letter = select_drive_dialog(2598, 2599);
  if (!letter) return;
  std::string current;
  if (int m = read_dos_label(letter, current)) {
    show_error(m);
    return;
  }
  LabelProc p(letter, current);
  if (run_dialog("DISKNAME", p) != 1) return;
  std::string label = p.label();
  std::string padded = label;
  // "DISK1" gets six blanks to fill the 11 bytes on disk; an empty label stays empty, or it would
  // no longer mean removal.
  if (!padded.empty()) padded.resize(11, ' ');
  if (write_volume_label(letter - 'A', padded)) return;
  // Both panes can show the same drive, so each is checked; they get the label without its
  // padding.
  for (Pane* pane : {&source_pane(), &target_pane()}) {
    if (pane->drive != letter) continue;
    std::snprintf(pane->label, sizeof pane->label, "%s", label.c_str());
    pane_paint(*pane, kPaintFull);
  }
}

}  // namespace kv
