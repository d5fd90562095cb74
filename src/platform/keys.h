// Windows virtual-key codes, the key language of the accelerator tables and the scripts.
#pragma once
#include <string>

namespace kv::vk {

enum : int {
  kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kMenu = 0x12,
  kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24,
  kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kInsert = 0x2D, kDelete = 0x2E,
  kF1 = 0x70, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kAdd = 0x6B, kSubtract = 0x6D, kMultiply = 0x6A, kDivide = 0x6F,
};

// "Ctrl+Shift+F5", "Esc", "A", "PageDown" -> code and modifiers (kv::ui::kMod*); false when
// the name is unknown.
bool parse_key(const std::string& text, int& code, int& mods);
std::string key_name(int code, int mods);

}  // namespace kv::vk
