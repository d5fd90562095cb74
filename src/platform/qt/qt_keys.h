// Qt keys <-> Windows virtual-key codes.
#pragma once
#include <Qt>

namespace kv::qtb {

// 0 when the key has no virtual-key code the logic knows.
int vk_from_qt(int qt_key);
int qt_from_vk(int vk);
int mods_from_qt(Qt::KeyboardModifiers m);
Qt::KeyboardModifiers qt_from_mods(int mods);

}  // namespace kv::qtb
