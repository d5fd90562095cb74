// What the main view shows, described as plain data by the logic and drawn as it stands by
// the backend: the two header lines, the panes with their buttons and scroll bars, the
// toolbox, the message line and the frames. Input comes back as MainHandler calls with
// client coordinates; the logic hit-tests against the rectangles it laid out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv::ui {

class CellGrid;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect&) const = default;
};

struct FontMetrics {
  int avg_width = 8;
  int max_width = 8;
  int height = 16;
  int descent = 4;
  int internal_leading = 2;
  int external_leading = 0;
};

// Measures the layout needs, from the backend's real fonts and screen.
struct Metrics {
  FontMetrics window;      // the main window's font (headers, message line)
  FontMetrics fixed;       // the system fixed font (entry lines)
  FontMetrics oem;         // the OEM fixed font
  int scroll_width = 17;   // a vertical scroll bar
  int frame_width = 4;
  int frame_height = 4;
  int caption_height = 20;
  int menu_height = 20;
  int screen_width = 1280;
  int screen_height = 800;
  bool mouse = true;
  // The system colours of a button's face and of its shadow (0xRRGGBB).
  uint32_t button_face = 0xC0C0C0;
  uint32_t button_shadow = 0x808080;
};

// The colours-distinct flag: a button's face and shadow differ. The maps and bars choose
// their colour design with it, their monochrome one without.
inline bool colours_distinct(const Metrics& m) { return m.button_face != m.button_shadow; }

enum class FontKind { Window, Fixed, Oem };

// One owner-drawn button (toolbox, drive and function buttons of the panes).
struct ButtonFace {
  int id = 0;              // command number it sends
  Rect rect;
  std::string picture;     // resource picture name ("toolbox/9082"), empty: text only
  std::string text;        // ANSI, drawn when there is no picture (drive letters)
  bool pressed = false;
  bool barred = false;     // the command is above the user level: the barred face
  bool grayed = false;     // the command is not built yet: the barred face as well
  bool highlighted = false;
};

struct PaneLine {
  std::string text;        // ANSI, in the pane's font
  bool selected = false;
  bool cursor = false;
};

struct PaneDisplay {
  bool visible = false;
  Rect frame;              // the pane's outer frame
  Rect header;             // the pane header text line
  std::string header_text; // ANSI
  Rect list;               // where entry lines go
  int line_height = 16;
  FontKind font = FontKind::Fixed;
  std::vector<PaneLine> lines;   // visible lines, top first
  bool inverse_selection = false;  // selected lines inverse, else bold
  bool active = false;     // the pane with the keyboard focus
  Rect scroll;             // vertical scroll bar
  int scroll_total = 0, scroll_top = 0, scroll_page = 1;
  std::vector<ButtonFace> buttons;
};

// One row of a work window: a report line (indent in columns, line style 0-6) or a view
// line (selected lines inverted, struck lines crossed out).
struct WorkRow {
  int indent = 0;
  int style = 0;           // 0 text, 1 last branch, 2 branch, 3 closing arrow, 4 rule, 5 double, 6 dotted
  std::string text;        // ANSI (OEM bytes with FontKind::Oem)
  bool selected = false;
  bool struck = false;
  bool truncated = false;  // drawn with "...." four columns before the edge
};

// The report, view and editor windows that cover the client area while a command runs.
struct WorkWindowDisplay {
  int kind = 0;            // the title's message number (3680-3712)
  bool view_family = false;
  Rect rect;               // the window in client coordinates
  Rect list;               // where the rows go
  FontKind font = FontKind::Fixed;
  int char_width = 8;      // columns are this wide
  int line_height = 16;
  int internal_leading = 0;
  int header_count = 0;    // 0, 1 or 2 header lines
  std::string header[2];   // source and target texts (ANSI)
  Rect header_rect[2];
  std::string name_box;    // the entry being handled (ANSI)
  Rect name_box_rect;
  std::vector<WorkRow> rows;
  int x_offset = 0;        // pixels scrolled to the right (views)
  bool vscroll = false, hscroll = false;
  Rect vbar, hbar;
  int v_total = 0, v_pos = 0, v_page = 1;
  int h_total = 0, h_pos = 0, h_page = 1;
  // An owner-drawn area of cells (the hex editors) at grid_rect, drawn over the rows. The
  // model belongs to the window's owner and must outlive its use here; a change of one of
  // its cells repaints that cell only.
  CellGrid* grid = nullptr;
  Rect grid_rect;
};

struct MainViewDisplay {
  bool design3d = true;
  bool work_window = false;      // a work window covers the client area
  Rect header_lines;             // both header lines
  std::string header_label[2];   // "Source : ", "Cible : " (ANSI)
  std::string header_text[2];    // the pane paths (ANSI), drawn at x = header_x
  int header_x = 0;
  PaneDisplay panes[2];
  bool toolbox_visible = false;
  Rect toolbox;
  std::vector<ButtonFace> toolbox_buttons;
  Rect message;                  // the message line
  std::vector<Rect> raised;      // raised 3-D frames (or plain lines with the flat look)
  WorkWindowDisplay work;        // drawn instead of panes and toolbox while work_window
};

enum class MouseKind { Down, Up, DoubleClick, Move };
enum : int { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4 };
enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Track, Top, Bottom };

}  // namespace kv::ui
