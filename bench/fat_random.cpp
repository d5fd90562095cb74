// The long run of the random-operation test: many seeds and operations, each checked by the
// model, fsck.fat -n and an mtools read-back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/fat/random_ops.h"
#include "platform/dos/fat_drives.h"

// Gives each seed a new volume, runs random operations on it through the driver, then checks the
// closed image with the outside tools and once more through a new mount. A later check runs only
// while the error string is empty, so the first error is the one printed.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int seeds = argc > 1 ? std::atoi(argv[1]) : 20;
  int ops = argc > 2 ? std::atoi(argv[2]) : 3000;
  std::string dir = fs::temp_directory_path().string() + "/kv_bench_fat_random";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto t0 = std::chrono::steady_clock::now();
  int failures = 0;
  for (int s = 1; s <= seeds; ++s) {
    std::string img = dir + "/r.img", why;
    // mkfs.fat -C refuses to write over an existing file.
    fs::remove(img);
    // The seed also picks the volume: 1 and 2 use our formatter with 0 and 4, 3 gets a 20 MiB
    // FAT16 volume, and 4 starts over with 0.
    if (s % 3 == 0) {
      std::string cmd = "mkfs.fat -F 16 -C " + img + " 20480 >/dev/null";
      if (std::system(cmd.c_str()) != 0) return 1;
    } else if (kv::dos::fat_format_image(img, s % 3 == 1 ? 0 : 4, "", why) != 0) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    kv::dos::FatDrive d(kv::dos::DriveKind::Image);
    if (d.open_image(img, false, why) != 0) return 1;
    fatrandom::Runner r(d, static_cast<uint32_t>(s));
    std::string e = r.run(ops);
    // The tools open the image file themselves, so the drive lets go of it first.
    d.close_image();
    if (e.empty()) e = r.check_with_tools(img);
    if (e.empty() && d.open_image(img, false, why) == 0) e = r.check_with_drive();
    if (!e.empty()) {
      ++failures;
      std::printf("seed %d: %s\n", s, e.c_str());
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("random operations: %d seeds x %d ops, %d failures, %.1f s (fsck.fat and mtools as oracles)\n",
              seeds, ops, failures, secs);
  fs::remove_all(dir);
  return failures ? 1 : 0;
}
