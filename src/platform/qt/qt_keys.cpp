/*
 * Translates key codes and modifier bits in both directions between Qt and the virtual-key codes
 * the program's logic uses. Function keys are shifted by their distance from F1, letters and
 * digits pass unchanged, and the rest go through one table searched from the top. An unknown key
 * gives 0.
 */
#include "platform/qt/qt_keys.h"

#include "platform/keys.h"
#include "platform/ui.h"

namespace kv::qtb {
namespace {

struct Pair { int qt; int vk; };
// Order matters for qt_from_vk, which takes the first match: vk::kTab gives Key_Tab rather than
// Key_Backtab, and vk::kReturn gives Key_Return rather than Key_Enter.
constexpr Pair kKeys[] = {
    {Qt::Key_Backspace, vk::kBack}, {Qt::Key_Tab, vk::kTab},       {Qt::Key_Backtab, vk::kTab},
    {Qt::Key_Return, vk::kReturn},  {Qt::Key_Enter, vk::kReturn},  {Qt::Key_Escape, vk::kEscape},
    {Qt::Key_Space, vk::kSpace},    {Qt::Key_PageUp, vk::kPrior},  {Qt::Key_PageDown, vk::kNext},
    {Qt::Key_End, vk::kEnd},        {Qt::Key_Home, vk::kHome},     {Qt::Key_Left, vk::kLeft},
    {Qt::Key_Up, vk::kUp},          {Qt::Key_Right, vk::kRight},   {Qt::Key_Down, vk::kDown},
    {Qt::Key_Insert, vk::kInsert},  {Qt::Key_Delete, vk::kDelete}, {Qt::Key_Plus, vk::kAdd},
    {Qt::Key_Minus, vk::kSubtract}, {Qt::Key_Asterisk, vk::kMultiply}, {Qt::Key_Slash, vk::kDivide},
};

}  // namespace

int vk_from_qt(int k) {
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return vk::kF1 + (k - Qt::Key_F1);
  // Qt numbers these keys by their ASCII codes, as the virtual-key codes do: Key_A is 0x41 in
  // both.
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
  for (const auto& p : kKeys)
    if (p.qt == k) return p.vk;
  return 0;
}

int qt_from_vk(int v) {
  if (v >= vk::kF1 && v <= vk::kF12) return Qt::Key_F1 + (v - vk::kF1);
  if ((v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9')) return v;
  for (const auto& p : kKeys)
    if (p.vk == v) return p.qt;
  return 0;
}

// Modifiers other than Shift, Ctrl and Alt, such as the keypad flag, are dropped.
int mods_from_qt(Qt::KeyboardModifiers m) {
  int r = 0;
  if (m & Qt::ShiftModifier) r |= ui::kModShift;
  if (m & Qt::ControlModifier) r |= ui::kModCtrl;
  if (m & Qt::AltModifier) r |= ui::kModAlt;
  return r;
}

Qt::KeyboardModifiers qt_from_mods(int mods) {
  Qt::KeyboardModifiers m;
  if (mods & ui::kModShift) m |= Qt::ShiftModifier;
  if (mods & ui::kModCtrl) m |= Qt::ControlModifier;
  if (mods & ui::kModAlt) m |= Qt::AltModifier;
  return m;
}

}  // namespace kv::qtb
