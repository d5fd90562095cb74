/*
 * Keeps the single work window in one shared state and turns that state into a display description
 * for the main view. Opening builds a local state, measures and places it, and stores it only when
 * that succeeds; closing resets it before the panes return. Painting finishes the layout on the
 * first paint after opening or resizing, then describes the window and passes it to the show hook
 * or straight to the backend. While steps run, report changes may only mark a paint as waiting,
 * and the step-end and nesting hooks deliver it later.
 */
#include "fileops/work_window.h"

#include <algorithm>
#include <chrono>

#include "fileops/driver.h"
#include "fileops/view_store.h"
#include "fileops/view_window.h"
#include "fileops/work_input.h"
#include "panes/pane_model.h"
#include "platform/codepage.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {
namespace {

WorkWindowHooks g_hooks;
WorkState g_state;
WorkDescribeFn g_describers[5] = {};

// Deferred paints of a step run: the time of the last paint and whether a change waits.
using Clock = std::chrono::steady_clock;
constexpr auto kPaintGap = std::chrono::milliseconds(40);
Clock::time_point g_last_paint{};
bool g_paint_waits = false;

// Called at the end of a step. When no more steps follow, a waiting change is painted whatever the
// time, so the last lines of a run are not left undrawn.
void paint_after_step(bool more) {
  if (!g_paint_waits) return;
  if (!more || Clock::now() - g_last_paint >= kPaintGap) work_window_paint();
}

void paint_before_nesting() { work_window_paint_waiting(); }

ui::Metrics metrics() {
  ui::Backend* b = ui::backend();
  return b ? b->metrics() : ui::Metrics{};
}

// The pane area when nobody laid it out: the client area less the message line.
ui::Rect default_area() {
  int w = 800, h = 560;
  if (ui::Backend* b = ui::backend()) b->client_size(w, h);
  ui::Metrics m = metrics();
  int msg = m.window.height + 8;
  return ui::Rect{0, 0, w, std::max(0, h - msg)};
}

}  // namespace

void set_work_window_hooks(const WorkWindowHooks& h) { g_hooks = h; }

bool work_command_built(int command) { return !g_hooks.built || g_hooks.built(command); }
void set_work_describer(int family, WorkDescribeFn fn) {
  // The family indexes an array of five, so numbers outside 0 to 4 are ignored.
  if (family >= 0 && family < 5) g_describers[family] = fn;
}
WorkState& work_state() { return g_state; }

int work_family(int title) {
  if ((title >= 3680 && title <= 3687) || (title >= 3706 && title <= 3708) || title == 3710)
    return kFamilyReport;
  if ((title >= 3688 && title <= 3691) || (title >= 3694 && title <= 3705) || title == 3711 ||
      title == 3712)
    return kFamilyView;
  if (title == 3692) return kFamilyEditor;
  if (title == 3693 || title == 3709) return kFamilyHex;
  return kFamilyNone;
}

int report_header_lines(int title) {
  switch (title) {
    case 3680: case 3682: case 3683: case 3706: case 3707: return 2;
    case 3681: case 3684: case 3685: case 3686: case 3687: case 3692: case 3708: case 3710:
      return 1;
    default: return 0;
  }
}

bool work_window_open() { return g_state.title != 0; }
int work_window_title() { return g_state.title; }

// The first list row starts two pixels below the last header. With margin 1 and font height 16 the
// headers end at 22 and 43, so two headers give 45.
int work_first_row(const WorkState& s) {
  if (s.header_count >= 2) return s.header_end2 + 2;
  if (s.header_count == 1) return s.header_end1 + 2;
  return 2;
}

int work_columns(const WorkState& s) {
  int cw = s.char_width > 0 ? s.char_width : 8;
  // Four pixels and two columns are held back: a width of 644 with 8-pixel characters gives 640 /
  // 8 - 2 = 78 columns.
  return (s.rect.w - 4) / cw - 2;
}

// Text is first limited to 199 characters, and that cut alone does not set truncated. With 78
// columns and indent 4, a 90-character line keeps 70 characters plus the four dots, which ends
// exactly at column 78.
std::string fit_line(const std::string& text, int indent, int columns, bool* truncated) {
  std::string t = text.size() > 199 ? text.substr(0, 199) : text;
  if (truncated) *truncated = false;
  if (columns < 4) columns = 4;
  if (indent + static_cast<int>(t.size()) > columns) {
    int keep = std::max(0, columns - 4 - indent);
    t = t.substr(0, static_cast<size_t>(keep)) + "....";
    if (truncated) *truncated = true;
  }
  return t;
}

