// A temporary machine started as the program starts (C: with \WORK and \OUT, the default
// drives, more drive lines from the test), on a headless screen of type `Screen`, with the
// transcript written beside it; torn down with every state the commands leave behind.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fileops/driver.h"
#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "platform/codepage.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "platform/ui.h"
#include "services/messages.h"
#include "shell/startup.h"
#include "support/oracle.h"

namespace kvtest {

template <class Screen>
class StartedMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KV_MACHINE", dir.path().c_str(), 1);
    kv::ui::script().clear();
    kv::ui::set_backend(&screen);
    std::string why;
    ASSERT_EQ(kv::setup::create_default_machine(dir.path(), nullptr, why), 0) << why;
    std::filesystem::create_directories(c("WORK"));
    std::filesystem::create_directories(c("OUT"));
    extra_drives();
    kv::ui::transcript_open(dir / "transcript.txt");
    ASSERT_EQ(kv::startup(), 0);
    kv::take_cancel();
  }
  void TearDown() override {
    kv::clear_steps();
    if (kv::work_window_open()) kv::close_report_window();
    kv::free_walk();
    kv::view_store_free();
    kv::take_cancel();
    kv::shutdown();
    kv::ui::transcript_open("");
    kv::ui::script().clear();
    kv::ui::set_backend(nullptr);
    unsetenv("KV_MACHINE");
  }
  // More drives in the machine file (before start-up reads it).
  virtual void extra_drives() {}
  void add_drive_line(const std::string& line) {
    std::ofstream(dir / "machine.ini", std::ios::app) << line << "\n";
  }

  std::string c(const std::string& rel) const { return dir.path() + "/c/" + rel; }
  // Runs the steps until nothing is left to do (a command waiting for Esc stops there).
  void run_steps(int limit = 10000000) {
    while (kv::run_pending_step() && --limit > 0) {
    }
  }
  // Adds answers to the script.
  void script(const std::string& text) {
    std::string why;
    ASSERT_EQ(kv::ui::script().parse(text, why), 0) << why;
  }
  std::string transcript() { return read_file(dir / "transcript.txt"); }
  std::string message() { return kv::cp::ansi_to_utf8(screen.message()); }

  TempDir dir;
  Screen screen;
};

}  // namespace kvtest
