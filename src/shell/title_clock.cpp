/*
 * Chooses the main window's title and caches the clock text shown in it. Switching the clock on
 * takes a reading at once; each later tick takes another and rebuilds the text only if the day,
 * month, year, hour or minute differs. update_title reads the shared application state: minimised
 * comes first, then an open work window, then the clock.
 */
#include "shell/title_clock.h"

#include <cstdio>

#include "platform/ui.h"
#include "services/fs.h"
#include "services/messages.h"
#include "shell/app_state.h"

namespace kv {
namespace {

bool g_clock_on = false;
std::string g_clock;
NowFields g_last{};
bool g_have_last = false;
ClockFormatter g_fmt = nullptr;

std::string default_format(int day, int month, int year, int hour, int minute) {
  char b[32];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d", day, month, year, hour, minute);
  return b;
}

void rebuild(const NowFields& n) {
  ClockFormatter f = g_fmt ? g_fmt : default_format;
  // The reading's year counts from 1980, so 45 reaches the formatter as 2025.
  g_clock = f(n.day, n.month, n.year + 1980, n.hour, n.minute);
}

}  // namespace

// The cached text keeps its old format until the next rebuild.
void set_clock_formatter(ClockFormatter f) { g_fmt = f; }
const std::string& clock_text() { return g_clock; }
bool title_clock_on() { return g_clock_on; }

void set_title_clock(bool on) {
  g_clock_on = on;
  if (on) {
    fs_now_fields(&g_last);
    g_have_last = true;
    rebuild(g_last);
  }
  update_title();
}

void update_title() {
  ui::Backend* b = ui::backend();
  if (!b) return;
  std::string t;
  if (g_app.minimised) t = text_str(3671);
  else if (g_app.work_kind != 0) t = text_str(3671) + " - " + text_str(g_app.work_kind);
  else if (g_clock_on) t = text_str(3673) + " - " + g_clock;
  else t = text_str(3672);
  b->set_title(t);
}

void title_clock_tick() {
  if (!g_clock_on) return;
  NowFields n;
  fs_now_fields(&n);
  bool changed = !g_have_last || n.day != g_last.day || n.month != g_last.month ||
                 n.year != g_last.year || n.hour != g_last.hour || n.minute != g_last.minute;
  g_last = n;
  g_have_last = true;
  if (!changed) return;
  rebuild(n);
  // In the other states the title has no clock, so refreshing the cached text is enough.
  if (!g_app.minimised && g_app.work_kind == 0) update_title();
}

}  // namespace kv
