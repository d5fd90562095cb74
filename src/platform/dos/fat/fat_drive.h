// A drive letter on a FAT12/FAT16 image: every file service behaves as DOS does on such a
// volume (deleted entries keep their first cluster and size, next-fit allocation, every FAT
// copy written, long-name entries of other tools left alone), plus absolute sector access.
// A floppy drive letter is the same drive with a BIOS unit (floppy.h) and a medium that can
// be changed or taken out.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/fat/fat_volume.h"
#include "platform/dos/fat/image_file.h"

namespace kv::dos {

class FloppyDevice;

class FatDrive : public Drive {
 public:
  // kind Image: a partitionless volume; kind Floppy: a floppy unit of the given drive kind
  // (1 5.25" DD, 2 5.25" HD, 3 3.5" DD, 4 3.5" HD).
  explicit FatDrive(DriveKind kind, int floppy_kind = 4);
  ~FatDrive() override;

  // Opens the image. For a volume image the boot sector must describe a usable volume
  // (else -1 with the reason); a floppy accepts any image of one of its formats and reports
  // file-service errors later when the disk holds no readable volume.
  int open_image(const std::string& path, bool read_only, std::string& why);
  // Syncs, unlocks and forgets the image (a floppy drive is then empty).
  void close_image();
  bool has_medium() const { return image_.is_open(); }
  const std::string& image_path() const { return image_.path(); }
  ImageFile& image() { return image_; }
  // Why the medium holds no usable volume (empty when it does, or before the first look).
  const std::string& volume_error() const { return volume_why_; }

  // Writes (or with an empty text removes) the volume label in the root directory and in
  // the extended boot record.
  int set_label(const std::string& ansi);

  DriveKind kind() const override { return kind_; }
  int list(const std::string& dir, std::vector<DirItem>& out) override;
  int stat(const std::string& path, DirItem& out) override;
  int open(const std::string& path, OpenMode mode, int& fh) override;
  // kReadFromMedium: the cached directory and FAT sectors are dropped first, so a check
  // meets the faults of the medium on the way to the data too.
  int open_read(const std::string& path, unsigned how, int& fh) override;
  int create(const std::string& path, uint8_t attr, bool exclusive, int& fh) override;
  int read(int fh, void* buf, size_t n, size_t& got) override;
  int write(int fh, const void* buf, size_t n, size_t& put) override;
  int seek(int fh, int64_t off, Whence whence, uint64_t& pos) override;
  int close(int fh) override;
  int get_time(int fh, uint16_t& time, uint16_t& date) override;
  int set_time(int fh, uint16_t time, uint16_t date) override;
  int get_attr(const std::string& path, uint8_t& attr) override;
  int set_attr(const std::string& path, uint8_t attr) override;
  int remove(const std::string& path) override;
  int make_dir(const std::string& path) override;
  int remove_dir(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int replace(const std::string& from, const std::string& to) override;
  int disk_free(DiskFree& out) override;
  int label(std::string& out) override;

  bool has_sector_access() const override { return true; }
  uint32_t sector_count() const override { return image_.sector_count(); }
  int read_sectors(uint32_t lba, uint32_t count, void* buf) override;
  int write_sectors(uint32_t lba, uint32_t count, const void* buf) override;
  void flush() override;
  void media_changed() override;
  FloppyDevice* floppy() override { return floppy_.get(); }
  bool busy() const override { return !handles_.empty(); }
  uint64_t medium_generation() const override { return generation_; }
  void hold_medium(uint64_t generation) override { holds_.push_back(generation); }
  void release_medium(uint64_t generation) override;
  bool medium_held() const override { return !holds_.empty(); }
  // A hold names a medium that is no longer in the drive.
  bool medium_stale() const;

 private:
  struct Node;
  struct Handle;
  struct Found {
    RawDirEntry e{};
    EntryPos pos;
    bool root = false;
    DirRef parent;
    uint64_t parent_key = 1;  // identity key of the parent directory (1 = root)
    bool revisits = false;    // a directory that is one of its own ancestors (damaged volume)
  };

  int ready();
  int writable();
  int resolve(const std::string& path, Found& f);
  int resolve_parent(const std::string& path, DirRef& dir, uint64_t& dir_key,
                     uint8_t name[11]);
  int lookup(const DirRef& dir, const uint8_t name[11], RawDirEntry& e, EntryPos& pos);
  int free_slot(const DirRef& dir, EntryPos& pos);
  // Marks deleted the long-name slots of the entry at `pos` (short name `name`) in `dir`.
  int drop_long_name(const DirRef& dir, const EntryPos& pos, const uint8_t name[11]);
  int entry_at(const EntryPos& pos, RawDirEntry*& e);
  int write_entry(const EntryPos& pos, const RawDirEntry& e);
  int new_entry(const DirRef& dir, const uint8_t name[11], uint8_t attr, uint32_t cluster,
                EntryPos& pos);
  int zero_cluster(uint32_t c);
  bool in_subtree(uint32_t dir_cluster, const DirRef& target);
  void item_of(const RawDirEntry& e, const EntryPos& pos, DirItem& out) const;
  FileId id_of(uint64_t key) const { return FileId{image_.identity(), key}; }
  bool is_open_entry(uint64_t key) const;
  Handle* handle(int fh);
  int open_found(const Found& f, OpenMode mode, int& fh);
  int ensure_clusters(Node& n, uint64_t bytes);
  int shrink(Node& n, uint64_t bytes);
  int write_at(Node& n, uint64_t pos, const uint8_t* data, size_t len, size_t& done);
  int update_entry(Node& n);
  int done(int err);
  static uint64_t new_generation();

  DriveKind kind_;
  ImageFile image_;
  FatVolume vol_;
  bool need_mount_ = true;
  std::string volume_why_;
  std::unique_ptr<FloppyDevice> floppy_;
  std::map<int, std::unique_ptr<Handle>> handles_;
  std::map<uint64_t, std::weak_ptr<Node>> nodes_;
  int next_handle_ = 1;
  uint64_t generation_ = 0;     // of the medium in the drive (a new one at every change)
  std::vector<uint64_t> holds_;  // generation of each hold taken

  friend class FloppyDevice;
};

// Packed DOS time and date of now (local time).
void dos_now(uint16_t& time, uint16_t& date);

}  // namespace kv::dos
