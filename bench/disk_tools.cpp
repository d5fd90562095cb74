// The cluster map of a 65k-cluster FAT16 image (one FAT pass and the rectangles painted) and
// purge of a 32 MB image, the latter against dd writing zeros over the same free space.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "disk/cluster_map.h"
#include "disk/disk_tools.h"
#include "platform/dos/machine.h"
#include "platform/headless/headless_backend.h"
#include "platform/script.h"
#include "platform/ui.h"
#include "services/fs.h"
#include "bench_clock.h"

int main() {
  namespace fs = std::filesystem;
  const std::string dir = fs::temp_directory_path().string() + "/kv_bench_disk_tools";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string big = dir + "/big.img", purge = dir + "/purge.img", copy = dir + "/dd.img";
  // 65524 clusters of 512 bytes, half of them used by fragmented files.
  std::string mk = "mkfs.fat -F 16 -s 1 -C " + big + " 32800 >/dev/null && mkfs.fat -F 16 -s 4 -C " + purge +
                   " 32768 >/dev/null && head -c 3000000 /dev/urandom > " + dir + "/f && for i in 1 2 3 4 5; do "
                   "MTOOLS_SKIP_CHECK=1 mcopy -i " + big + " " + dir + "/f ::F$i; MTOOLS_SKIP_CHECK=1 mcopy -i " +
                   purge + " " + dir + "/f ::F$i; done && MTOOLS_SKIP_CHECK=1 mdel -i " + big + " ::F2 ::F4";
  if (std::system(mk.c_str()) != 0) {
    std::fprintf(stderr, "mkfs.fat / mcopy failed\n");
    return 1;
  }
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  kv::dos::Machine m;
  kv::dos::Machine::set_current(&m);
  std::string why;
  if (m.mount({'D', "image", big, "", false}, why) || m.mount({'E', "image", purge, "", false}, why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  kv::scan_drives();

  // The map: the FAT pass into the image, the runs laid out on a 1200 x 700 area.
  double t0 = now();
  kv::DiskVolume v;
  if (kv::volume_open(v, kv::kMaxSlots, 'D', 2)) return 1;
  uint16_t* image = reinterpret_cast<uint16_t*>(kv::volume_fat_image(v));
  for (uint32_t c = 2; c < uint32_t(v.cluster_count) + 2; ++c)
    if (kv::fat_get(v, c, image[c])) return 1;
  const double t_fat = now() - t0;
  kv::ClusterMap map;
  map.set_entries(image + 2, v.cluster_count, v.bytes_per_cluster);
  const uint32_t clusters = v.cluster_count;
  kv::volume_close(v);
  kv::ui::CellGrid g;
  g.set_size(1200, 700);
  t0 = now();
  map.paint(g, true, kv::ClusterClass::Used, {});
  const double t_paint = now() - t0;
  std::printf("cluster map: %u clusters, FAT pass %.2f ms, layout %.2f ms, %d rectangles for %d rows\n",
              clusters, t_fat * 1e3, t_paint * 1e3, g.count(), map.layout().rows);

  // Purge through the command against dd over the same free sectors.
  fs::copy_file(purge, copy);
  std::string answers = "dialog SETLFW\n  press 556\ndialog DISKCLEAN2\n  press 1\n";
  if (kv::ui::script().parse(answers, why)) return 1;
  t0 = now();
  kv::purge_command(9059);
  const double t_purge = now() - t0;
  // The free area of the copy: from the first cluster after the files to the end.
  std::string dd;
  const uintmax_t size = fs::file_size(copy);
  const uintmax_t used_end = 64 * 1024 + 5 * 3000000ull;  // past the FATs, root and the files
  t0 = now();
  dd = "dd if=/dev/zero of=" + copy + " bs=512 seek=" + std::to_string(used_end / 512) + " count=" +
       std::to_string((size - used_end) / 512) + " conv=notrunc status=none";
  if (std::system(dd.c_str()) != 0) return 1;
  const double t_dd = now() - t0;
  std::printf("purge of a 32 MB image: %.1f ms, dd (512-byte writes) over the same free space %.1f ms, "
              "ratio %.2f\n", t_purge * 1e3, t_dd * 1e3, t_purge / t_dd);
  kv::dos::Machine::set_current(nullptr);
  kv::ui::set_backend(nullptr);
  fs::remove_all(dir);
  return 0;
}
