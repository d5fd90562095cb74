// The host file behind a volume or floppy image: 512-byte sectors by logical number, the
// injected faults of its ".faults" file, write protection, and the lock that keeps other
// writers away while it is mounted.
#pragma once
#include <cstdint>
#include <string>

#include "platform/dos/faults.h"

namespace kv::dos {

class ImageFile {
 public:
  static constexpr uint32_t kSector = 512;

  ImageFile() = default;
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Opens and locks the image (exclusive lock when writable, shared when read-only). 0, or
  // -1 with a readable reason.
  int open(const std::string& path, bool read_only, std::string& why);
  // Syncs and unlocks.
  void close();
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Write protection: read-only mount, a host file without write permission, or "wp".
  bool write_protected() const { return read_only_ || faults_.write_protected(); }
  uint32_t sector_count() const { return sectors_; }
  uint64_t byte_size() const { return bytes_; }
  // Stable identity of the host file (device and inode folded), never 0.
  uint64_t identity() const { return identity_; }

  // One transfer of `count` sectors as the given operation. 0, or the BIOS status of the
  // failure (faults, 04h past the end, 03h write-protected, 20h a host I/O error).
  // `done` receives how many leading sectors were transferred before the failing one.
  uint8_t read(uint32_t lba, uint32_t count, void* buf, uint32_t* done = nullptr,
               FaultOp op = FaultOp::Read);
  uint8_t write(uint32_t lba, uint32_t count, const void* buf, uint32_t* done = nullptr,
                FaultOp op = FaultOp::Write);
  // Only the fault and range checks of an operation (verify moves no data).
  uint8_t check(FaultOp op, uint32_t lba, uint32_t count, uint32_t* done = nullptr);

  // Grows or shrinks the host file to `sectors` (a format with another geometry).
  int resize(uint32_t sectors);
  FaultSet& faults() { return faults_; }

 private:
  int fd_ = -1;
  std::string path_;
  bool read_only_ = false;
  uint32_t sectors_ = 0;
  uint64_t bytes_ = 0;
  uint64_t identity_ = 0;
  FaultSet faults_;
};

}  // namespace kv::dos
