/*
 * Holds the window side of the two panes and turns their state into descriptions the main view can
 * draw. The layout hands each pane its place, which sets the rows and columns and builds the
 * buttons; painting then settles the listing and asks for a redraw through the environment's
 * callback. pane_display builds the description from the pane, its window and the callbacks,
 * without changing them. Index 0 is the Source pane and index 1 the Target pane throughout, and
 * rectangles are kept in main-window coordinates while each window's own mouse position is
 * relative to its frame.
 */
#include "panes/pane_view.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

PaneWindow g_pane_windows[2];

namespace {

PaneEnv g_env;
int g_mouse_x = -10000, g_mouse_y = -10000;

constexpr int kDrivePitch = 45;
constexpr int kButtonW = 31, kButtonH = 17;

// Without a callback the width is estimated as characters times the fixed width, so the layout
// works before a shell is attached.
int text_width(const std::string& s, int char_w) {
  if (g_env.text_width) return g_env.text_width(s);
  return int(s.size()) * char_w;
}

void make_buttons(int k) {
  PaneWindow& w = g_pane_windows[k];
  w.buttons.clear();
  const ui::Rect& f = w.place.frame;
  if (f.w <= 0) return;
  // Drive buttons along the top, 45 pixels apart; the last place holds the further-drives
  // button when not all fit.
  std::vector<int> drives;
  for (int i = 0; i < 26; ++i)
    if (g_drives.drive_flags[i] & 1) drives.push_back(i);
  // The last button needs no gap after it, so the 14 pixels between buttons are added back before
  // dividing. A frame 300 wide gives (300 - 8 + 14) / 45 = 6 places; with 8 drives, 5 are shown
  // and the sixth place takes the >> button.
  const int places = std::max(1, (f.w - 8 + (kDrivePitch - kButtonW)) / kDrivePitch);
  const bool more = int(drives.size()) > places;
  const int shown = more ? places - 1 : int(drives.size());
  for (int j = 0; j < shown; ++j) {
    ui::ButtonFace b;
    b.id = kPaneDriveButton0 + drives[j];
    b.rect = {f.x + 4 + kDrivePitch * j, f.y + 2, kButtonW, kButtonH};
    // Two faces: a drive that reports disk changes, and one that does not (fixed, network).
    b.picture = (g_drives.drive_flags[drives[j]] & 2) ? "pane/drive_fixed" : "pane/drive_removable";
    b.text = std::string(1, char('A' + drives[j])) + ":";
    w.buttons.push_back(b);
  }
  if (more) {
    ui::ButtonFace b;
    b.id = kPaneMoreDrives;
    b.rect = {f.x + 4 + kDrivePitch * shown, f.y + 2, kButtonW, kButtonH};
    b.picture = "pane/more_drives";
    b.text = ">>";
    w.buttons.push_back(b);
  }
  // Five function buttons sharing the width below them.
  static const struct { int id; const char* pic; const char* text; } kFn[5] = {
      {kPaneTreeButton, "pane/tree", "Arbre"},
      {kPaneRereadButton, "pane/reread", "Lire"},
      {kPaneDiskButton, "pane/disk_changed", "Disque"},
      {kPaneRootButton, "pane/root", "\\"},
      {kPaneParentButton, "pane/parent", ".."},
  };
  // Four gaps of 2 pixels separate the five buttons: a frame 300 wide gives (300 - 8 - 8) / 5 = 56
  // each. The minimum of 4 keeps the width positive in a very narrow frame.
  const int bw = std::max(4, (f.w - 8 - 4 * 2) / 5);
  for (int j = 0; j < 5; ++j) {
    ui::ButtonFace b;
    b.id = kFn[j].id;
    b.rect = {f.x + 4 + (bw + 2) * j, f.y + 21, bw, kButtonH};
    b.picture = kFn[j].pic;
    b.text = kFn[j].text;
    w.buttons.push_back(b);
  }
}

// The upper limit is applied before the zero floor. A list shorter than the window has max_top 0,
// so it starts at its first entry.
void fix_top(Pane& p) {
  p.max_top = std::max(0, p.count - p.visible_rows);
  if (p.top > p.max_top) p.top = p.max_top;
  if (p.top < 0) p.top = 0;
}

void lower_after(std::string& s, size_t from) {
  for (size_t i = from; i < s.size(); ++i) s[i] = char(cp::ansi_lower(static_cast<unsigned char>(s[i])));
}

}  // namespace

