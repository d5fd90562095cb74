// DOS error codes as INT 21h reports them (and the critical-error codes of INT 24h / 25h).
#pragma once

namespace kv::dos {

enum : int {
  kOk = 0,
  kErrInvalidFunction = 1,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpen = 4,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrNoMemory = 8,
  kErrInvalidAccess = 12,
  kErrInvalidDrive = 15,
  kErrCurrentDir = 16,
  kErrNotSameDevice = 17,
  kErrNoMoreFiles = 18,
  kErrWriteProtect = 19,
  kErrUnknownUnit = 20,
  kErrNotReady = 21,
  kErrCrc = 23,
  kErrSeek = 25,
  kErrUnknownMedia = 26,
  kErrSectorNotFound = 27,
  kErrWriteFault = 29,
  kErrReadFault = 30,
  kErrGeneralFailure = 31,
  kErrSharing = 32,
  kErrLock = 33,
  kErrDiskChange = 34,
  kErrDiskFull = 39,
  kErrFileExists = 80,
  kErrCannotMake = 82,
  // Not DOS: a host file of 4 GiB or more, which no 32-bit DOS field can describe.
  kErrTooLarge = 0x100,
  // Not DOS: a name with a character that the drive's code page (OEM on a FAT volume) has
  // no form for; stored under another name it would not be the file that was asked for.
  kErrNameNotInCodePage = 0x101,
};

}  // namespace kv::dos
