// The menu of the saved user level is on the main window when start-up is done.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "shell/menus.h"
#include "shell/menus_wiring.h"
#include "shell/options.h"
#include "shell/startup.h"
#include "support/oracle.h"

namespace {

// Stands in for the screen and remembers the last bar passed to set_menu. It holds a bare pointer
// and owns nothing, so the test reads the bar before shutdown.
class MenuScreen : public kv::headless::HeadlessBackend {
 public:
  void set_menu(const kv::ui::MenuBar* bar) override { menu = bar; }
  const kv::ui::MenuBar* menu = nullptr;
};

TEST(StartupMenu, TheSavedLevelChoosesTheMenu) {
  ASSERT_EQ(kv::load_menu_resources(), 0);
  for (int level : {kv::kBeginner, kv::kExpert}) {
    kvtest::TempDir dir;
    MenuScreen screen;
    setenv("KV_MACHINE", dir.path().c_str(), 1);
    kv::ui::script().clear();
    kv::ui::set_backend(&screen);
    std::string why;
    ASSERT_EQ(kv::setup::create_default_machine(dir.path(), nullptr, why), 0) << why;
    kv::Options o;
    kv::options_defaults(o);
    o.user_level = static_cast<uint16_t>(level);
    // The options are saved as the raw bytes of the struct, after the default machine is made and
    // before startup, so that startup finds the level chosen in this round.
    kvtest::write_file(dir.path() + "/c/KV2/CONFIG.KV2",
                       std::string(reinterpret_cast<const char*>(&o), sizeof o));

    kv::wire_menus();
    ASSERT_EQ(kv::startup(), 0);
    ASSERT_NE(screen.menu, nullptr);
    EXPECT_EQ(screen.menu->name, level == kv::kBeginner ? "MainMenu1" : "MainMenu3");
    EXPECT_TRUE(kv::find_menu_item(*screen.menu, level == kv::kBeginner ? 9118 : 9137)->checked);
    kv::shutdown();
    // screen and dir end with this round, so the global backend pointer and the environment
    // variable must not outlast them.
    kv::ui::set_backend(nullptr);
    unsetenv("KV_MACHINE");
  }
}

}  // namespace