void set_pane_env(const PaneEnv& e) { g_env = e; }
const PaneEnv& pane_env() { return g_env; }

void panes_create() {
  // New pane windows know of no mouse position yet: the keys go to the Source pane.
  g_mouse_x = g_mouse_y = -10000;
  for (int k = 0; k < 2; ++k) {
    Pane& p = g_panes[k];
    p.entries.assign(kListingStep, DirEntry{});
    p.capacity = kListingStep;
    p.count = p.files = p.dirs = 0;
    p.selected = p.selected_files = p.selected_dirs = 0;
    p.top = p.max_top = p.prev_top = p.visible_rows = p.columns = 0;
    p.cursor_row = -1;
    p.label_wanted = true;
    p.holes = false;
    PaneWindow& w = g_pane_windows[k];
    w = PaneWindow{};
    w.exists = true;
  }
}

void panes_destroy() {
  for (auto& w : g_pane_windows) w = PaneWindow{};
}

bool panes_exist() { return g_pane_windows[0].exists && g_pane_windows[1].exists; }

void pane_place(int k, const PanePlace& place) {
  PaneWindow& w = g_pane_windows[k];
  Pane& p = g_panes[k];
  w.place = place;
  w.painted = 0;
  w.covered = false;
  p.columns = place.columns;
  p.visible_rows = place.rows;
  // Fewer rows: the list scrolls so that the cursor entry stays on the last one.
  if (p.cursor_row >= place.rows && place.rows > 0) {
    // The top moves by as much as the cursor row drops, so their sum still names the same entry.
    // With the cursor on row 15 and 10 rows left, top grows by 6 and the row becomes 9.
    p.top += p.cursor_row - (place.rows - 1);
    p.cursor_row = place.rows - 1;
  }
  fix_top(p);
  // After the block above this can hold only when the place has no rows, and the cursor is then
  // hidden.
  if (p.cursor_row >= place.rows) p.cursor_row = -1;
  make_buttons(k);
}

void panes_cover() {
  for (auto& w : g_pane_windows) {
    w.painted = 0;
    w.covered = true;
  }
}

void pane_redraw() {
  if (g_env.redraw) g_env.redraw();
}

void pane_paint(Pane& p, int mode) {
  // The order matters: squeezing comes before the top is limited, and the cursor check below needs
  // the final top and count.
  if (p.holes) pane_squeeze(p);
  fix_top(p);
  if (p.state != kPaneValid) p.cursor_row = -1;
  // The cursor never rests below the last entry.
  if (p.cursor_row >= 0 && p.top + p.cursor_row >= p.count)
    p.cursor_row = p.count > p.top ? p.count - p.top - 1 : -1;
  // The backend draws the whole description each time; the mode only says what changed.
  (void)mode;
  PaneWindow& w = pane_window(p);
  pane_redraw();
  // A covered pane keeps painted at 0 even though a redraw was requested, so it goes on counting
  // as unpainted until it is placed again.
  if (w.exists && !w.covered) {
    w.painted = 2;
    w.ready = true;
  }
  p.prev_top = p.top;
}

void panes_paint_all() {
  // Both listings are settled first, so a single redraw shows the two panes in their final state.
  for (auto& p : g_panes) {
    if (p.holes) pane_squeeze(p);
    fix_top(p);
  }
  pane_redraw();
  for (int k = 0; k < 2; ++k) {
    if (g_pane_windows[k].exists && !g_pane_windows[k].covered) {
      g_pane_windows[k].painted = 2;
      g_pane_windows[k].ready = true;
    }
    g_panes[k].prev_top = g_panes[k].top;
  }
}

