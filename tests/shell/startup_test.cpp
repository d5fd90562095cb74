/*
 * Runs start-up and shutdown inside the test process, against a machine folder in a temporary
 * directory and a headless screen that records boxes, title and opened dialogs. A test may first
 * build the default machine and edit its files on the host; kv::startup then reads them, and its
 * return code, the recorded boxes and kv::g_app show the outcome. The backend and the script are
 * shared by the whole process, so the fixture clears the script, plugs its own screen in, and
 * shuts down after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/codepage.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "services/messages.h"
#include "shell/app_state.h"
#include "shell/main_handler.h"
#include "shell/startup.h"
#include "support/oracle.h"

namespace {

namespace fs = std::filesystem;

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KV_MACHINE", dir.path().c_str(), 1);
    kv::ui::script().clear();
    kv::ui::set_backend(&screen);
  }
  // Shutdown comes while the screen is still the backend. The pointer is dropped after it, because
  // the fixture's screen is destroyed next.
  void TearDown() override {
    kv::shutdown();
    kv::ui::set_backend(nullptr);
    unsetenv("KV_MACHINE");
  }
  // A default machine, then changed by the test before start-up reads it.
  void make_machine() {
    std::string why;
    ASSERT_EQ(kv::setup::create_default_machine(dir.path(), nullptr, why), 0) << why;
  }
  std::string c(const std::string& rel) { return dir.path() + "/c/" + rel; }
  // Boxes hold ANSI bytes and the expected texts here are UTF-8, so the box is converted first.
  // With no box yet the result is an empty string.
  std::string last_box() { return screen.boxes().empty() ? "" : kv::cp::ansi_to_utf8(screen.boxes().back()); }

  kvtest::TempDir dir;
  kv::headless::HeadlessBackend screen;
};

TEST_F(Startup, FirstRunMakesTheDefaultMachineAndOpensTheMainWindow) {
  ASSERT_EQ(kv::startup(), 0);
  EXPECT_TRUE(fs::exists(dir.path() + "/machine.ini"));
  EXPECT_TRUE(fs::exists(c("WINDOWS/WIN.INI")));
  EXPECT_TRUE(fs::exists(c("WINDOWS/SYSTEM.INI")));
  // 1368 bytes is the whole table file: a failure case below cuts it to 1367, one byte short, and
  // start-up ends with 2018.
  EXPECT_EQ(fs::file_size(c("KV2/kstdata2.bin")), 1368u);
  EXPECT_TRUE(screen.main_window_ready());
  EXPECT_EQ(kv::cp::ansi_to_utf8(screen.title()), "Kestrelvane pour Windows - Version 2.00");
  EXPECT_TRUE(kv::g_app.tables_loaded);
  EXPECT_TRUE(kv::g_app.design3d);
}

TEST_F(Startup, InstallationFailuresEndWithTheirMessage) {
  struct Case {
    const char* what;
    void (*change)(const std::string& c);
    int message;
    const char* text;
  };
  const Case cases[] = {
      {"no kv2dir key",
       [](const std::string& c) {
         kvtest::write_file(c + "WINDOWS/kstvane.ini", "[Kestrelvane 2.xx]\r\nkv2design=1\r\n");
       },
       2091, "ERREUR  : Kestrelvane n'est pas installé correctement"},
      {"empty kv2dir",
       [](const std::string& c) {
         kvtest::write_file(c + "WINDOWS/kstvane.ini", "[Kestrelvane 2.xx]\r\nkv2dir=\r\n");
       },
       2091, "ERREUR  : Kestrelvane n'est pas installé correctement"},
      {"no kstvane.ini", [](const std::string& c) { fs::remove(c + "WINDOWS/kstvane.ini"); }, 2091,
       "ERREUR  : Kestrelvane n'est pas installé correctement"},
      {"kstdata2.bin missing", [](const std::string& c) { fs::remove(c + "KV2/kstdata2.bin"); },
       2017, "ERREUR : Impossible d'ouvrir le fichier en lecture"},
      {"kstdata2.bin of 1367 bytes",
       [](const std::string& c) { fs::resize_file(c + "KV2/kstdata2.bin", 1367); }, 2018,
       "ERREUR : Impossible de lire le contenu du fichier"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from a rebuilt machine, so the damage of one cannot reach the next.
    // remove_all takes the temporary directory itself away too, hence create_directories.
    kv::shutdown();
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    make_machine();
    k.change(dir.path() + "/c/");
    // Boxes pile up over the loop, so each case compares with the count before it: a failure adds
    // exactly one.
    size_t boxes = screen.boxes().size();
    EXPECT_EQ(kv::startup(), k.message);
    ASSERT_EQ(screen.boxes().size(), boxes + 1);
    EXPECT_EQ(last_box(), k.text);
    EXPECT_FALSE(screen.main_window_ready());  // start-up ended before the main window
  }
}

TEST_F(Startup, DesignSwitchZeroGivesTheFlatLook) {
  make_machine();
  kvtest::write_file(c("WINDOWS/kstvane.ini"), "[Kestrelvane 2.xx]\r\nkv2dir=C:\\KV2\r\nkv2design=0\r\n");
  ASSERT_EQ(kv::startup(), 0);
  EXPECT_FALSE(kv::g_app.design3d);
  kv::shutdown();
  kvtest::write_file(c("WINDOWS/kstvane.ini"), "[Kestrelvane 2.xx]\r\nkv2dir=C:\\KV2\r\nkv2design=00\r\n");
  ASSERT_EQ(kv::startup(), 0);
  EXPECT_TRUE(kv::g_app.design3d);  // only the exact value "0" switches it off
}

// Setting work_kind by hand is enough to make on_close open FKTEXIT and return false; back at 0,
// the same handler lets the window close.
TEST_F(Startup, ClosingWithAWorkWindowShownOpensFktexitAndStays) {
  ASSERT_EQ(kv::startup(), 0);
  kv::MainHandler h;
  kv::g_app.work_kind = 3680;
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("dialog FKTEXIT\n press 1\n", why), 0);
  size_t before = screen.dialogs_opened().size();
  EXPECT_FALSE(h.on_close());
  ASSERT_EQ(screen.dialogs_opened().size(), before + 1);
  EXPECT_EQ(screen.dialogs_opened().back(), "FKTEXIT");
  kv::g_app.work_kind = 0;
  EXPECT_TRUE(h.on_close());
}

}  // namespace
