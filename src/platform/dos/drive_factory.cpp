#include "platform/dos/drive_factory.h"

#include "platform/dos/fat_drives.h"
#include "platform/dos/host_drive.h"

namespace kv::dos {

std::unique_ptr<Drive> make_drive(const DriveSpec& spec, std::string& why) {
  if (spec.kind == "dir") {
    HostDriveOptions opt;
    opt.read_only = spec.read_only;
    return make_host_drive(spec.target, opt, why);
  }
  if (spec.kind == "image" || spec.kind == "floppy") {
    return make_fat_drive(spec, why);
  }
  why = "unknown drive kind: " + spec.kind;
  return nullptr;
}

}  // namespace kv::dos
