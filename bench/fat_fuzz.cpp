// The long run of the FAT fuzz loop: mutated images mounted, walked, read and written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tools/fuzz_fat.h"
#include "platform/dos/fat_drives.h"

// Builds one small floppy image through the driver, hands its bytes to the fuzz loop with a seed
// and an iteration count, and prints the loop's counters. The loop's error string decides the exit
// code: empty gives 0, while text is printed and gives 1.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int iterations = argc > 1 ? std::atoi(argv[1]) : 5000;
  uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 1;
  std::string dir = fs::temp_directory_path().string() + "/kv_bench_fat_fuzz";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string base = dir + "/base.img", why;
  if (kv::dos::fat_format_image(base, 0, "FUZZ", why) != 0) return 1;
  {
    kv::dos::FatDrive d(kv::dos::DriveKind::Image);
    if (d.open_image(base, false, why) != 0) return 1;
    d.make_dir("\\SUB");
    for (int i = 0; i < 20; ++i) {
      int fh = -1;
      size_t put = 0;
      // Sizes grow by 700 bytes: file 0 is empty and lies in the root, file 1 holds 700 times 'b'
      // and goes into \SUB, file 19 holds 13,300 bytes.
      std::string data(static_cast<size_t>(i) * 700, static_cast<char>('a' + i));
      if (d.create((i % 2 ? "\\SUB\\F" : "\\F") + std::to_string(i), 0, false, fh) == 0) {
        d.write(fh, data.data(), data.size(), put);
        d.close(fh);
      }
    }
  }
  auto t0 = std::chrono::steady_clock::now();
  fatfuzz::Stats st;
  std::string e = fatfuzz::run(fatfuzz::get_file(base), dir + "/m.img", seed, iterations, st);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("fuzz: %d images (%d mounted, %d refused), %ld entries, %ld bytes read, %.1f s%s%s\n",
              st.iterations, st.mounted, st.refused, st.entries, st.bytes_read, secs,
              e.empty() ? "" : ", FAILED: ", e.c_str());
  fs::remove_all(dir);
  return e.empty() ? 0 : 1;
}
