// Parts of a series held in memory: for tests, fuzzing and any caller without files.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "packer/archive_reader.h"
#include "packer/archive_writer.h"

namespace kv::packer {

// Keeps the parts of a series as byte vectors behind the PartTarget and PartSource interfaces. The
// target grows its list by one vector per opened part and appends writes to the last one. The
// source reads one opened part at a time and counts the questions put to it, which it answers from
// its public fields.
class MemoryPartTarget : public PartTarget {
 public:
  std::vector<std::vector<uint8_t>> parts;
  int fail_open_at = -1;  // part number whose creation fails (2022)
  int open_part(uint32_t n) override {
    if (int(n) == fail_open_at) return 2022;
    if (parts.size() != n) return 2022;  // parts are made in order
    parts.emplace_back();
    return 0;
  }
  int write_part(const uint8_t* data, std::size_t n) override {
    if (parts.empty()) return 2023;
    parts.back().insert(parts.back().end(), data, data + n);
    return 0;
  }
  // No state changes here: a write after the close still goes to the last part.
  int close_part() override { return 0; }
};

class MemoryPartSource : public PartSource {
 public:
  std::vector<std::vector<uint8_t>> parts;
  std::string password;       // what ask_password answers
  int password_answer = 0;    // 0, or 3670 for a cancelled dialog
  int series_answer = 0;
  int series_asked = 0, password_asked = 0;
  std::vector<uint32_t> opened;

  int open_part(uint32_t n) override {
    // Logged before the range check, so failed opens are listed too.
    opened.push_back(n);
    if (n >= parts.size()) return 2017;
    // Points into parts, which must not be resized while a part is open.
    current_ = &parts[n];
    pos_ = 0;
    return 0;
  }
  long read_part(uint8_t* buf, std::size_t n) override {
    if (!current_) return -1;
    std::size_t left = current_->size() - pos_;
    if (n > left) n = left;
    if (n) std::memcpy(buf, current_->data() + pos_, n);
    pos_ += n;
    return long(n);
  }
  int close_part() override {
    current_ = nullptr;
    return 0;
  }
  // Needs room for 41 bytes at out; a nonzero password_answer leaves out untouched.
  int ask_password(char* out) override {
    ++password_asked;
    if (password_answer) return password_answer;
    std::strncpy(out, password.c_str(), 40);
    out[40] = 0;
    return 0;
  }
  int series_question() override {
    ++series_asked;
    return series_answer;
  }

 private:
  const std::vector<uint8_t>* current_ = nullptr;
  std::size_t pos_ = 0;
};

}  // namespace kv::packer
