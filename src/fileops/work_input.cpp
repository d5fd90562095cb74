/*
 * Routes input to the procedure registered for the window now shown. Two maps hold the
 * registrations, one by title and one by family, and each dispatcher asks find for a single member
 * and calls it if there is one. The lookup reads the current work state every time, so a change of
 * window takes effect with the next input.
 */
#include "fileops/work_input.h"

#include <map>

#include "fileops/work_window.h"

namespace kv {
namespace {

std::map<int, WorkInput>& by_title() {
  static std::map<int, WorkInput> m;
  return m;
}
std::map<int, WorkInput>& by_family() {
  static std::map<int, WorkInput> m;
  return m;
}

// Registering a set with no function at all erases the key, so the map holds no empty entries.
void put(std::map<int, WorkInput>& m, int key, const WorkInput& in) {
  if (!in.key && !in.character && !in.mouse && !in.command && !in.scroll && !in.resized) m.erase(key);
  else m[key] = in;
}

// The procedure's entry for one kind of input: the title's own, else the family's.
template <typename Fn>
Fn find(Fn WorkInput::*member) {
  if (!work_window_open()) return nullptr;
  const WorkState& s = work_state();
  auto t = by_title().find(s.title);
  // The fallback works member by member: a title that registers only key still gets its family's
  // mouse function.
  if (t != by_title().end() && t->second.*member) return t->second.*member;
  auto f = by_family().find(s.family);
  if (f != by_family().end()) return f->second.*member;
  return nullptr;
}

}  // namespace

void set_work_input_for_title(int title, const WorkInput& in) { put(by_title(), title, in); }
void set_work_input_for_family(int family, const WorkInput& in) { put(by_family(), family, in); }

bool work_window_key(int vk, int mods) {
  auto fn = find(&WorkInput::key);
  return fn && fn(vk, mods);
}

void work_window_char(unsigned char ansi) {
  if (auto fn = find(&WorkInput::character)) fn(ansi);
}

void work_window_mouse(int kind, int x, int y, int buttons, int mods) {
  if (auto fn = find(&WorkInput::mouse)) fn(kind, x, y, buttons, mods);
}

bool work_window_own_command(int id) {
  auto fn = find(&WorkInput::command);
  return fn && fn(id);
}

bool work_window_own_scroll(int bar, int action, int position) {
  auto fn = find(&WorkInput::scroll);
  return fn && fn(bar, action, position);
}

void work_window_resized() {
  if (auto fn = find(&WorkInput::resized)) fn();
}

}  // namespace kv
