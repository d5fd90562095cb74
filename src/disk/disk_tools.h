// The disk structure tools of the disk menu: information, cluster map, purge, bad-cluster
// scan, volume label. Each takes its drive from the drive chooser and works on the drive's
// DiskVolume.
#pragma once
#include <cstdint>
#include <string>

#include "disk/disk_volume.h"

namespace kv {

void disk_info_command(int id);
void cluster_map_command(int id);
void purge_command(int id);
void bad_cluster_command(int id);
void label_command(int id);
void system_disk_command(int id);
// The map of a drive in the colour design or the monochrome one: 0, or 1 when the volume
// or its FAT could not be read (message shown).
int run_cluster_map(char letter, bool colour);

// SETLFW with a caption and a line (message numbers): the drive letter 'A'..'Z', or 0.
char select_drive_dialog(int caption, int line);

// The class of a cluster from its FAT entry in the 16-bit form.
enum class ClusterClass : uint8_t { Free, Used, Bad, Reserved };
inline ClusterClass cluster_class(uint16_t entry) {
  if (entry == 0) return ClusterClass::Free;
  if (entry == 0xFFF7) return ClusterClass::Bad;
  if (entry >= 0xFFF0 && entry <= 0xFFF6) return ClusterClass::Reserved;
  return ClusterClass::Used;
}

struct ClusterCounts {
  uint32_t free = 0, used = 0, bad = 0, reserved = 0;
};
// Counts the FAT entries of clusters 2 .. cluster_count + 1: 0, or 1 when a FAT sector
// could not be read (its message shown).
int count_clusters(DiskVolume& v, ClusterCounts& out);

// The DOS label of a drive ("" when none): 0, or 2008 when it cannot be read.
int read_dos_label(char letter, std::string& out);

// Writes (label of 11 characters) or removes (label empty) the label entry of the root
// directory. 0, or 1 after its message (2079, 2080, 2115, the volume_open messages).
int write_volume_label(int drive_index, const std::string& label);

}  // namespace kv
