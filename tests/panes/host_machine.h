// A temporary machine whose drive C: is a fresh host directory.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/dos/machine.h"
#include "platform/ui.h"
#include "services/fs.h"
#include "support/oracle.h"

namespace kvtest {

class HostMachine {
 public:
  HostMachine() {
    kv::dos::DriveSpec c;
    c.letter = 'C';
    c.kind = "dir";
    c.target = dir.path();
    std::string why;
    EXPECT_EQ(machine.mount(c, why), 0) << why;
    prev_ = kv::dos::Machine::current();
    kv::dos::Machine::set_current(&machine);
  }
  ~HostMachine() { kv::dos::Machine::set_current(prev_); }
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  std::string host(const std::string& rel) const { return dir / rel; }
  void file(const std::string& rel, const std::string& bytes) const { write_file(host(rel), bytes); }
  void mkdir(const std::string& rel) const { std::filesystem::create_directories(host(rel)); }
  // Sets a host file's modification time (local time).
  void stamp(const std::string& rel, int year, int month, int day, int hour, int minute, int second) const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    struct utimbuf ub{t, t};
    EXPECT_EQ(utime(host(rel).c_str(), &ub), 0) << rel;
  }

  TempDir dir;
  kv::dos::Machine machine;

 private:
  kv::dos::Machine* prev_ = nullptr;
};

// A host machine whose C:\KV2 is the installation directory, seen on a screen of type
// `Screen` that is installed for the test and replaced by the previous one after it.
template <class Screen>
class InstallDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prev_ = kv::ui::backend();
    kv::ui::set_backend(&screen);
    m.mkdir("KV2");
    kv::set_install_dir("C:\\KV2");
  }
  void TearDown() override { kv::ui::set_backend(prev_); }

  HostMachine m;
  Screen screen;

 private:
  kv::ui::Backend* prev_ = nullptr;
};

}  // namespace kvtest
