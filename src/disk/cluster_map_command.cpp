// The cluster map command: DISKFAT (colour) or DISKFATMONO with the map of the chosen drive.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "disk/cluster_map.h"
#include "platform/ui.h"
#include "services/dialogs.h"
#include "services/messages.h"

namespace kv {
namespace {

constexpr int kMapGrid = 620;

// Without a backend the defaults of ClusterMapFonts stand; with one, each measure is held to at
// least 1, so that the layout never works with a zero size.
ClusterMapFonts map_fonts() {
  ClusterMapFonts f;
  if (ui::Backend* b = ui::backend()) {
    const ui::Metrics m = b->metrics();
    f.char_w = std::max(1, m.oem.max_width);
    f.line_h = std::max(1, m.oem.height);
    f.max_cell_h = std::max(1, m.window.height);
  }
  return f;
}

// `map_` is only a reference: run_cluster_map keeps the map alive until run_dialog returns, and
// the same map serves each repaint, so its kept layout carries over.
class ClusterMapProc : public ui::DialogProc {
 public:
  ClusterMapProc(char letter, ClusterMap& map, bool colour) : letter_(letter), map_(map), colour_(colour) {}
  void init(ui::DialogHost& h) override {
    char b[kTextMax];
    std::snprintf(b, sizeof b, text(2601), letter_);
    h.set_text(607, b);
    if (colour_) {
      // The legend fields are small grids of one cell in the class colours.
      const int legend[4] = {608, 609, 610, 611};
      for (int k = 0; k < 4; ++k) {
        if (ui::CellGrid* g = h.grid(legend[k])) {
          g->set_uniform(1, 1, {0, 0, g->width(), g->height()}, 0, 0);
          ui::Cell c;
          // Field 608 + k takes the class whose enum value is k, so the order of these ids and of
          // ClusterClass must stay in step.
          c.bg = c.fg = cluster_colour(static_cast<ClusterClass>(k), true, ClusterClass::Used);
          c.state = static_cast<uint8_t>(k);
          g->set(0, c);
        }
      }
    } else {
      h.set_check(504, true);
    }
    repaint(h);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1 || id == 2) {
      h.end(id == 1 ? 1 : 0);
      return;
    }
    if (!colour_ && id >= 504 && id <= 506) {
      // One pass sets the chosen button and clears the other two, so exactly one of 504 to 506
      // stays checked.
      for (int r = 504; r <= 506; ++r) h.set_check(r, r == id);
      shown_ = id == 504 ? ClusterClass::Used : id == 505 ? ClusterClass::Bad : ClusterClass::Reserved;
      repaint(h);
    }
  }

 private:
  void repaint(ui::DialogHost& h) {
    if (ui::CellGrid* g = h.grid(kMapGrid)) map_.paint(*g, colour_, shown_, map_fonts());
  }
  char letter_;
  ClusterMap& map_;
  bool colour_;
  ClusterClass shown_ = ClusterClass::Used;
};

}  // namespace

int run_cluster_map(char letter, bool colour) {
  DiskVolume v;
  if (volume_open(v, kMaxSlots, letter, 2)) return 1;
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(true);
  uint16_t* image = reinterpret_cast<uint16_t*>(volume_fat_image(v));
  int failed = 0;
  // The entries are unpacked one by one to 16 bits, stopping at the first failure; 354 clusters
  // fill image[2] to image[355].
  for (uint32_t c = 2; c < uint32_t(v.cluster_count) + 2 && !failed; ++c) failed = fat_get(v, c, image[c]);
  ClusterMap map;
  // Index 0 of the map is cluster 2. The classes are taken before volume_close because `image`
  // points to memory got from `v`.
  if (!failed) map.set_entries(image + 2, v.cluster_count, v.bytes_per_cluster);
  volume_close(v);
  if (ui::Backend* b = ui::backend()) b->set_wait_cursor(false);
  if (failed) return 1;
  ClusterMapProc p(letter, map, colour);
  run_dialog(colour ? "DISKFAT" : "DISKFATMONO", p);
  return 0;
}

void cluster_map_command(int) {
  char letter = select_drive_dialog(2602, 2603);
  if (!letter) return;
  // The colour design where a button's face and shadow differ, the monochrome one elsewhere.
  ui::Backend* b = ui::backend();
  // Without a backend there are no metrics to compare, and the colour design is taken.
  run_cluster_map(letter, !b || ui::colours_distinct(b->metrics()));
}

}  // namespace kv
