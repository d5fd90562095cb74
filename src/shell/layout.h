// The main window's measures: its size at creation and for the two window sizes, and the
// layout on each size change (entry columns by width, rows by height, the message line, the
// panes and the toolbox). Pure functions of the font metrics, the client size and the
// options, so that they run without a window.
#pragma once
#include <functional>
#include <vector>

#include "platform/main_view.h"

namespace kv {

// The column combinations tried for (Source, Target), widest first.
constexpr int kColumnChoices = 6;
extern const int kColumnCombos[kColumnChoices][2];

// Characters per entry line for the column bits (1 attributes, 2 date and time, 4 date).
int line_width_chars(int columns);
// The extra characters of the columns beyond the 22 of name, extension and size.
int column_extra_chars(int columns);

// What the layout depends on.
struct LayoutInput {
  ui::Metrics m;
  int client_w = 0, client_h = 0;
  bool design3d = true;
  bool toolbox_option = true;   // the option "Boîte à &outils"
  bool minimised = false;
  bool work_window = false;
  int label_width = 0;          // wider of "Source : " and "Cible : " plus 6
};

// The toolbox grid.
constexpr int kToolboxWidth = 97;
constexpr int kToolboxRows = 18;
constexpr int kToolboxCols = 3;
constexpr int kToolButtonW = 31, kToolButtonH = 17;
constexpr int kToolPitchX = 33, kToolPitchY = 19;

struct PaneLayout {
  ui::Rect frame;     // the pane window
  ui::Rect list;      // the entry rows
  ui::Rect scroll;    // the vertical scroll bar beside them
  ui::Rect counts;    // the counts line below the list
  int columns = 0;
  int line_width = 0;  // characters
  int rows = 0;        // visible rows
};

struct MainLayout {
  bool minimised = false;
  bool work_window = false;
  int combo = 0;                 // index into kColumnCombos
  bool toolbox_shown = false;
  int toolbox_rows = 0;          // button rows shown
  ui::Rect toolbox;
  int visible_rows = 0;
  int message_top = 0;
  ui::Rect message;              // the message line
  ui::Rect headers;              // both header lines
  int header_x = 0;
  PaneLayout panes[2];
  ui::Rect work;                 // a work window's place
  std::vector<ui::Rect> raised;  // the frames drawn around the parts
};

// Height of one entry row (the fixed font), and of the window font's lines.
int row_height(const ui::Metrics& m);
int line_height(const ui::Metrics& m);
// The odd scroll-bar width.
int scroll_width(const ui::Metrics& m);

// True when the combination's panes fit the client width.
bool combination_fits(const LayoutInput& in, int source_cols, int target_cols, bool toolbox);
MainLayout compute_layout(const LayoutInput& in);

// The rectangle of toolbox slot k (0..53) inside the toolbox at `origin`.
ui::Rect toolbox_button_rect(const ui::Rect& toolbox, int slot);

// Where the window goes.
struct WindowPlace {
  int x = 0, y = 0, w = 0, h = 0;
  bool maximised = false;
};
// At creation: size 1 with the reduced-window option, else the size that shows two panes of
// 44 characters and 10 rows, centred when 128 pixels remain free both ways, else the screen.
WindowPlace initial_window_place(const ui::Metrics& m, bool design3d, bool reduced);
// Size 1 (9171, F9): at (0, 0), the screen width, the screen height less a line and 44.
WindowPlace window_size1(const ui::Metrics& m);
// Size 2 (9172): the whole screen.
WindowPlace window_size2(const ui::Metrics& m);

}  // namespace kv
