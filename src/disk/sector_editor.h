// The disk editor (window "Editeur de disque"): one 512-byte logical sector of a drive at a
// time in the hex view, loaded and written with the absolute sector transfer. The editor
// holds the drive's medium from start to quit, so a sector read from one disk is never
// written onto another; a boot or FAT sector is written only after a warning.
#pragma once
#include <cstdint>
#include <string>

namespace kv {

// The geometry the editor takes from the drive's boot sector when it starts.
struct SectorGeometry {
  uint32_t total_sectors = 0;
  uint32_t first_fat = 0;        // the reserved sectors
  uint32_t sectors_per_fat = 0;
  uint32_t fat_count = 0;
  uint32_t first_root = 0;
  uint32_t first_data = 0;
  uint32_t sectors_per_cluster = 1;
  uint32_t cluster_count = 0;
};

// The zone text of a sector ("Secteur d'amorçage", "FAT 1/2 (3)", ...), ANSI.
std::string sector_zone_text(const SectorGeometry& g, uint32_t sector);
// The sector a choice of the load dialog stands for: 504 boot, 505 FAT number, 506 root,
// 507 first data sector, 508 cluster number, 509 sector number.
uint32_t sector_for_choice(const SectorGeometry& g, int choice, uint32_t number);

// Command 9063.
void sector_editor_command(int id);

// What the editor holds (tests look at it).
struct SectorEditorState {
  bool open = false;
  char letter = 0;
  int64_t sector = -1;
  bool dirty = false;
};
SectorEditorState sector_editor_state();

}  // namespace kv
