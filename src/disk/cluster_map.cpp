// Layout and painting of the cluster map.
#include "disk/cluster_map.h"

#include <algorithm>
#include <cstdio>

namespace kv {

namespace {

// Tries one cell size. On success it fills `out`; on failure `out` is left as it was.
bool fits(uint32_t clusters, int w, int h, int char_w, int max_cell_h, int cw, int ch,
          ClusterMapLayout& out) {
  // Five characters and 2 pixels of the width are kept free for the scale on the right. With w =
  // 642 and char_w = 8, 600 pixels remain, which gives 60 columns of 10-pixel cells.
  const int columns = (w - 5 * char_w - 2) / cw;
  if (columns <= 0 || ch > max_cell_h) return false;
  // Never more columns than clusters, so a small volume makes a single row without empty places.
  const uint32_t cols = std::min<uint32_t>(static_cast<uint32_t>(columns), clusters);
  const uint32_t rows = (clusters + cols - 1) / cols;
  if (static_cast<uint64_t>(rows) * ch > static_cast<uint64_t>(std::max(0, h - 2))) {
    // A 1 x 1 cell is taken whatever the height: the map is then cut at the bottom.
    if (!(cw == 1 && ch == 1)) return false;
  }
  out.cw = cw;
  out.ch = ch;
  out.columns = static_cast<int>(cols);
  out.rows = static_cast<int>(rows);
  // 1000 clusters in 60 columns make 17 rows with 40 cells in the last; a remainder of 0 means
  // that the last row is full.
  const uint32_t rest = clusters % cols;
  out.last_row = static_cast<int>(rest ? rest : cols);
  return true;
}

}  // namespace

ClusterMapLayout cluster_map_layout(uint32_t clusters, int w, int h, int char_w, int max_cell_h) {
  ClusterMapLayout best;
  if (clusters == 0) return best;
  int cw = 1, ch = 1;
  // The height limit is raised to at least 1 here, so the smallest cell fails only when no column
  // fits; the layout is then empty.
  if (!fits(clusters, w, h, char_w, std::max(1, max_cell_h), cw, ch, best)) return {};
  for (;;) {
    int ncw = cw, nch = ch;
    // Width and height grow in turn: 1 x 1, 2 x 1, 2 x 2, 3 x 2. The first size that does not fit
    // ends the search, and the one before it is kept.
    if (ch < cw) ++nch;
    else ++ncw;
    ClusterMapLayout next;
    if (!fits(clusters, w, h, char_w, max_cell_h, ncw, nch, next)) break;
    best = next;
    cw = ncw;
    ch = nch;
  }
  return best;
}

void ClusterMap::set_entries(const uint16_t* entries, uint32_t count, uint32_t bytes_per_cluster) {
  classes_.resize(count);
  for (uint32_t i = 0; i < count; ++i) classes_[i] = cluster_class(entries[i]);
  bytes_per_cluster_ = bytes_per_cluster;
  // Forgetting the last key makes the next paint build the map again even at an unchanged size.
  last_ = Key{};
}

// Without colour only the class `shown` stands out, in black; all others are white.
ui::Colour cluster_colour(ClusterClass c, bool colour, ClusterClass shown) {
  if (!colour) return c == shown ? ui::Colour::Black : ui::Colour::White;
  switch (c) {
    case ClusterClass::Free: return ui::Colour::Green;
    case ClusterClass::Used: return ui::Colour::Blue;
    case ClusterClass::Bad: return ui::Colour::Red;
    case ClusterClass::Reserved: return ui::Colour::Yellow;
  }
  return ui::Colour::White;
}

// Returns false without touching the grid when its size, the colour mode and the shown class are
// those of the last paint.
bool ClusterMap::paint(ui::CellGrid& g, bool colour, ClusterClass shown, const ClusterMapFonts& f) {
  const Key key{g.width(), g.height(), colour, shown};
  if (key == last_) return false;
  last_ = key;
  ++layouts_made_;
  const uint32_t n = cluster_count();
  layout_ = cluster_map_layout(n, g.width(), g.height(), f.char_w, f.max_cell_h);
  if (layout_.empty()) {
    g.set_rects({});
    g.set_decorations({}, {});
    return true;
  }
  const ClusterMapLayout& L = layout_;
  // One cell per run of equal colour in a row.
  std::vector<ui::Rect> rects;
  std::vector<ui::Cell> cells;
  for (uint32_t start = 0; start < n;) {
    // A run stops at the end of its row: with 60 columns, one starting at cluster 130 ends at 180
    // at the latest.
    const uint32_t row_end = std::min<uint32_t>(n, (start / L.columns + 1) * uint32_t(L.columns));
    const ui::Colour c = cluster_colour(classes_[start], colour, shown);
    uint32_t end = start + 1;
    while (end < row_end && cluster_colour(classes_[end], colour, shown) == c) ++end;
    const int col = static_cast<int>(start % L.columns), row = static_cast<int>(start / L.columns);
    rects.push_back({col * L.cw, row * L.ch, static_cast<int>(end - start) * L.cw, L.ch});
    ui::Cell cell;
    cell.mark = ui::CellMark::Char;
    cell.bg = c;
    cell.fg = c;
    // Runs are joined by colour, so without colour one may hold several classes; the state is that
    // of its first cluster.
    cell.state = static_cast<uint8_t>(classes_[start]);
    cells.push_back(cell);
    start = end;
  }
  g.set_rects(std::move(rects));
  g.set_cells(0, cells);

  std::vector<ui::GridLine> lines;
  std::vector<ui::GridText> texts;
  const int right = L.columns * L.cw, bottom = L.rows * L.ch, last_right = L.last_row * L.cw;
  const int above = (L.rows - 1) * L.ch;
  auto line = [&](int x1, int y1, int x2, int y2) { lines.push_back({x1, y1, x2, y2, ui::Colour::Black}); };
  // The outline follows the last row: along its bottom to the last cluster, up one row, then out
  // to the right edge. With a full last row that step has no length.
  line(0, 0, 0, bottom);
  line(0, bottom, last_right, bottom);
  line(last_right, bottom, last_right, above);
  line(last_right, above, right, above);
  line(right, above, right, 0);
  line(right, 0, 0, 0);

  // The scale: a mark every s units (1 MB above 5 MB, else 1 KB), s a multiple of 5 with
  // more than a line and a margin between two marks.
  const uint64_t size = uint64_t(n) * bytes_per_cluster_;
  const uint64_t unit = size > 0x4FFFFF ? 1048576 : 1024;
  const uint64_t units = size / unit;
  // Also keeps the divisions below from a cluster size of 0; a volume smaller than one unit gets
  // no scale.
  if (bytes_per_cluster_ && units) {
    uint64_t s = 5;
    // Pixels between two marks: bytes to clusters, to rows, to height. A step of 5 MB with
    // 2048-byte clusters is 2560 clusters, in 64 columns 40 rows, at 4 pixels each 160.
    auto spacing = [&](uint64_t step) {
      return double(step) * double(unit) / double(bytes_per_cluster_) / double(L.columns) * L.ch;
    };
    while (spacing(s) <= f.line_h + 5 && s < units) s += 5;
    const int x1 = right + 4, x2 = right + 2 + 5 * f.char_w;
    for (uint64_t t = s; t < units; t += s) {
      const uint64_t cluster = t * unit / bytes_per_cluster_;
      const uint64_t row = cluster / uint64_t(L.columns);
      // The mark sits at the lower edge of its cluster's row. In the last row it would fall on the
      // bottom of the map, so the scale ends before it.
      if (row + 1 >= uint64_t(L.rows)) break;
      const int y = static_cast<int>((row + 1) * uint64_t(L.ch));
      line(x1, y, x2, y);
      // Three strokes, longer with each step away from the map, form an arrowhead pointing at it;
      // narrow fonts leave it out.
      if (f.char_w > 7) {
        line(x1 + 1, y - 1, x1 + 1, y + 1);
        line(x1 + 2, y - 2, x1 + 2, y + 2);
        line(x1 + 3, y - 3, x1 + 3, y + 3);
      }
      char b[24];
      std::snprintf(b, sizeof b, "%d", static_cast<int>(t));
      texts.push_back({x2, y - f.line_h, b, ui::Colour::Black, 2});
    }
  }
  g.set_decorations(std::move(lines), std::move(texts));
  return true;
}

}  // namespace kv