// The Target pane shows its path alone; the Source pane adds the file group or the filter text,
// and the since date when that is enabled. A pane without a drive leaves out drive and path but
// keeps the Source pane's filter part.
std::string pane_header_text(int k) {
  const Pane& p = g_panes[k];
  std::string s;
  if (p.drive) {
    s.push_back(p.drive);
    s.push_back(':');
    if (p.state == kPaneValid && p.label[0]) s += p.label;
    s.push_back(' ');
  }
  if (k == 1) {
    if (p.drive) s += p.path;
  } else {
    const ListingOptions& o = g_listing_options;
    if (o.group_mode) {
      if (p.drive) s += std::string(p.path) + " ";
      const GroupFilter& g = group_filter();
      if (g.name_text) s += g.name_text(o.group_index);
    } else if (p.drive) {
      char joined[200];
      path_join(p.path, o.filter_text, joined);
      s += joined;
    } else {
      s += o.filter_text;
    }
    if (o.since_enabled) {
      char d[32];
      format_date_fields(d, o.since.year, o.since.month, o.since.day, o.since.hour, o.since.minute, true,
                         intl_format());
      s += std::string(" (") + d + ")";
    }
  }
  // Starting at 1 leaves the drive letter as it is: "C:DISK \DOCS" becomes "C:disk \docs". Without
  // a drive there is no letter to spare.
  if (p.drive) lower_after(s, 1);
  else lower_after(s, 0);
  return s;
}

std::string pane_counts_text(int k) {
  const Pane& p = g_panes[k];
  const PaneWindow& w = g_pane_windows[k];
  const int room = w.place.frame.w - 8;
  const int cw = std::max(1, w.place.char_width);
  // counts_text is given a test of whether a candidate text fits the frame less 8 pixels, so the
  // measuring stays here with the window.
  return counts_text(p, k == 0, [&](const std::string& t) { return text_width(t, cw) <= room; });
}

ui::PaneDisplay pane_display(int k) {
  const Pane& p = g_panes[k];
  const PaneWindow& w = g_pane_windows[k];
  ui::PaneDisplay d;
  d.visible = w.exists && w.place.frame.w > 0;
  d.frame = w.place.frame;
  d.header = w.place.counts;
  d.header_text = pane_counts_text(k);
  d.list = w.place.list;
  d.line_height = w.place.row_height;
  d.font = ui::FontKind::Fixed;
  const bool bold = g_env.bold_selection ? g_env.bold_selection() : true;
  const bool mouse = g_env.mouse_present ? g_env.mouse_present() : true;
  // Inverse selection applies only when bold selection is off and a mouse is present. A missing
  // callback counts as true for both, which gives the bold display.
  d.inverse_selection = !bold && mouse;
  d.active = p.cursor_row >= 0;
  d.scroll = w.place.scroll;
  d.scroll_page = std::max(1, p.visible_rows);
  if (p.state != kPaneValid) {
    // The state's text at the top left, no cursor, the scroll bar disabled.
    ui::PaneLine l;
    // Any state other than valid, no path and not found falls through to text 3642.
    l.text = text_str(p.state == kPaneNoPath ? 3640 : p.state == kPaneNotFound ? 3641 : 3642);
    d.lines.push_back(l);
    d.scroll_total = 0;
    d.scroll_top = 0;
    d.active = false;
  } else {
    d.scroll_total = p.count;
    d.scroll_top = p.top;
    char buf[kEntryLineMax];
    for (int r = 0; r < p.visible_rows; ++r) {
      int i = p.top + r;
      if (i >= p.count) break;
      const DirEntry& e = p.entries[i];
      ui::PaneLine l;
      // A blanked entry still takes up its row as an empty line, so row r keeps matching entry top
      // + r.
      if (!entry_is_blank(e)) l.text = entry_line_text(p.columns, e, buf);
      l.selected = k == 0 && (e.flags & kFlagSelected) != 0;
      // With inverse selection on, no line carries the cursor mark, though active still tells that
      // the pane has a cursor.
      l.cursor = r == p.cursor_row && !(d.inverse_selection && mouse);
      d.lines.push_back(std::move(l));
    }
  }
  d.buttons = w.buttons;
  // The buttons are copied first, so the pressed look lives only in the description. Button
  // numbers start at 203, so a pressed value of 0 matches none.
  for (auto& b : d.buttons) b.pressed = b.id == w.pressed;
  return d;
}

