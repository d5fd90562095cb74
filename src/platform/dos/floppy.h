// The BIOS diskette unit behind a floppy drive letter (INT 13h on an image file): reset,
// read, write, verify and format of tracks by geometry, set media type, the BIOS status
// codes, the change line; and the disk changer (insert another image, eject, a new blank
// formatted image).
#pragma once
#include <cstdint>
#include <string>

namespace kv::dos {

// The seven floppy formats, in the row order of the format table: 1440, 1200, 720, 180,
// 360, 160, 320 KB.
struct FloppyFormat {
  uint16_t kb;
  uint8_t media;
  uint16_t clusters;
  uint8_t sectors_per_cluster;
  uint8_t tracks, heads, sectors_per_track;
  uint16_t root_entries;
  uint16_t total_sectors;
  uint16_t sectors_per_fat;
};
constexpr int kFloppyFormatCount = 7;
const FloppyFormat& floppy_format(int index);
// Row of the format whose image has this many bytes, or -1.
int floppy_format_of_size(uint64_t bytes);
int floppy_format_of_geometry(int tracks, int heads, int sectors_per_track);
// Drive kinds: 1 5.25" DD (160-360 KB), 2 5.25" HD (also 1200), 3 3.5" DD (720),
// 4 3.5" HD (720, 1440).
bool floppy_kind_accepts(int kind, int kb);
// Kind of a machine-file floppy type ("360", "1200", "720", "1440"); 0 when unknown.
int floppy_kind_of_type(const std::string& type);

// BIOS status codes.
enum : uint8_t {
  kBiosOk = 0x00,
  kBiosBadCommand = 0x01,
  kBiosAddressMark = 0x02,
  kBiosWriteProtect = 0x03,
  kBiosSectorNotFound = 0x04,
  kBiosDiskChanged = 0x06,
  kBiosMediaType = 0x0C,
  kBiosCrc = 0x10,
  kBiosSeek = 0x40,
  kBiosTimeout = 0x80,
};

class FatDrive;

class FloppyDevice {
 public:
  FloppyDevice(FatDrive& drive, int kind);
  int kind() const { return kind_; }

  // Function 00h. Clears the status; the change line stays.
  uint8_t reset();
  // Function 01h: status of the last operation.
  uint8_t status() const { return status_; }
  // Function 18h: set media type for format (tracks, sectors per track). `heads` tells the
  // image layer the side count of the coming format; the BIOS itself does not need it.
  uint8_t set_media_type(int tracks, int sectors_per_track, int heads = 2);
  // Function 17h: set disk type for format (1..4).
  uint8_t set_disk_type(int type);
  // Functions 02h, 03h, 04h: `count` sectors of one track from sector `sector` (1-based).
  uint8_t read(int track, int head, int sector, int count, void* buf);
  uint8_t write(int track, int head, int sector, int count, const void* buf);
  uint8_t verify(int track, int head, int sector, int count);
  // Function 05h: `count` ID fields (track, head, sector, size code) at `ids`; every sector
  // named by a valid ID is filled with `fill`. Formatting track 0 side 0 with another
  // geometry than the medium's lays the image out anew (size of the new format).
  uint8_t format(int track, int head, int count, const uint8_t* ids, uint8_t fill);

  // The medium.
  bool has_medium() const;
  std::string image_path() const;
  // Geometry of the medium in the drive (0 when none).
  int tracks() const { return tracks_; }
  int heads() const { return heads_; }
  int sectors_per_track() const { return spt_; }
  bool write_protected() const;

  // The disk changer. Each refuses (-1, reason in `why`) while a file of the drive is open
  // or a command holds the medium (Drive::hold_medium).
  int insert(const std::string& path, bool read_only, std::string& why);
  int eject(std::string& why);
  // Writes a new blank formatted image of format row `format_index` and inserts it.
  int insert_new(const std::string& path, int format_index, const std::string& label,
                 std::string& why);

 private:
  uint8_t begin();  // medium and change-line checks shared by the track functions
  bool change_refused(std::string& why) const;
  uint8_t locate(int track, int head, int sector, int count, uint32_t& lba);
  uint8_t finish(uint8_t st) { return status_ = st; }
  void changed();

  FatDrive& drive_;
  int kind_;
  uint8_t status_ = 0;
  bool change_line_ = false;
  int tracks_ = 0, heads_ = 0, spt_ = 0;
  int announced_tracks_ = 0, announced_spt_ = 0, announced_heads_ = 2;
};

}  // namespace kv::dos
