// Makes the drive a machine-file line describes.
#pragma once
#include <memory>
#include <string>

#include "platform/dos/drive.h"
#include "platform/dos/machine.h"

namespace kv::dos {

std::unique_ptr<Drive> make_drive(const DriveSpec& desc, std::string& why);

}  // namespace kv::dos
