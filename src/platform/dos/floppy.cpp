/*
 * Emulates the track-level BIOS services of a floppy drive on top of the image owned by a
 * FatDrive. Track operations start with begin, which reports a missing or changed disk, and then
 * turn track, head and sector into a logical sector with locate. The drive's volume caches the
 * same image, so its pending data is committed before track reads and writes, and its caches are
 * dropped after the image changes. Inserting and ejecting set the geometry that locate relies on
 * and raise the change line.
 */
#include "platform/dos/floppy.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"

namespace kv::dos {

namespace {

// The row number is the format index used by the callers. In each row total sectors equal tracks *
// heads * sectors per track, as in 80 * 2 * 18 = 2880; locate and the size lookup both depend on
// that. No two rows share a size or a geometry, so the searches below have at most one match.
const FloppyFormat kFormats[kFloppyFormatCount] = {
    {1440, 0xF0, 2847, 1, 80, 2, 18, 224, 2880, 9},
    {1200, 0xF9, 2371, 1, 80, 2, 15, 224, 2400, 7},
    {720, 0xF9, 713, 2, 80, 2, 9, 112, 1440, 3},
    {180, 0xFC, 351, 1, 40, 1, 9, 64, 360, 2},
    {360, 0xFD, 354, 2, 40, 2, 9, 112, 720, 2},
    {160, 0xFE, 313, 1, 40, 1, 8, 64, 320, 1},
    {320, 0xFF, 315, 2, 40, 2, 8, 112, 640, 1},
};

}  // namespace

// An index out of range yields row 0. insert_new can thus look up a bad index without harm, and
// fat_format_image then refuses it.
const FloppyFormat& floppy_format(int index) {
  if (index < 0 || index >= kFloppyFormatCount) index = 0;
  return kFormats[index];
}

// Only an exact size matches: 1474560 bytes are 2880 sectors, row 0. One byte more or less gives
// -1.
int floppy_format_of_size(uint64_t bytes) {
  for (int i = 0; i < kFloppyFormatCount; ++i)
    if (bytes == kFormats[i].total_sectors * 512ull) return i;
  return -1;
}

int floppy_format_of_geometry(int tracks, int heads, int spt) {
  for (int i = 0; i < kFloppyFormatCount; ++i)
    if (kFormats[i].tracks == tracks && kFormats[i].heads == heads &&
        kFormats[i].sectors_per_track == spt)
      return i;
  return -1;
}

// The kinds are those of floppy_kind_of_type. The 1200 drive takes the 40-track formats but not
// 720, and the 720 drive does not take 1440.
bool floppy_kind_accepts(int kind, int kb) {
  switch (kind) {
    case 1: return kb == 160 || kb == 180 || kb == 320 || kb == 360;
    case 2: return kb == 160 || kb == 180 || kb == 320 || kb == 360 || kb == 1200;
    case 3: return kb == 720;
    case 4: return kb == 720 || kb == 1440;
    default: return false;
  }
}

// An empty type means a 1440 drive. 0 stands for an unknown type, which make_fat_drive reports.
int floppy_kind_of_type(const std::string& type) {
  if (type == "360") return 1;
  if (type == "1200") return 2;
  if (type == "720") return 3;
  if (type == "1440" || type.empty()) return 4;
  return 0;
}

FloppyDevice::FloppyDevice(FatDrive& drive, int kind) : drive_(drive), kind_(kind) {}

bool FloppyDevice::has_medium() const { return drive_.image_.is_open(); }
std::string FloppyDevice::image_path() const { return drive_.image_.path(); }
// The open test is needed because an ImageFile keeps its protection flags after closing; an empty
// drive must not report the last disk's.
bool FloppyDevice::write_protected() const {
  return drive_.image_.is_open() && drive_.image_.write_protected();
}

void FloppyDevice::changed() {
  change_line_ = true;
  drive_.media_changed();
}

// Clears only the last status. A raised change line stays up and still fails the next operation.
uint8_t FloppyDevice::reset() { return status_ = 0; }

uint8_t FloppyDevice::begin() {
  // A command holds data of a disk that is no longer in the drive: every track operation
  // fails as on a changed disk, however often it is tried.
  if (drive_.medium_stale()) return kBiosDiskChanged;
  if (!has_medium()) return kBiosTimeout;
  // The change is reported once and the line drops, so a retry succeeds. With no disk in the drive
  // the line stays up until one is inserted.
  if (change_line_) {
    change_line_ = false;
    return kBiosDiskChanged;
  }
  return 0;
}

uint8_t FloppyDevice::set_media_type(int tracks, int spt, int heads) {
  if (uint8_t st = begin()) return finish(st);
  // The 8-sector formats are announced with 9 sectors.
  int kb = 0;
  if (tracks == 40 && (spt == 9 || spt == 8)) kb = 360;
  else if (tracks == 80 && spt == 9) kb = 720;
  else if (tracks == 80 && spt == 15) kb = 1200;
  else if (tracks == 80 && spt == 18) kb = 1440;
  if (!kb || !floppy_kind_accepts(kind_, kb)) return finish(kBiosMediaType);
  // format uses the announced tracks and heads to recognize a new layout, but takes the sectors
  // per track from its ID list.
  announced_tracks_ = tracks;
  announced_spt_ = spt;
  announced_heads_ = heads == 1 ? 1 : 2;
  return finish(0);
}

uint8_t FloppyDevice::set_disk_type(int type) {
  if (uint8_t st = begin()) return finish(st);
  return finish(type >= 1 && type <= 4 ? 0 : kBiosBadCommand);
}

uint8_t FloppyDevice::locate(int track, int head, int sector, int count, uint32_t& lba) {
  if (track < 0 || track >= tracks_) return kBiosSeek;
  // A transfer must stay on one side of one track; it does not run on to the next head.
  if (head < 0 || head >= heads_ || sector < 1 || count < 1 || sector + count - 1 > spt_)
    return kBiosSectorNotFound;
  // With 2 heads and 18 sectors, track 1, head 1, sector 3 gives (1 * 2 + 1) * 18 + 3 - 1 = 56.
  lba = static_cast<uint32_t>((track * heads_ + head) * spt_ + sector - 1);
  return 0;
}

uint8_t FloppyDevice::read(int track, int head, int sector, int count, void* buf) {
  if (uint8_t st = begin()) return finish(st);
  uint32_t lba = 0;
  if (uint8_t st = locate(track, head, sector, count, lba)) return finish(st);
  // Changes still held in the volume's cache go to the image first, so the read sees them.
  drive_.vol_.commit();
  return finish(drive_.image_.read(lba, static_cast<uint32_t>(count), buf));
}

uint8_t FloppyDevice::write(int track, int head, int sector, int count, const void* buf) {
  if (uint8_t st = begin()) return finish(st);
  if (write_protected()) return finish(kBiosWriteProtect);
  uint32_t lba = 0;
  if (uint8_t st = locate(track, head, sector, count, lba)) return finish(st);
  // Pending volume data goes out before the new sectors; written later, it would overwrite them.
  drive_.vol_.commit();
  uint8_t st = drive_.image_.write(lba, static_cast<uint32_t>(count), buf);
  drive_.media_changed();  // a track written behind DOS: nothing cached stays valid
  return finish(st);
}

// Applies the verify faults and the range check without moving data, so a rule with a heal count
// is used up here too.
uint8_t FloppyDevice::verify(int track, int head, int sector, int count) {
  if (uint8_t st = begin()) return finish(st);
  uint32_t lba = 0;
  if (uint8_t st = locate(track, head, sector, count, lba)) return finish(st);
  return finish(drive_.image_.check(FaultOp::Verify, lba, static_cast<uint32_t>(count)));
}

uint8_t FloppyDevice::format(int track, int head, int count, const uint8_t* ids, uint8_t fill) {
  if (uint8_t st = begin()) return finish(st);
  if (write_protected()) return finish(kBiosWriteProtect);
  if (count < 1 || count > 36 || !ids) return finish(kBiosSectorNotFound);
  // Sectors named by the ID list (entries of another track, or with sector 0, are ignored).
  std::vector<int> sectors;
  int top = 0;
  for (int i = 0; i < count; ++i) {
    // Each ID takes four bytes: track, head, sector and size code, where 2 means 512 bytes.
    const uint8_t* id = ids + i * 4;
    if (id[0] != track || id[1] != head || id[2] == 0 || id[3] != 2) continue;
    sectors.push_back(id[2]);
    if (id[2] > top) top = id[2];
  }
  if (sectors.empty()) return finish(kBiosSectorNotFound);
  // A zero announced_tracks_ means nothing was announced for this disk, so its current layout
  // applies.
  int tracks = announced_tracks_ ? announced_tracks_ : tracks_;
  int heads = announced_tracks_ ? announced_heads_ : heads_;
  // The layout may change only at track 0, head 0. If 80 tracks and 2 heads are announced on a
  // 1440 KB disk and the highest ID is 9, the image shrinks to 1440 sectors and spt_ becomes 9.
  // The following tracks then match and skip this block.
  if (tracks != tracks_ || heads != heads_ || top != spt_) {
    int row = floppy_format_of_geometry(tracks, heads, top);
    if (row < 0 || !floppy_kind_accepts(kind_, floppy_format(row).kb)) return finish(kBiosMediaType);
    if (track != 0 || head != 0) return finish(kBiosSectorNotFound);
    // A new layout: the image takes the size of the new format.
    drive_.vol_.commit();
    // Resizing comes before the geometry update, so a failure leaves the old layout in force.
    if (drive_.image_.resize(floppy_format(row).total_sectors) != 0) return finish(0x20);
    tracks_ = tracks;
    heads_ = heads;
    spt_ = top;
  }
  uint32_t lba = 0;
  if (uint8_t st = locate(track, head, 1, spt_, lba)) return finish(st);
  // The whole track is checked before any sector is written, so a format fault leaves its data
  // untouched.
  if (uint8_t st = drive_.image_.check(FaultOp::Format, lba, static_cast<uint32_t>(spt_)))
    return finish(st);
  std::vector<uint8_t> data(512, fill);
  uint8_t st = 0;
  for (int s : sectors) {
    if (s > spt_) continue;
    // A fault on format does not stop later writes of the data: the format check above
    // already ran; the write itself goes through the plain write path's range checks.
    st = drive_.image_.write(lba + static_cast<uint32_t>(s - 1), 1, data.data(), nullptr,
                             FaultOp::Format);
    if (st) break;
  }
  // Runs even after a failed write, since some sectors may already hold the fill byte.
  drive_.media_changed();
  return finish(st);
}

bool FloppyDevice::change_refused(std::string& why) const {
  if (drive_.busy()) {
    why = "a file of this drive is open";
    return true;
  }
  if (drive_.medium_held()) {
    why = "a command holds data read from this disk";
    return true;
  }
  return false;
}

int FloppyDevice::insert(const std::string& path, bool read_only, std::string& why) {
  if (change_refused(why)) return -1;
  // The same image must be closed first: a writable mount holds an exclusive lock, which would
  // refuse a second open even from this process.
  if (drive_.image_.is_open() && drive_.image_.path() == path) drive_.close_image();
  // Check the format before giving up the current medium.
  {
    // The probe opens read-only and lives in its own block, so its shared lock is gone before
    // open_image asks for its own.
    ImageFile f;
    if (f.open(path, true, why) != 0) return -1;
    int row = floppy_format_of_size(f.byte_size());
    if (row < 0) {
      why = path + ": not the size of a floppy format";
      return -1;
    }
    if (!floppy_kind_accepts(kind_, floppy_format(row).kb)) {
      why = path + ": this drive cannot read a " + std::to_string(floppy_format(row).kb) +
            " KB disk";
      return -1;
    }
  }
  drive_.close_image();
  if (drive_.open_image(path, read_only, why) != 0) {
    // The old disk is already out at this point, so the drive ends up empty with zero geometry,
    // and the change line is raised.
    tracks_ = heads_ = spt_ = 0;
    changed();
    return -1;
  }
  const FloppyFormat& f = floppy_format(floppy_format_of_size(drive_.image_.byte_size()));
  tracks_ = f.tracks;
  heads_ = f.heads;
  spt_ = f.sectors_per_track;
  // An announcement made for the previous disk must not steer a format of this one.
  announced_tracks_ = 0;
  changed();
  return 0;
}

int FloppyDevice::eject(std::string& why) {
  if (change_refused(why)) return -1;
  drive_.close_image();
  tracks_ = heads_ = spt_ = 0;
  changed();
  return 0;
}

int FloppyDevice::insert_new(const std::string& path, int format_index, const std::string& label,
                             std::string& why) {
  if (change_refused(why)) return -1;
  if (!floppy_kind_accepts(kind_, floppy_format(format_index).kb)) {
    why = "this drive cannot take a " + std::to_string(floppy_format(format_index).kb) +
          " KB disk";
    return -1;
  }
  // A new disk never takes the place of an existing image file (it may hold files).
  struct stat st;
  // The test has to come before formatting, because fat_format_image replaces an existing file
  // without asking.
  if (::stat(path.c_str(), &st) == 0) {
    why = "the file exists";
    return -1;
  }
  if (fat_format_image(path, format_index, label, why) != 0) return -1;
  return insert(path, false, why);
}

}  // namespace kv::dos
