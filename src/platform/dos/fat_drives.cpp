/*
 * Builds a blank FAT12 floppy image and creates drives from machine file lines. The formatter
 * checks its arguments, lays out the whole disk in a zeroed buffer and writes that to a temporary
 * file, which is synced, closed and then renamed over the target. The target name therefore keeps
 * its old content until the new image is complete. Drive creation either opens a volume image or
 * makes a floppy drive and inserts a disk if one is named.
 */
#include "platform/dos/fat_drives.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos/fat/boot_sector.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/floppy.h"

namespace kv::dos {

int fat_format_image(const std::string& path, int format_index, const std::string& label,
                     std::string& why) {
  if (format_index < 0 || format_index >= kFloppyFormatCount) {
    why = "unknown floppy format";
    return -1;
  }
  const FloppyFormat& f = floppy_format(format_index);
  std::string oem = kv::cp::ansi_to_oem(label);
  if (oem.size() > 11) {
    why = "a volume label has at most 11 characters";
    return -1;
  }
  uint8_t name[11];
  std::memset(name, ' ', 11);
  for (size_t i = 0; i < oem.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(oem[i]);
    // The test below 0x20 also covers a zero byte, which strchr would find as the terminator of
    // the list.
    if (c < 0x20 || std::strchr("\"*+,./:;<=>?[\\]|", c)) {
      why = "the volume label has a character DOS does not allow";
      return -1;
    }
    // Only ASCII letters are raised to upper case; other OEM characters stay as converted.
    name[i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  // A label of nothing but spaces counts as none: the boot record says NO NAME and the root gets
  // no label entry.
  bool has_label = oem.find_first_not_of(' ') != std::string::npos;

  std::vector<uint8_t> img(static_cast<size_t>(f.total_sectors) * 512, 0);
  uint8_t* b = img.data();
  // Boot sector: a jump over the parameters to a loop that halts (this disk boots nothing).
  BootRecord* r = boot_record(b);
  // The short jump counts from the byte after its operand: 2 + 3Ch = 3Eh.
  static const uint8_t jump[3] = {0xEB, 0x3C, 0x90};
  std::memcpy(r->jump, jump, 3);
  std::memcpy(r->oem_name, "KSTVANE ", 8);
  r->bytes_per_sector = 512;
  r->sectors_per_cluster = f.sectors_per_cluster;
  r->reserved_sectors = 1;
  r->fat_count = 2;
  r->root_entries = f.root_entries;
  r->total_sectors16 = f.total_sectors;
  r->media = f.media;
  r->sectors_per_fat = f.sectors_per_fat;
  r->sectors_per_track = f.sectors_per_track;
  r->heads = f.heads;
  r->drive_number = 0x00;
  r->boot_signature = kExtendedBootSignature;
  r->serial = static_cast<uint32_t>(std::time(nullptr)) ^ 0x4B560000u;
  std::memcpy(r->label, has_label ? reinterpret_cast<const char*>(name) : "NO NAME    ", 11);
  std::memcpy(r->fs_type, "FAT12   ", 8);
  static const uint8_t code[] = {0xFA, 0xF4, 0xEB, 0xFD};  // cli; hlt; jmp $-1
  std::memcpy(r->code, code, sizeof code);
  r->signature[0] = 0x55;
  r->signature[1] = 0xAA;
  // The three bytes are FAT entries 0 and 1, 12 bits each: F0 FF FF reads as FF0h and FFFh. With 9
  // sectors per FAT the copies start at sectors 1 and 10, and the root directory at 19.
  for (int k = 0; k < 2; ++k) {
    uint8_t* fat = b + 512 * (1 + k * f.sectors_per_fat);
    fat[0] = f.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }
  if (has_label) {
    auto* e = reinterpret_cast<RawDirEntry*>(b + 512 * (1 + 2 * f.sectors_per_fat));
    std::memcpy(e->name, name, 11);
    // A first byte of E5h marks a deleted entry, so a name that really starts with it is stored
    // with 05h.
    if (e->name[0] == 0xE5) e->name[0] = 0x05;
    e->attr = kAttrVolume;
    dos_now(e->time, e->date);
  }

  // The temporary file sits beside the target because rename cannot cross file systems. O_EXCL
  // makes sure the file written is newly created.
  std::string tmp = path + ".kvnew";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) {
    ::unlink(tmp.c_str());  // left behind by an interrupted format
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  }
  if (fd < 0) {
    why = tmp + ": " + std::strerror(errno);
    return -1;
  }
  size_t put = 0;
  while (put < img.size()) {
    ssize_t w = ::write(fd, img.data() + put, img.size() - put);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      why = tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return -1;
    }
    put += static_cast<size_t>(w);
  }
  if (fsync(fd) != 0 || ::close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
    why = path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return -1;
  }
  return 0;
}

std::unique_ptr<Drive> make_fat_drive(const DriveSpec& desc, std::string& why) {
  if (desc.kind == "image") {
    auto d = std::make_unique<FatDrive>(DriveKind::Image);
    if (d->open_image(desc.target, desc.read_only, why) != 0) return nullptr;
    return d;
  }
  if (desc.kind == "floppy") {
    int kind = floppy_kind_of_type(desc.floppy_type);
    if (!kind) {
      why = "unknown floppy drive type '" + desc.floppy_type + "' (360, 1200, 720 or 1440)";
      return nullptr;
    }
    // The drive exists before its disk, so an empty target gives a working drive without a medium,
    // while a disk that cannot be inserted fails the whole line.
    auto d = std::make_unique<FatDrive>(DriveKind::Floppy, kind);
    if (!desc.target.empty() && d->floppy()->insert(desc.target, desc.read_only, why) != 0)
      return nullptr;
    return d;
  }
  why = "not a FAT drive kind: " + desc.kind;
  return nullptr;
}

}  // namespace kv::dos