// Font metrics of the window: the system fixed font for reports, the font mode for views.
static void measure(WorkState& s) {
  ui::Metrics m = metrics();
  const ui::FontMetrics* f = &m.fixed;
  if (s.family == kFamilyView && s.font_mode == 1) f = &m.window;
  if (s.family == kFamilyView && s.font_mode == 2) f = &m.oem;
  s.char_width = f->max_width > 0 ? f->max_width : 8;
  s.font_height = f->height > 0 ? f->height : 10;
  // A leading larger than the font height is taken as 0.
  s.leading = f->internal_leading > s.font_height ? 0 : f->internal_leading;
  s.header_end1 = s.top_margin + s.font_height + 5;
  s.header_end2 = s.header_end1 + s.font_height + 5;
}

static void place(WorkState& s) {
  if (g_hooks.place) {
    s.rect = g_hooks.place();
    return;
  }
  // 6 pixels from the left, 2 from the top, 12 narrower than the client area.
  ui::Rect a = default_area();
  s.rect = ui::Rect{6, a.y + 2, std::max(0, a.w - 12), std::max(0, a.h - 2)};
}

void view_window_measure() { measure(g_state); }

int open_report_window(int title) {
  driver_init();
  set_step_end_hook(paint_after_step);
  ui::set_nesting_hook(paint_before_nesting);
  // Only one window can be open; a second request shows 2012 and leaves the first untouched.
  if (g_state.title != 0) {
    show_error(2012);
    return 2012;
  }
  WorkState s;
  s.title = title;
  s.family = work_family(title);
  // View and hex windows get no header lines here, so their list area starts at the top.
  s.header_count = s.family == kFamilyReport || s.family == kFamilyEditor ? report_header_lines(title) : 0;
  s.font_mode = s.family == kFamilyView ? view_default_font(title) : 0;
  if (s.family == kFamilyNone) {
    show_error(2012);
    return 2012;
  }
  // The main window takes the work-window state first: its menu, title and layout.
  if (g_hooks.kind_changed) g_hooks.kind_changed(title);
  else if (ui::Backend* b = ui::backend()) b->set_title(text_str(3671) + " - " + text_str(title));
  measure(s);
  place(s);
  // Without any area the window cannot be shown. The main window was already switched to the new
  // kind, so that is taken back; g_state has not been touched yet.
  if (s.rect.w <= 0 || s.rect.h <= 0) {
    if (g_hooks.kind_changed) g_hooks.kind_changed(0);
    else if (ui::Backend* b = ui::backend()) b->set_title(text_str(3672));
    show_error(2012);
    return 2012;
  }
  // The state must be stored before the calls below, since view_window_measure and the paint work
  // on g_state.
  g_state = s;
  ui::transcript("WORK OPEN " + cp::ansi_to_utf8(text_str(title)));
  if (s.family == kFamilyView) view_window_opened();
  work_window_paint();
  return 0;
}

void close_report_window() {
  if (g_state.title == 0) return;
  progress_close();
  ui::transcript("WORK CLOSE " + cp::ansi_to_utf8(text_str(g_state.title)));
  // The title is used for the transcript before this reset. After it work_window_open() is false,
  // so the pane refresh and the hooks below already find the window closed.
  g_state = WorkState{};
  pane_refresh_both();
  if (g_hooks.kind_changed) g_hooks.kind_changed(0);
  else if (ui::Backend* b = ui::backend()) b->set_title(text_str(3672));
  if (g_hooks.restore) {
    g_hooks.restore();
  } else if (ui::Backend* b = ui::backend()) {
    // Nobody draws the main view yet: at least the work window goes.
    ui::MainViewDisplay v;
    b->show_main_view(v);
  }
}

void work_window_size_changed() {
  if (g_state.title == 0) return;
  // Clearing painted makes the next paint measure again and recompute how many lines fit.
  g_state.painted = false;
  place(g_state);
  work_window_resized();
  work_window_paint();
}

