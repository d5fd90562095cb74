#include "platform/dos/fat_drives.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/floppy.h"

namespace kv::dos {

namespace {

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

}  // namespace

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
    if (c < 0x20 || std::strchr("\"*+,./:;<=>?[\\]|", c)) {
      why = "the volume label has a character DOS does not allow";
      return -1;
    }
    name[i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  bool has_label = oem.find_first_not_of(' ') != std::string::npos;

  std::vector<uint8_t> img(static_cast<size_t>(f.total_sectors) * 512, 0);
  uint8_t* b = img.data();
  // Boot sector: a jump over the parameters to a loop that halts (this disk boots nothing).
  b[0] = 0xEB;
  b[1] = 0x3C;
  b[2] = 0x90;
  std::memcpy(b + 3, "KSTVANE ", 8);
  put16(b + 11, 512);
  b[13] = f.sectors_per_cluster;
  put16(b + 14, 1);
  b[16] = 2;
  put16(b + 17, f.root_entries);
  put16(b + 19, f.total_sectors);
  b[21] = f.media;
  put16(b + 22, f.sectors_per_fat);
  put16(b + 24, f.sectors_per_track);
  put16(b + 26, f.heads);
  b[36] = 0x00;  // drive number
  b[38] = 0x29;  // extended boot record
  put32(b + 39, static_cast<uint32_t>(std::time(nullptr)) ^ 0x4B560000u);
  std::memcpy(b + 43, has_label ? reinterpret_cast<const char*>(name) : "NO NAME    ", 11);
  std::memcpy(b + 54, "FAT12   ", 8);
  static const uint8_t code[] = {0xFA, 0xF4, 0xEB, 0xFD};  // cli; hlt; jmp $-1
  std::memcpy(b + 62, code, sizeof code);
  b[510] = 0x55;
  b[511] = 0xAA;
  for (int k = 0; k < 2; ++k) {
    uint8_t* fat = b + 512 * (1 + k * f.sectors_per_fat);
    fat[0] = f.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }
  if (has_label) {
    uint8_t* root = b + 512 * (1 + 2 * f.sectors_per_fat);
    std::memcpy(root, name, 11);
    if (root[0] == 0xE5) root[0] = 0x05;
    root[11] = kAttrVolume;
    uint16_t t = 0, d = 0;
    dos_now(t, d);
    put16(root + 22, t);
    put16(root + 24, d);
  }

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
    auto d = std::make_unique<FatDrive>(DriveKind::Floppy, kind);
    if (!desc.target.empty() && d->floppy()->insert(desc.target, desc.read_only, why) != 0)
      return nullptr;
    return d;
  }
  why = "not a FAT drive kind: " + desc.kind;
  return nullptr;
}

}  // namespace kv::dos
