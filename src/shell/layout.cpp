#include "shell/layout.h"

#include <algorithm>

namespace kv {

const int kColumnCombos[kColumnChoices][2] = {{3, 3}, {3, 1}, {3, 0}, {1, 1}, {1, 0}, {0, 0}};

namespace {

// Rows of the toolbox that hold no button.
bool toolbox_row_empty(int row) { return row == 4 || row == 9 || row == 14; }

int leading(const ui::Metrics& m) { return m.window.internal_leading + m.window.external_leading; }

// The extra width the toolbox takes, as the column choice counts it.
int toolbox_take(bool design3d) { return design3d ? 112 : 107; }

}  // namespace

int column_extra_chars(int columns) {
  return ((columns & 1) ? 5 : 0) + ((columns & 2) ? 17 : 0) + ((columns & 4) ? 9 : 0);
}

int line_width_chars(int columns) { return 22 + column_extra_chars(columns); }

int row_height(const ui::Metrics& m) { return std::max(1, m.fixed.height); }
int line_height(const ui::Metrics& m) { return std::max(1, m.window.height); }
int scroll_width(const ui::Metrics& m) {
  int s = std::max(3, m.scroll_width);
  return (s % 2 == 0) ? s + 1 : s;
}

bool combination_fits(const LayoutInput& in, int source_cols, int target_cols, bool toolbox) {
  const int W = std::max(1, in.m.fixed.max_width);
  const int S = scroll_width(in.m);
  int need = (column_extra_chars(source_cols) + column_extra_chars(target_cols) + 44) * W + 2 * S + 49;
  if (toolbox) need += toolbox_take(in.design3d);
  if (!in.design3d) need -= 21;
  return in.client_w >= need;
}

ui::Rect toolbox_button_rect(const ui::Rect& toolbox, int slot) {
  return {toolbox.x + kToolPitchX * (slot % kToolboxCols), toolbox.y + kToolPitchY * (slot / kToolboxCols),
          kToolButtonW, kToolButtonH};
}

MainLayout compute_layout(const LayoutInput& in) {
  MainLayout L;
  L.minimised = in.minimised;
  L.work_window = in.work_window;
  if (in.minimised) return L;

  const bool D = in.design3d;
  const int H = line_height(in.m);
  const int W = std::max(1, in.m.fixed.max_width);
  const int R = row_height(in.m);
  const int S = scroll_width(in.m);
  const int cw = in.client_w, ch = in.client_h;

  // Header lines and message line.
  L.header_x = in.label_width;
  L.headers = {2, 0, std::max(0, cw - 4), 2 * H + 5};
  L.message_top = ch + (D ? 0 : 1) - H - 2;
  L.message = {6, L.message_top, std::max(0, cw - 12), H};
  L.raised.push_back(L.headers);
  L.raised.push_back({2, L.message_top - 2, std::max(0, cw - 4), H + 3});

  // While a work window is shown it takes the client area; the toolbox stays hidden.
  if (in.work_window) {
    L.work = {6, 2, std::max(0, cw - 12), std::max(0, L.message_top - 6 - 2)};
    return L;
  }

  // The toolbox is wanted when its option is on and there is a mouse to press it.
  bool toolbox = in.toolbox_option && in.m.mouse;

  // Column combination: the first that fits; none fitting hides the toolbox.
  L.combo = -1;
  for (int i = 0; i < kColumnChoices; ++i) {
    if (combination_fits(in, kColumnCombos[i][0], kColumnCombos[i][1], toolbox)) {
      L.combo = i;
      break;
    }
  }
  if (L.combo < 0) {
    toolbox = false;
    L.combo = kColumnChoices - 1;
  }
  L.toolbox_shown = toolbox;

  // Rows by height.
  int avail = ch - 4 * H - 78 + (D ? 0 : 27) - leading(in.m);
  L.visible_rows = std::max(0, avail / R);

  // The panes.
  const int top = 2 * H + 4 + (D ? 10 : 0);
  const int list_off = D ? 40 : 38;
  const int frame_h = list_off + L.visible_rows * R + H + 6;
  const int tool_x = D ? 10 : 6;
  for (int k = 0; k < 2; ++k) {
    PaneLayout& p = L.panes[k];
    p.columns = kColumnCombos[L.combo][k];
    p.line_width = line_width_chars(p.columns);
    p.rows = L.visible_rows;
    int w = p.line_width * W + S + 7 - (D ? 0 : 4);
    if (k == 0 && D) w += 4;
    int x;
    if (k == 0) x = toolbox ? tool_x + kToolboxWidth + (D ? 5 : 4) : tool_x;
    else x = cw - (D ? 8 : 9) - w;
    p.frame = {x, top, w, frame_h};
    p.list = {x + 2, top + list_off, p.line_width * W, L.visible_rows * R};
    p.scroll = {p.list.x + p.list.w, p.list.y, S, p.list.h};
    p.counts = {p.list.x, p.list.y + p.list.h + 2, p.list.w + S, H};
    L.raised.push_back(p.frame);
  }
  // The Target pane never starts left of the Source pane's end.
  {
    PaneLayout& s = L.panes[0];
    PaneLayout& t = L.panes[1];
    int min_x = s.frame.x + s.frame.w + 2;
    if (t.frame.x < min_x) {
      int dx = min_x - t.frame.x;
      t.frame.x += dx;
      t.list.x += dx;
      t.scroll.x += dx;
      t.counts.x += dx;
      L.raised.back() = t.frame;
    }
  }

  // The toolbox: as many rows as fit beside the Source pane (an empty last row dropped),
  // vertically centred on it.
  if (toolbox) {
    int rows = std::min(kToolboxRows, (frame_h + 2) / kToolPitchY);
    if (rows > 0 && toolbox_row_empty(rows - 1)) --rows;
    L.toolbox_rows = std::max(0, rows);
    int h = std::max(0, kToolPitchY * L.toolbox_rows - 2);
    L.toolbox = {tool_x, top + (frame_h - h) / 2, kToolboxWidth, h};
    L.raised.push_back({L.toolbox.x - 2, L.toolbox.y - 2, L.toolbox.w + 4, L.toolbox.h + 4});
  }
  return L;
}

namespace {

WindowPlace limit_and_centre(const ui::Metrics& m, int w, int h) {
  WindowPlace p;
  p.w = std::min(w, m.screen_width);
  p.h = std::min(h, m.screen_height);
  if (m.screen_width - p.w >= 128 && m.screen_height - p.h >= 128) {
    p.x = (m.screen_width - p.w) / 2;
    p.y = (m.screen_height - p.h) / 2;
  } else {
    p.x = p.y = 0;
    p.w = m.screen_width;
    p.h = m.screen_height;
  }
  if (m.screen_width < 640 || m.screen_height < 200) p.maximised = true;
  return p;
}

}  // namespace

WindowPlace window_size1(const ui::Metrics& m) {
  WindowPlace p;
  p.w = m.screen_width;
  p.h = m.screen_height <= 200 ? m.screen_height : m.screen_height - line_height(m) - 44;
  return p;
}

WindowPlace window_size2(const ui::Metrics& m) {
  WindowPlace p;
  p.w = m.screen_width;
  p.h = m.screen_height;
  return p;
}

WindowPlace initial_window_place(const ui::Metrics& m, bool design3d, bool reduced) {
  if (reduced) {
    WindowPlace p = window_size1(m);
    if (m.screen_width < 640 || m.screen_height < 200) p.maximised = true;
    return p;
  }
  const int W = std::max(1, m.fixed.max_width);
  const int S = scroll_width(m);
  const int H = line_height(m);
  const int R = row_height(m);
  // Two panes of 44 characters beside the toolbox, and ten rows.
  int client_w = 88 * W + 2 * S + 49 + toolbox_take(design3d) - (design3d ? 0 : 21);
  int client_h = 4 * H + 10 * R + 78 - (design3d ? 0 : 27) + leading(m);
  int w = client_w + 2 * m.frame_width;
  int h = client_h + 2 * m.frame_height + m.caption_height + m.menu_height;
  return limit_and_centre(m, w, h);
}

}  // namespace kv
