// A DOS drive on a host directory: POSIX files with DOS semantics (8.3 names and aliases,
// DOS attributes, packed local dates, rename that never replaces, symbolic links shown as
// plain files and never entered, no sector access).
#pragma once
#include <memory>
#include <string>

#include "platform/dos/drive.h"

namespace kv::dos {

struct HostDriveOptions {
  bool read_only = false;      // every change refused as write-protected
  unsigned file_mode = 0666;   // mode of new files (before the umask)
  unsigned dir_mode = 0777;    // mode of new directories (before the umask)
};

// nullptr with a reason when `root` is not a directory.
std::unique_ptr<Drive> make_host_drive(const std::string& root, const HostDriveOptions& opt,
                                       std::string& why);

// Name of the extended attribute that keeps the archive, system and hidden bits.
constexpr const char* kDosAttribXattr = "user.DOSATTRIB";

}  // namespace kv::dos
