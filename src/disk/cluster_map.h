// The cluster map: every cluster's class from one pass over the FAT, laid out as cells of a
// size that fills the area, painted as one rectangle per run of equal colour in a row, with
// the outline and the scale beside it. The model is built once and kept between paints: a
// paint with the same area, design and chosen class changes nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "disk/disk_tools.h"
#include "platform/cell_grid.h"

namespace kv {

struct ClusterMapLayout {
  int cw = 0, ch = 0;   // cell size in pixels
  int columns = 0, rows = 0;
  int last_row = 0;     // cells in the last row
  bool empty() const { return columns <= 0 || rows <= 0; }
};

// The largest cells with which `clusters` cells fit in a w x h area beside a scale of five
// characters of width `char_w`, cells no higher than `max_cell_h`. An area too narrow for a
// single column gives an empty layout (nothing is painted).
ClusterMapLayout cluster_map_layout(uint32_t clusters, int w, int h, int char_w, int max_cell_h);

struct ClusterMapFonts {
  int char_w = 8;   // the widest character of the OEM font
  int line_h = 16;  // its line height
  int max_cell_h = 16;
};

class ClusterMap {
 public:
  // From the copy of the FAT entries of clusters 2 .. cluster_count + 1 (16-bit form).
  void set_entries(const uint16_t* entries, uint32_t count, uint32_t bytes_per_cluster);
  uint32_t cluster_count() const { return static_cast<uint32_t>(classes_.size()); }
  ClusterClass class_of(uint32_t index) const { return classes_[index]; }

  // Colour design, or monochrome with `shown` in black. Lays the grid out (one cell per
  // run) and draws the outline and scale; nothing when the area and choice are those of
  // the last paint. True when the grid was laid out anew.
  bool paint(ui::CellGrid& g, bool colour, ClusterClass shown, const ClusterMapFonts& f);
  const ClusterMapLayout& layout() const { return layout_; }
  int layouts_made() const { return layouts_made_; }

 private:
  std::vector<ClusterClass> classes_;
  uint32_t bytes_per_cluster_ = 0;
  ClusterMapLayout layout_;
  struct Key {
    int w = -1, h = -1;
    bool colour = true;
    ClusterClass shown = ClusterClass::Used;
    bool operator==(const Key&) const = default;
  } last_;
  int layouts_made_ = 0;
};

ui::Colour cluster_colour(ClusterClass c, bool colour, ClusterClass shown);

}  // namespace kv
