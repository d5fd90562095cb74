// Injected media faults of an image, read from its companion file "<image>.faults".
//
// One rule a line; blank lines and lines starting with '#' are ignored:
//
//   sector 17 read                         logical sector 17 fails every read
//   sectors 33-35 read,verify status=10 heal=2
//                                          fails twice with BIOS status 10h, then works
//   sectors 0-8 write status=04            writes of the first track fail (sector not found)
//   sectors 100-140 all                    every operation: read, write, verify, format
//   wp                                     the medium is write-protected
//
// Sector numbers are logical (0 = boot sector), decimal. Operations: read, write, verify,
// format, or all. status=HH is the BIOS status in hex (default 10h, the CRC error of a
// damaged sector). heal=N makes a transient fault: the rule fails N attempts, then never
// again while the medium stays mounted. A fault is physical: it belongs to the sectors of
// the image file, so it survives a format.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv::dos {

enum class FaultOp : uint8_t { Read = 1, Write = 2, Verify = 4, Format = 8 };

struct FaultRule {
  uint32_t first = 0;
  uint32_t last = 0;
  uint8_t ops = 0;        // FaultOp bits
  uint8_t status = 0x10;  // BIOS status reported
  int heal = -1;          // attempts left before it heals; -1 = permanent
  int line = 0;
};

class FaultSet {
 public:
  // Reads `image_path + ".faults"`; a missing file means no faults. 0, or -1 with a
  // readable reason (file and line) in `why`.
  int load(const std::string& image_path, std::string& why);
  // Parses the text of a faults file.
  int parse(const std::string& text, std::string& why);

  bool write_protected() const { return wp_; }
  bool empty() const { return rules_.empty(); }

  // One attempt of `op` on sectors [lba, lba + count): 0 when no rule hits, else the BIOS
  // status of the first rule that hits. Every rule that hits counts the attempt once.
  // `first_bad` (if given) receives the lowest failing sector.
  uint8_t hit(FaultOp op, uint32_t lba, uint32_t count, uint32_t* first_bad = nullptr);

  const std::vector<FaultRule>& rules() const { return rules_; }

 private:
  std::vector<FaultRule> rules_;
  bool wp_ = false;
};

// DOS error code (critical-error class) for a BIOS status met by a read or a write.
int dos_error_of_status(uint8_t status, bool writing);

}  // namespace kv::dos
