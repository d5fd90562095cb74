// A started program on a temporary machine (A: floppy, C: the installation, D: a host
// directory the test fills), with the headless screen, and helpers to press keys and click.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "panes/pane_model.h"
#include "panes/pane_view.h"
#include "platform/codepage.h"
#include "platform/headless/headless_backend.h"
#include "platform/keys.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "services/fs.h"
#include "shell/main_handler.h"
#include "shell/main_view.h"
#include "shell/options.h"
#include "shell/startup.h"
#include "support/oracle.h"

namespace mvtest {

namespace fs = std::filesystem;

class MainViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KV_MACHINE", dir.path().c_str(), 1);
    kv::ui::script().clear();
    kv::ui::set_backend(&screen);
    std::string why;
    ASSERT_EQ(kv::setup::create_default_machine(dir.path(), nullptr, why), 0) << why;
    kvtest::write_file(dir / "machine.ini", "[drives]\nA=floppy:\nA.type=1440\nC=dir:c\nD=dir:d\n");
    fs::create_directories(dir / "d");
    fill();
    ASSERT_EQ(kv::startup(), 0);
    kv::g_options.user_level = kv::kExpert;
  }
  void TearDown() override {
    kv::shutdown();
    kv::ui::script().clear();
    kv::ui::set_backend(nullptr);
    unsetenv("KV_MACHINE");
  }
  // What D: holds before start-up.
  virtual void fill() {}

  void file(const std::string& rel, const std::string& bytes = "x") { kvtest::write_file(dir / ("d/" + rel), bytes); }
  void mkdir(const std::string& rel) { fs::create_directories(dir / ("d/" + rel)); }

  // The client size that gives `rows` entry rows with the headless metrics.
  void rows(int n, int width = 900) { screen.set_client_size(width, 4 * 16 + 78 + 2 + n * 16); }
  void go(int pane, char drive, const char* path) { kv::pane_reload(kv::g_panes[pane], drive, path, false); }

  void key(const char* name) {
    int code = 0, mods = 0;
    ASSERT_TRUE(kv::vk::parse_key(name, code, mods)) << name;
    h.on_key(code, mods);
  }
  void script(const std::string& text) {
    std::string why;
    ASSERT_EQ(kv::ui::script().parse(text, why), 0) << why;
  }
  // The middle of row r of a pane's list, in client coordinates.
  std::pair<int, int> row_point(int pane, int r) {
    const kv::ui::Rect& l = kv::g_pane_windows[pane].place.list;
    return {l.x + 20, l.y + r * 16 + 8};
  }
  void click(int pane, int r, int buttons = kv::ui::kButtonLeft, int mods = 0) {
    auto [x, y] = row_point(pane, r);
    h.on_mouse(kv::ui::MouseKind::Move, x, y, 0, 0);
    h.on_mouse(kv::ui::MouseKind::Down, x, y, buttons, mods);
    h.on_mouse(kv::ui::MouseKind::Up, x, y, buttons, mods);
  }
  void click_at(int x, int y, int buttons = kv::ui::kButtonLeft) {
    h.on_mouse(kv::ui::MouseKind::Move, x, y, 0, 0);
    h.on_mouse(kv::ui::MouseKind::Down, x, y, buttons, 0);
    h.on_mouse(kv::ui::MouseKind::Up, x, y, buttons, 0);
  }
  // Name of the cursor entry ("NAME.EXT"), or "".
  std::string cursor_name(int pane = 0) {
    const kv::Pane& p = kv::g_panes[pane];
    if (p.cursor_row < 0) return "";
    const kv::DirEntry& e = p.entries[p.top + p.cursor_row];
    return std::string(e.name) + (e.ext[0] ? std::string(".") + e.ext : "");
  }

  kvtest::TempDir dir;
  kv::headless::HeadlessBackend screen;
  kv::MainHandler h;
};

}  // namespace mvtest
