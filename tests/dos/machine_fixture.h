// A temporary machine: host folders made by the test, a machine.ini naming them, and the
// Machine loaded from it as the current one.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/dos/machine.h"
#include "support/oracle.h"

namespace kvtest {

class MachineFixture : public ::testing::Test {
 protected:
  // Drive lines for machine.ini; "c" is made as a folder beside it.
  virtual std::string drive_lines() { return "C=dir:c\n"; }

  void SetUp() override {
    mkdir((tmp / "c").c_str(), 0755);
    write_file(tmp / "machine.ini", "[drives]\n" + drive_lines());
    machine = std::make_unique<kv::dos::Machine>();
    std::string why;
    ASSERT_EQ(machine->load(tmp.path(), why), 0) << why;
    kv::dos::Machine::set_current(machine.get());
  }
  void TearDown() override {
    kv::dos::Machine::set_current(nullptr);
    machine.reset();
  }
  std::string host(const std::string& rel) const { return tmp / ("c/" + rel); }
  void put(const std::string& rel, const std::string& bytes) { write_file(host(rel), bytes); }
  bool host_exists(const std::string& rel) const {
    struct stat st;
    return lstat(host(rel).c_str(), &st) == 0;
  }

  TempDir tmp;
  std::unique_ptr<kv::dos::Machine> machine;
};

}  // namespace kvtest
