/*
 * Turns the text of a faults file into rules and applies them to disk operations. Loading clears
 * the old state, reads the companion file and hands its text to the parser, which stops at the
 * first bad line. Each later attempt goes through hit, which changes the heal counters in rules_,
 * so asking twice is not the same as asking once. The last function translates the resulting BIOS
 * status into a DOS error.
 */
#include "platform/dos/faults.h"

#include "platform/dos/regular_file.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos/dos_errors.h"

namespace kv::dos {

namespace {

// Takes the whole string or nothing: trailing text fails the end test, and out is set only on
// success. Ten characters are enough for 4294967295, the largest value accepted.
bool parse_uint(const std::string& s, int base, uint32_t& out) {
  if (s.empty() || s.size() > 10) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, base);
  if (*end || v > 0xFFFFFFFFul) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// Combines the names as bits, so "read,verify" gives 1 | 4 = 5 and a repeated name changes
// nothing. An empty item between two commas is refused.
bool parse_ops(const std::string& s, uint8_t& ops) {
  ops = 0;
  std::stringstream ss(s);
  std::string op;
  while (std::getline(ss, op, ',')) {
    if (op == "read") ops |= static_cast<uint8_t>(FaultOp::Read);
    else if (op == "write") ops |= static_cast<uint8_t>(FaultOp::Write);
    else if (op == "verify") ops |= static_cast<uint8_t>(FaultOp::Verify);
    else if (op == "format") ops |= static_cast<uint8_t>(FaultOp::Format);
    else if (op == "all") ops |= 0x0F;
    else return false;
  }
  return ops != 0;
}

}  // namespace

int FaultSet::load(const std::string& image_path, std::string& why) {
  rules_.clear();
  wp_ = false;
  std::string text;
  int r = read_regular(image_path + ".faults", text, why);
  if (r == 1) return 0;  // no fault file: a sound medium
  if (r != 0) return -1;
  if (parse(text, why) != 0) {
    why = image_path + ".faults: " + why;
    return -1;
  }
  return 0;
}

int FaultSet::parse(const std::string& text, std::string& why) {
  rules_.clear();
  wp_ = false;
  std::stringstream lines(text);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::stringstream words(line);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    // Extraction with >> yields no empty words, so w[0][0] exists. A '#' later in a rule line is
    // no comment and is refused as an unknown setting.
    if (w.empty() || w[0][0] == '#') continue;
    auto bad = [&](const std::string& what) {
      why = "line " + std::to_string(n) + ": " + what;
      rules_.clear();
      return -1;
    };
    if (w[0] == "wp") {
      if (w.size() != 1) return bad("'wp' takes nothing after it");
      wp_ = true;
      continue;
    }
    if (w[0] != "sector" && w[0] != "sectors") return bad("unknown rule '" + w[0] + "'");
    if (w.size() < 3) return bad("a sector rule needs sectors and operations");
    FaultRule r;
    r.line = n;
    // "33-35" splits into 33 and 35, both inclusive; "35-33" is refused. A single number becomes a
    // range of one sector.
    size_t dash = w[1].find('-');
    if (dash == std::string::npos) {
      if (!parse_uint(w[1], 10, r.first)) return bad("bad sector number '" + w[1] + "'");
      r.last = r.first;
    } else if (!parse_uint(w[1].substr(0, dash), 10, r.first) ||
               !parse_uint(w[1].substr(dash + 1), 10, r.last) || r.last < r.first) {
      return bad("bad sector range '" + w[1] + "'");
    }
    if (!parse_ops(w[2], r.ops)) return bad("bad operations '" + w[2] + "'");
    for (size_t i = 3; i < w.size(); ++i) {
      uint32_t v = 0;
      if (w[i].rfind("status=", 0) == 0) {
        // Zero is refused because hit returns 0 for success, so such a rule would fail without
        // being noticed.
        if (!parse_uint(w[i].substr(7), 16, v) || v == 0 || v > 0xFF)
          return bad("bad status '" + w[i] + "'");
        r.status = static_cast<uint8_t>(v);
      } else if (w[i].rfind("heal=", 0) == 0) {
        if (!parse_uint(w[i].substr(5), 10, v) || v > 1000000) return bad("bad heal count '" + w[i] + "'");
        r.heal = static_cast<int>(v);
      } else {
        return bad("unknown setting '" + w[i] + "'");
      }
    }
    rules_.push_back(r);
  }
  return 0;
}

// Reports the status of the lowest failing sector. For sectors 30 to 39 with rules on 33-35 and on
// 31, the result is 31 and its rule's status, yet both rules lose one heal count. When two rules
// start at the same sector, the earlier one in the file wins.
uint8_t FaultSet::hit(FaultOp op, uint32_t lba, uint32_t count, uint32_t* first_bad) {
  if (rules_.empty() || count == 0) return 0;
  uint8_t status = 0;
  uint32_t bad = 0xFFFFFFFFu;
  // Computed in 64 bits so that a range near the top of the sector numbers does not wrap.
  uint64_t end = static_cast<uint64_t>(lba) + count - 1;
  for (FaultRule& r : rules_) {
    if (!(r.ops & static_cast<uint8_t>(op)) || r.heal == 0) continue;
    if (r.last < lba || r.first > end) continue;
    // A permanent rule holds -1 and is left alone; a counted one stops at 0 and is skipped from
    // then on.
    if (r.heal > 0) --r.heal;
    uint32_t at = r.first > lba ? r.first : lba;
    if (at < bad) {
      bad = at;
      status = r.status;
    }
  }
  if (first_bad) *first_bad = bad;
  return status;
}

int dos_error_of_status(uint8_t status, bool writing) {
  switch (status) {
    case 0x00: return kOk;
    case 0x02: return kErrSectorNotFound;  // address mark not found
    case 0x03: return kErrWriteProtect;
    case 0x04: return kErrSectorNotFound;
    case 0x06: return kErrDiskChange;
    case 0x0C: return kErrUnknownMedia;
    // 10h is a CRC error only when reading; a write reports it as a write fault.
    case 0x10: return writing ? kErrWriteFault : kErrCrc;
    case 0x40: return kErrSeek;
    case 0x80: return kErrNotReady;
    default: return writing ? kErrWriteFault : kErrReadFault;
  }
}

}  // namespace kv::dos
