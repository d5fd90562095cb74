// Abstract byte sources and sinks, so the coding engines run over files or memory alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kv::packer {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into buf: the count read, 0 at the end of the data, -1 on a failure.
  virtual long read(uint8_t* buf, std::size_t n) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // All n bytes, or false on a failure.
  virtual bool write(const uint8_t* buf, std::size_t n) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit MemorySource(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}
  long read(uint8_t* buf, std::size_t n) override {
    if (n > size_ - pos_) n = size_ - pos_;
    if (n) std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    return long(n);
  }
  std::size_t position() const { return pos_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class MemorySink : public ByteSink {
 public:
  explicit MemorySink(std::vector<uint8_t>& out) : out_(out) {}
  bool write(const uint8_t* buf, std::size_t n) override {
    out_.insert(out_.end(), buf, buf + n);
    return true;
  }

 private:
  std::vector<uint8_t>& out_;
};

// Progress of a long coding run: called with the running byte count at most once per
// 1000 bytes and once at the end; returning false cancels the run (3670).
struct Progress {
  bool (*fn)(void* ctx, uint64_t count) = nullptr;
  void* ctx = nullptr;
  bool report(uint64_t count) const { return fn ? fn(ctx, count) : true; }
};

}  // namespace kv::packer
