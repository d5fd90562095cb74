// One file's content inside the archive stream: writing it (raw for normal coding, LZHUF
// code or the file as it is for strong coding) and reading it back out.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "packer/archive_reader.h"
#include "packer/archive_writer.h"
#include "packer/byte_io.h"

namespace kv::packer {

// The file being packed. It may be opened twice: strong coding stores the file as it is
// when its code is not shorter.
class ContentSource {
 public:
  virtual ~ContentSource() = default;
  virtual int open(ByteSource** src) = 0;  // 0 or 2017
  virtual void close() = 0;
};

// The temporary store of strong coding (a "KV_" temporary file, or memory).
class ScratchStore {
 public:
  virtual ~ScratchStore() = default;
  virtual int create(ByteSink** sink) = 0;     // 0 or 2022
  virtual int close_write() = 0;               // 0 or 2020
  virtual int open_read(ByteSource** src) = 0;  // 0 or 2017
  virtual void remove() = 0;                   // closes and deletes; safe to call twice
};

// Where an unpacked file goes.
class ContentTarget {
 public:
  virtual ~ContentTarget() = default;
  virtual int create(ByteSink** sink) = 0;  // 0 or 2022
  // Time, date and close (2024, 2020), then the attributes (2013); called once, on success.
  virtual int complete(const ArchiveRecord& record) = 0;
};

// Progress counts of the engine (bytes read or written) and the chance to cancel.
struct PayloadProgress {
  Progress engine;  // LZHUF progress, every 1000 bytes
  Progress chunks;  // after every chunk copied
};

// Puts the payload of a file record of `size` bytes. On success *line gets, for strong
// coding, "%s Compactage impossible" or "%s réduit d'environ %d %%" (ANSI; %s is
// display_name), and stays empty for normal coding.
int pack_content(ArchiveWriter& w, const uint8_t* data_file, ContentSource& content, uint32_t size,
                 const std::string& display_name, ScratchStore& scratch,
                 const PayloadProgress& progress, std::string* line);

// Reads the payload of a file record into the target. *created tells whether the
// target was created (so the caller can delete an incomplete file).
int unpack_content(ArchiveReader& r, const uint8_t* data_file, const ArchiveRecord& record,
                   ContentTarget& target, ScratchStore& scratch, const PayloadProgress& progress,
                   bool* created);

// Skips the payload of a file record (listing).
int skip_content(ArchiveReader& r, const ArchiveRecord& record, const Progress& progress);

// Memory versions of the stores, for tests and callers without files.
class MemoryContent : public ContentSource {
 public:
  explicit MemoryContent(const std::vector<uint8_t>& data) : data_(data) {}
  int open(ByteSource** src) override {
    ++opens;
    src_.reset(new MemorySource(data_));
    *src = src_.get();
    return 0;
  }
  void close() override { src_.reset(); }
  int opens = 0;

 private:
  const std::vector<uint8_t>& data_;
  std::unique_ptr<MemorySource> src_;
};

class MemoryScratch : public ScratchStore {
 public:
  int create(ByteSink** sink) override {
    data.clear();
    exists = true;
    sink_.reset(new MemorySink(data));
    *sink = sink_.get();
    return 0;
  }
  int close_write() override { return 0; }
  int open_read(ByteSource** src) override {
    src_.reset(new MemorySource(data));
    *src = src_.get();
    return 0;
  }
  void remove() override {
    data.clear();
    exists = false;
  }
  std::vector<uint8_t> data;
  bool exists = false;

 private:
  std::unique_ptr<MemorySink> sink_;
  std::unique_ptr<MemorySource> src_;
};

class MemoryTarget : public ContentTarget {
 public:
  int create(ByteSink** sink) override {
    created = true;
    sink_.reset(new MemorySink(data));
    *sink = sink_.get();
    return 0;
  }
  int complete(const ArchiveRecord& record) override {
    completed = true;
    this->record = record;
    return 0;
  }
  std::vector<uint8_t> data;
  bool created = false, completed = false;
  ArchiveRecord record{};

 private:
  std::unique_ptr<MemorySink> sink_;
};

}  // namespace kv::packer