void set_main_mouse(int x, int y) {
  g_mouse_x = x;
  g_mouse_y = y;
  for (int k = 0; k < 2; ++k) {
    PaneWindow& w = g_pane_windows[k];
    const ui::Rect& f = w.place.frame;
    if (w.exists && f.contains(x, y)) {
      w.mouse_x = x - f.x;
      w.mouse_y = y - f.y;
    } else {
      w.mouse_x = w.mouse_y = -1;
    }
  }
}

int main_mouse_x() { return g_mouse_x; }
int main_mouse_y() { return g_mouse_y; }

bool pane_point_in_rows(const Pane& p, int x, int y) {
  const PaneWindow& w = pane_window(p);
  if (x < 0 || y < 0) return false;
  const ui::Rect& f = w.place.frame;
  const ui::Rect& l = w.place.list;
  // The point is relative to the pane while the rectangles use main-window coordinates, so the
  // list's offset within the frame is worked out first.
  int lx = l.x - f.x, ly = l.y - f.y;
  if (x < lx || x >= lx + w.place.line_width * w.place.char_width) return false;
  // This must precede the division: a point a few pixels above the list would truncate to row 0
  // and pass as a hit.
  if (y < ly) return false;
  // With the list 60 pixels down and rows 16 high, y = 95 gives 35 / 16 = row 2; with top 10 that
  // is entry 12.
  int row = (y - ly) / std::max(1, w.place.row_height);
  if (row >= p.visible_rows) return false;
  return p.state == kPaneValid && p.top + row < p.count;
}

int pane_under_mouse() {
  const PaneWindow& w = g_pane_windows[1];
  if (!w.exists) return 0;
  const ui::Rect& l = w.place.list;
  return l.contains(g_mouse_x, g_mouse_y) ? 1 : 0;
}

bool pane_entry_full_name(const Pane& p, int i, std::string& out) {
  if (i < 0 || i >= p.count || !p.drive) return false;
  char name[16];
  join_name_ext(name, p.entries[i].name, p.entries[i].ext);
  char dir[140];
  drive_path(dir, p.drive, p.path);
  char full[300];
  path_join(dir, name, full);
  // The drive letter and colon are not counted against the limit. On failure `out` keeps its old
  // value.
  if (std::strlen(full) - 2 > size_t(kMaxPathWithName)) return false;
  out = full;
  return true;
}

// The arrows and the thumb are squares as wide as the bar, so the thumb's corner travels track - a
// pixels. A bar 16 wide and 200 high has a track of 168; with 50 entries, 10 rows and top 20, the
// thumb lies 16 + 152 * 20 / 40 = 92 pixels down. The range test also keeps the division from
// dividing by zero.
ui::Rect pane_scroll_thumb(const Pane& p) {
  const PaneWindow& w = pane_window(p);
  const ui::Rect& sb = w.place.scroll;
  const int a = sb.w;
  const int track = sb.h - 2 * a;
  const int range = p.count - std::max(1, p.visible_rows);
  if (p.state != kPaneValid || range <= 0 || track <= a) return {};
  int ty = sb.y + a + (track - a) * p.top / range;
  return {sb.x, ty, a, a};
}

}  // namespace kv
