// Packing and unpacking one archive entry at a time, without any window: a command calls
// these for each walk record and writes its own report lines.
#pragma once
#include <cstdint>
#include <string>

#include "packer/archive_reader.h"
#include "packer/archive_writer.h"
#include "packer/payload.h"

namespace kv::packer {

class PackSession {
 public:
  int begin(PartTarget& target, const uint8_t* data_file, const WriterOptions& options);
  // A file record (attribute kind 0x00) and its content; *line as pack_content gives it.
  int add_file(const ArchiveRecord& record, ContentSource& content, ScratchStore& scratch,
               const PayloadProgress& progress, std::string* line);
  // The record of a directory being entered (size 0).
  int begin_directory(const ArchiveRecord& record);
  // The closing record of a directory: its name, attribute 0x50, no time, date or size.
  int end_directory(const char* name, const char* ext);
  // The 24 zero bytes, then the last flush and close.
  int finish();
  // After any failure: closes the open part without flushing.
  int abort();
  bool any_part_created() const { return writer_.any_part_created(); }
  ArchiveWriter& writer() { return writer_; }

 private:
  ArchiveWriter writer_;
  const uint8_t* data_file_ = nullptr;
  int depth_ = 0;
};

// Record kinds as the reader hands them out.
enum class EntryKind { File, BeginDirectory, EndDirectory, End };

class UnpackSession {
 public:
  // max_walk_path: longest walk path (the part below the target directory) that the
  // target can hold, so that target path + walk path + "\" + name stays within 120.
  int open(PartSource& source, const uint8_t* data_file, std::size_t max_walk_path = 120);
  // The next record. Every record is checked before the caller acts on it: its name and
  // extension (terminated inside their fields, not empty, a plain 8.3 name), its kind,
  // an end of directory only inside a directory and matching it, no nesting beyond the
  // path limit. A record that fails gives 2057 and nothing is done with it.
  // walk_path() is the path of the directory that holds the entry (before the record is
  // applied); after a begin-directory record, entered_path() includes the new directory.
  int next(ArchiveRecord* record, EntryKind* kind);
  // The payload of the file record just read.
  int extract(const ArchiveRecord& record, ContentTarget& target, ScratchStore& scratch,
              const PayloadProgress& progress, bool* created);
  int skip(const ArchiveRecord& record, const Progress& progress);
  int close() { return reader_.close(); }

  const std::string& walk_path() const { return holder_path_; }
  const std::string& entered_path() const { return path_; }
  int depth() const { return depth_; }
  ArchiveReader& reader() { return reader_; }

 private:
  ArchiveReader reader_;
  const uint8_t* data_file_ = nullptr;
  std::size_t max_walk_path_ = 120;
  std::string path_;         // "\A\B" of the directories entered
  std::string holder_path_;  // the same before the last record
  int depth_ = 0;
};

}  // namespace kv::packer
