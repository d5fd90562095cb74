// The three user levels (beginner, intermediate, expert) and the commands that change them.
#pragma once

namespace kv {

// The current level (0 beginner, 1 intermediate, 2 expert), from the option record.
int current_user_level();
// The level a command chooses: 9118 beginner, 9113 intermediate, 9137 expert; -1 otherwise.
int level_of_level_command(int command);

// Changes the level. Choosing the current level asks nothing and changes nothing.
// Otherwise the standard password is asked first; only when it is accepted the level
// changes, the options are marked changed, the check marks and the menu of the new level
// are installed, and the toolbox is told to draw its grey buttons again. True when the
// level changed.
bool change_user_level(int level);
// The command form (9118, 9113, 9137).
void cmd_user_level(int command);

// The toolbox registers here to redraw its barred faces after a level change.
using LevelChangedFn = void (*)(int level);
void set_level_changed_hook(LevelChangedFn fn);

}  // namespace kv
