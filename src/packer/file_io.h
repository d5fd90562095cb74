// The packer's files through the file-system service layer: the engine's file functions,
// the parts of a series in a directory, file contents, temporary files and targets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "packer/archive_reader.h"
#include "packer/archive_writer.h"
#include "packer/byte_io.h"
#include "packer/payload.h"
#include "platform/dos/drive.h"

namespace kv::packer {

// How a long file step shows its progress: the text of the entry's line (the report
// window replaces the line with it) and the cancel poll.
struct ProgressHooks {
  void (*line)(void* ctx, const char* text) = nullptr;
  bool (*cancelled)(void* ctx) = nullptr;
  void* ctx = nullptr;
};

class FsSource : public ByteSource {
 public:
  explicit FsSource(int handle) : handle_(handle) {}
  long read(uint8_t* buf, std::size_t n) override;

 private:
  int handle_;
};

class FsSink : public ByteSink {
 public:
  explicit FsSink(int handle) : handle_(handle) {}
  bool write(const uint8_t* buf, std::size_t n) override;

 private:
  int handle_;
};

// The identifier and date of a series begun now: the millisecond tick count and the
// DOS date (full year).
ArchiveStamp archive_stamp_now();

// Compresses a file; "%s >> %lu" progress lines. 0, 2017, 2023, 2020, 2018, 3670, 2044,
// 2071, 2091. The destination is deleted after a failure.
int compress_file(const uint8_t* data_file, const char* source, const char* destination,
                  const char* display_name, const ProgressHooks& hooks, uint32_t* length);

// Expands a file to exactly `size` bytes, then sets time, date (2024) and attributes
// (2013) from the record; "%s << %lu" progress lines. *created tells whether the
// destination was made.
int expand_file(const uint8_t* data_file, const char* source, const char* destination, uint32_t size,
                const ArchiveRecord& record, const char* display_name, const ProgressHooks& hooks,
                bool* created);

// Parts written into a directory ("dir\PREFNNNN.KVC"). Remembers the identity of every
// part it made, so the packing can refuse a source file that is one of them.
class DirPartTarget : public PartTarget {
 public:
  DirPartTarget(std::string dir, std::string prefix) : dir_(std::move(dir)), prefix_(std::move(prefix)) {}
  int open_part(uint32_t n) override;
  int write_part(const uint8_t* data, std::size_t n) override;
  int close_part() override;
  // Whether the file at path is a part of this run, or will be replaced by one (a file
  // of the series' name pattern in the parts' directory).
  bool is_part(const char* path) const;
  std::string part_path(uint32_t n) const;
  // Shown when a part is opened (the report window's name box).
  void (*on_open)(void* ctx, const char* name) = nullptr;
  void* ctx = nullptr;

 private:
  std::string dir_, prefix_;
  int handle_ = -1;
  std::vector<kv::dos::FileId> made_;
};

// Parts read from a directory; the questions go to the hooks.
class DirPartSource : public PartSource {
 public:
  DirPartSource(std::string dir, std::string prefix) : dir_(std::move(dir)), prefix_(std::move(prefix)) {}
  ~DirPartSource() override { close_part(); }
  int open_part(uint32_t n) override;
  long read_part(uint8_t* buf, std::size_t n) override;
  int close_part() override;
  int ask_password(char* out) override { return ask ? ask(ctx, out) : 3670; }
  int series_question() override { return series ? series(ctx) : 0; }
  int (*ask)(void* ctx, char* out) = nullptr;
  int (*series)(void* ctx) = nullptr;
  void* ctx = nullptr;

 private:
  std::string dir_, prefix_;
  int handle_ = -1;
};

// A file's content for packing (opened anew for each pass).
class FsContent : public ContentSource {
 public:
  explicit FsContent(std::string path) : path_(std::move(path)) {}
  ~FsContent() override { close(); }
  int open(ByteSource** src) override;
  void close() override;

 private:
  std::string path_;
  int handle_ = -1;
  std::unique_ptr<FsSource> src_;
};

// A "KV_" temporary file.
class FsScratch : public ScratchStore {
 public:
  ~FsScratch() override { remove(); }
  int create(ByteSink** sink) override;
  int close_write() override;
  int open_read(ByteSource** src) override;
  void remove() override;

 private:
  std::string path_;
  int handle_ = -1;
  std::unique_ptr<FsSink> sink_;
  std::unique_ptr<FsSource> src_;
};

// An unpacked file: created at `path`, completed with the record's time, date and
// attributes. When a file of that name exists, the new content goes to a temporary file
// beside it that takes the old one's place only once it is complete, so a failure leaves
// the old file as it was. The file is made with the attributes of `record` (read-only
// comes last), so that most files need no attribute change once written; the others get
// theirs on the open file where the drive can.
class FsTarget : public ContentTarget {
 public:
  // Whether a file of that name exists, when the caller has just looked.
  enum class Existing { Unknown, No, Yes };
  FsTarget(std::string path, const ArchiveRecord& record, Existing existing = Existing::Unknown);
  ~FsTarget() override;
  int create(ByteSink** sink) override;
  int complete(const ArchiveRecord& record) override;
  // After a failure: closes and deletes the incomplete file; 0, or 2015 when it stays.
  int discard();

 private:
  std::string path_;
  uint8_t made_attr_;  // the DOS attributes the file is made with
  Existing existing_;
  std::string temp_;   // the file being written when it replaces another
  int handle_ = -1;
  std::unique_ptr<FsSink> sink_;
};

}  // namespace kv::packer
