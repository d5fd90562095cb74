// The drives of FAT volume images and floppy images. Declared here so that the drive
// factory can make them; the FAT layer defines them.
#pragma once
#include <memory>
#include <string>

#include "platform/dos/drive.h"
#include "platform/dos/machine.h"

namespace kv::dos {

// A partitionless FAT12/FAT16 volume image ("image:" lines). nullptr with a reason.
std::unique_ptr<Drive> make_image_drive(const DriveSpec& spec, std::string& why);
// A floppy unit holding an image, or no disk when spec.target is empty ("floppy:" lines).
std::unique_ptr<Drive> make_floppy_drive(const DriveSpec& spec, std::string& why);

}  // namespace kv::dos
