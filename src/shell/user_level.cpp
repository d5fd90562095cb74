#include "shell/user_level.h"

#include <algorithm>

#include "shell/app_state.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/options_dialogs.h"

namespace kv {
namespace {

LevelChangedFn& level_hook() {
  static LevelChangedFn fn = nullptr;
  return fn;
}

}  // namespace

int current_user_level() { return std::clamp<int>(g_options.user_level, 0, 2); }

int level_of_level_command(int command) {
  switch (command) {
    case 9118: return kLevelBeginner;
    case 9113: return kLevelIntermediate;
    case 9137: return kLevelExpert;
    default: return -1;
  }
}

bool change_user_level(int level) {
  if (level < kLevelBeginner || level > kLevelExpert) return false;
  if (level == g_options.user_level) return false;
  if (!ask_standard_password()) return false;
  g_options.user_level = static_cast<uint16_t>(level);
  g_options_changed = true;
  // The marks of the three items follow the level in every menu; the menu shown is the
  // new level's (a level change comes from the main view only).
  if (g_app.work_kind == 0) install_main_menu();
  if (level_hook()) level_hook()(level);
  return true;
}

void cmd_user_level(int command) {
  int level = level_of_level_command(command);
  if (level >= 0) change_user_level(level);
}

void set_level_changed_hook(LevelChangedFn fn) { level_hook() = fn; }

}  // namespace kv
