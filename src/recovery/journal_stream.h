// The record stream of the journal, read through a 5120-byte read-ahead buffer and written
// through a 5120-byte buffer; each refill or flush opens the file, seeks, transfers and
// closes it again. The reader checks every record: a type other than 'D', 'F' or '0', a
// length that does not fit its type, a path that is no "\..." text, a first cluster
// outside the volume, or a file that ends before its end record is 3613.
#pragma once
#include <cstdint>
#include <string>

namespace kv::recovery {

constexpr int kStreamBuffer = 5120;

struct Record {
  uint8_t type = 0;
  uint8_t length = 0;
  uint8_t data[256] = {};
  const char* path() const { return reinterpret_cast<const char*>(data); }
};

struct StreamReader {
  std::string path;
  uint32_t file_offset = 0;  // where the next refill starts
  int count = 0;             // bytes in the buffer
  int pos = 0;
  bool at_end = false;       // the last refill reached the end of the file
  uint16_t max_cluster = 0xFFFF;  // the highest cluster number of the volume
  uint8_t buffer[kStreamBuffer];
};

struct StreamWriter {
  std::string path;
  uint32_t file_offset = 0;
  int count = 0;
  uint8_t buffer[kStreamBuffer];
};

void reader_start(StreamReader& r, const std::string& path, uint32_t offset, uint16_t max_cluster);
// 0 and the next record, or 3605 / 3613.
int read_record(StreamReader& r, Record& out);

void writer_start(StreamWriter& w, const std::string& path, uint32_t offset);
int write_record(StreamWriter& w, uint8_t type, const void* data, uint8_t length);
int writer_flush(StreamWriter& w);

}  // namespace kv::recovery
