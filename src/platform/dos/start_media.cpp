#include "platform/dos/start_media.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/floppy.h"

namespace kv::dos {
namespace {

// The floppy drive type that takes a disk of this size.
const char* floppy_type_for(int kb) {
  switch (kb) {
    case 1440: return "1440";
    case 1200: return "1200";
    case 720: return "720";
    default: return "360";  // 160, 180, 320, 360 KB
  }
}

// The letter whose medium is this very file or folder already (a machine line, or an
// earlier argument), or 0.
char letter_of_medium(const Machine& m, const std::string& host_path) {
  struct stat want;
  if (::stat(host_path.c_str(), &want) != 0) return 0;
  for (char l = 'A'; l <= 'Z'; ++l) {
    const DriveSpec* s = m.drive_spec(l);
    struct stat have;
    if (s && s->kind != "alias" && !s->target.empty() && ::stat(s->target.c_str(), &have) == 0 &&
        have.st_dev == want.st_dev && have.st_ino == want.st_ino)
      return l;
  }
  return 0;
}

char first_free(const Machine& m, char from, char to) {
  for (char l = from; l <= to; ++l)
    if (!m.drive_spec(l)) return l;
  return 0;
}

}  // namespace

int classify_start_medium(const std::string& host_path, DriveSpec& out, std::string& why) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return -1;
  }
  out = DriveSpec{};
  out.target = host_path;
  if (S_ISDIR(st.st_mode)) {
    out.kind = "dir";
    return 0;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a disk image (neither a regular file nor a folder)";
    return -1;
  }
  if (st.st_size == 0) {
    why = "the file is empty: not a disk image";
    return -1;
  }
  int row = floppy_format_of_size(static_cast<uint64_t>(st.st_size));
  if (row >= 0) {
    out.kind = "floppy";
    out.floppy_type = floppy_type_for(floppy_format(row).kb);
  } else {
    out.kind = "image";
  }
  return 0;
}

int mount_start_medium(Machine& m, const std::string& host_path, char& letter, std::string& why) {
  DriveSpec medium;
  if (classify_start_medium(host_path, medium, why) != 0) return -1;
  // Named twice, or already a drive of the machine: that drive (an image is mounted once).
  if (char same = letter_of_medium(m, host_path)) {
    letter = same;
    return 0;
  }
  char l = 0;
  if (medium.kind == "floppy") {
    l = first_free(m, 'A', 'B');
    if (!l) {
      // Both floppy units are in use: the disk is still a FAT volume.
      medium.kind = "image";
      medium.floppy_type.clear();
    }
  }
  if (!l) l = first_free(m, 'C', 'Z');
  if (!l) {
    why = "no free drive letter is left";
    return -1;
  }
  medium.letter = l;
  std::string w;
  if (m.mount(medium, w) != 0) {
    // The drive layer's reasons may begin with the path already.
    if (w.rfind(host_path + ": ", 0) == 0) w.erase(0, host_path.size() + 2);
    const char* as = medium.kind == "image"    ? "a FAT12/FAT16 volume image"
                     : medium.kind == "floppy" ? "a floppy disk"
                                             : "a folder drive";
    why = std::string("not usable as ") + as + " (" + w + ")";
    return -1;
  }
  letter = l;
  return 0;
}

}  // namespace kv::dos