ui::WorkWindowDisplay work_window_display() {
  WorkState& s = g_state;
  ui::WorkWindowDisplay d;
  d.kind = s.title;
  d.view_family = s.family == kFamilyView;
  d.rect = s.rect;
  d.char_width = s.char_width;
  d.line_height = s.font_height;
  d.internal_leading = s.leading;
  if (s.family == kFamilyView) {
    view_window_describe(d);
    return d;
  }
  d.font = ui::FontKind::Fixed;
  d.header_count = s.header_count;
  const int cw = s.char_width;
  // The name box takes 13 characters plus 6 pixels at the right edge, 110 pixels with 8-pixel
  // characters. The headers are shortened by the same width so that they end where the box begins.
  const int box_w = 13 * cw + 6;
  for (int i = 0; i < s.header_count && i < 2; ++i) {
    int y0 = s.rect.y + s.top_margin + i * (s.font_height + 5);
    d.header_rect[i] = ui::Rect{s.rect.x, y0, std::max(0, s.rect.w - box_w), s.font_height + 5};
    int cols = (d.header_rect[i].w - 4) / cw;
    d.header[i] = fit_line(s.header[i], 0, cols, nullptr);
  }
  if (s.header_count > 0) {
    int y0 = s.rect.y + s.top_margin;
    int y1 = s.rect.y + (s.header_count >= 2 ? s.header_end2 : s.header_end1);
    d.name_box_rect = ui::Rect{s.rect.x + s.rect.w - box_w, y0, box_w, y1 - y0};
    d.name_box = s.name_box;
  }
  int first = work_first_row(s);
  d.list = ui::Rect{s.rect.x, s.rect.y + first, s.rect.w, std::max(0, s.rect.h - first)};
  const int columns = work_columns(s);
  for (const std::string& l : s.lines) {
    ui::WorkRow r;
    // Both prefix bytes are stored one higher than their value, so bytes 3 and 2 mean indent 2 and
    // style 1. The cast keeps values above 127 from turning negative.
    r.indent = static_cast<unsigned char>(l[0]) - 1;
    r.style = static_cast<unsigned char>(l[1]) - 1;
    // Styles from 4 up are rules and carry no text.
    if (r.style < 4) {
      // A deep indent is pulled back so that four columns remain for the dots.
      r.indent = std::min(r.indent, std::max(0, columns - 4));
      r.text = fit_line(l.substr(2), r.indent, columns, &r.truncated);
      // The connector needs the room of its two columns.
      if (r.truncated && r.style >= 1 && r.style <= 3) r.style = 0;
    }
    d.rows.push_back(std::move(r));
  }
  if (s.family == kFamilyEditor || s.family == kFamilyHex) {
    // The describer runs last, so it can replace the font and rows set above.
    if (WorkDescribeFn fn = g_describers[s.family]) fn(d);
  }
  return d;
}

void work_window_paint_soon() {
  // Inside a nested message loop the window is painted at once, as it is when no step runs.
  if (!step_running() || ui::nesting_level() > 0) {
    work_window_paint();
    return;
  }
  // The mark is set before the time is checked; if the gap has not passed, it stays for
  // paint_after_step or the nesting hook to pick up.
  g_paint_waits = true;
  if (Clock::now() - g_last_paint >= kPaintGap) work_window_paint();
}

void work_window_paint_waiting() {
  if (g_paint_waits) work_window_paint();
}

void work_window_paint() {
  WorkState& s = g_state;
  // Cleared even when no window is open, so that a paint left waiting does not outlive its window.
  g_paint_waits = false;
  if (s.title == 0) return;
  g_last_paint = Clock::now();
  if (!s.painted) {
    measure(s);
    if (s.family == kFamilyReport || s.family == kFamilyEditor) {
      // With a height of 400, a first row at 45 and 16-pixel lines, 351 / 16 gives 21 lines. If
      // more are stored, the oldest are dropped for good, and enlarging the window later does not
      // bring them back.
      int cap = (s.rect.h - work_first_row(s) - 4) / s.font_height;
      if (cap < 0) cap = 0;
      while (static_cast<int>(s.lines.size()) > cap) s.lines.pop_front();
      s.capacity = cap;
    } else if (s.family == kFamilyView) {
      view_window_first_paint();
    }
    s.painted = true;
  }
  ui::WorkWindowDisplay d = work_window_display();
  if (g_hooks.show) {
    g_hooks.show(d);
  } else if (ui::Backend* b = ui::backend()) {
    ui::MainViewDisplay v;
    v.work_window = true;
    int cw = 800, ch = 560;
    b->client_size(cw, ch);
    ui::Metrics m = b->metrics();
    v.message = ui::Rect{6, ch - m.window.height - 4, std::max(0, cw - 8), m.window.height + 2};
    v.work = std::move(d);
    b->show_main_view(v);
  }
}

}  // namespace kv
