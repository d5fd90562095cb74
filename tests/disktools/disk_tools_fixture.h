// A started machine with volume images of the test's own beside C:, helpers that read an
// image as an independent reader would (boot fields, FAT entries, sectors) and the drive
// chooser's button for a letter.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/headless/headless_backend.h"
#include "services/fs.h"
#include "shell/main_handler.h"
#include "support/started_machine.h"

namespace dttest {

// The figures of an image file, read from its bytes.
struct Image {
  std::string bytes;
  explicit Image(const std::string& path) : bytes(kvtest::read_file(path)) {}
  unsigned u16(size_t at) const { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; }
  unsigned bps() const { return u16(11); }
  unsigned spc() const { return uint8_t(bytes[13]); }
  unsigned reserved() const { return u16(14); }
  unsigned fats() const { return uint8_t(bytes[16]); }
  unsigned root_entries() const { return u16(17); }
  unsigned total() const { return u16(19) ? u16(19) : u16(32) | u16(34) << 16; }
  unsigned fat_sectors() const { return u16(22); }
  unsigned root_sector() const { return reserved() + fats() * fat_sectors(); }
  unsigned first_data() const { return root_sector() + root_entries() * 32 / bps(); }
  unsigned clusters() const { return (total() - first_data()) / spc(); }
  bool fat16() const { return clusters() > 4085; }
  unsigned fat(unsigned c) const {
    const size_t base = size_t(reserved()) * bps();
    if (fat16()) return u16(base + c * 2);
    const unsigned v = u16(base + c * 3 / 2);
    return c & 1 ? v >> 4 : v & 0xFFF;
  }
  std::string cluster(unsigned c) const {
    return bytes.substr(size_t(first_data() + (c - 2) * spc()) * bps(), size_t(spc()) * bps());
  }
  std::string root_entry(unsigned i) const { return bytes.substr(size_t(root_sector()) * bps() + i * 32, 32); }
};

class DiskToolsMachine : public kvtest::StartedMachine<kv::headless::HeadlessBackend> {
 protected:
  // The SETLFW button of a drive: the existing drives fill the buttons in letter order.
  static int button_for(char letter) {
    int b = 555;
    for (int d = 0; d < letter - 'A'; ++d)
      if (kv::g_drives.drive_flags[d] & 1) ++b;
    return b;
  }
  static std::string choose(char letter) {
    return "dialog SETLFW\n  press " + std::to_string(button_for(letter)) + "\n";
  }
  // The text a control of the last showing of a dialog had.
  std::string shown_text(const std::string& dialog, int id) {
    std::string t = transcript();
    size_t at = t.rfind("DIALOG " + dialog + " ");
    if (at == std::string::npos) return "<no dialog>";
    std::string key = "\n  " + std::to_string(id) + ": ";
    size_t k = t.find(key, at);
    if (k == std::string::npos) return "<no control>";
    k += key.size();
    return t.substr(k, t.find('\n', k) - k);
  }
  static void expect_fsck_clean(const std::string& image) {
    ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
    std::string out;
    EXPECT_EQ(kvtest::run("fsck.fat -n '" + image + "' 2>&1", &out), 0) << out;
  }
};

}  // namespace dttest
