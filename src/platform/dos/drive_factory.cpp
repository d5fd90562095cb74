/*
 * Picks the maker for a drive description by its kind: "dir" gets a host drive, "image" and
 * "floppy" share the FAT maker, others yield nullptr and a reason.
 */
#include "platform/dos/drive_factory.h"

#include "platform/dos/fat_drives.h"
#include "platform/dos/host_drive.h"

namespace kv::dos {

std::unique_ptr<Drive> make_drive(const DriveSpec& desc, std::string& why) {
  if (desc.kind == "dir") {
    HostDriveOptions opt;
    opt.read_only = desc.read_only;
    return make_host_drive(desc.target, opt, why);
  }
  if (desc.kind == "image" || desc.kind == "floppy") {
    return make_fat_drive(desc, why);
  }
  why = "unknown drive kind: " + desc.kind;
  return nullptr;
}

}  // namespace kv::dos
