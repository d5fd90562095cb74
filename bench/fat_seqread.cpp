// Sequential read of a 32 MB file from a FAT16 image through our driver, against cat of the
// same bytes from a host file, in the same run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/fat/fat_drive.h"
#include "bench_clock.h"

// Prepares one file of random bytes and a FAT16 image holding a copy of it, then times both
// readers in five rounds and keeps the lowest time of each. Our time covers mount, open, read and
// close; the time of cat includes starting a shell.
int main() {
  namespace fs = std::filesystem;
  std::string dir = fs::temp_directory_path().string() + "/kv_bench_fat_seq";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const size_t size = 32u << 20;
  {
    std::string d(size, '\0');
    std::mt19937 rng(9);
    for (size_t i = 0; i < size; i += 4) *reinterpret_cast<uint32_t*>(&d[i]) = rng();
    std::ofstream(dir + "/big.bin", std::ios::binary).write(d.data(), static_cast<std::streamsize>(d.size()));
  }
  std::string img = dir + "/vol.img";
  // The driver reads a volume made by other tools. 65536 is in KiB, so the volume is 64 MiB.
  std::string mk = "mkfs.fat -F 16 -C " + img + " 65536 >/dev/null && MTOOLS_SKIP_CHECK=1 mcopy -i " + img + " " +
                   dir + "/big.bin ::BIG.BIN";
  if (std::system(mk.c_str()) != 0) { std::fprintf(stderr, "mkfs.fat / mcopy failed\n"); return 1; }
  const int rounds = 5;
  double t_ours = 1e9, t_cat = 1e9;
  for (int r = 0; r < rounds; ++r) {
    double t0 = now();
    kv::dos::FatDrive d(kv::dos::DriveKind::Image);
    std::string why;
    if (d.open_image(img, true, why) != 0) { std::fprintf(stderr, "%s\n", why.c_str()); return 1; }
    int fh = -1;
    if (d.open("\\BIG.BIN", kv::dos::OpenMode::Read, fh)) return 1;
    // If each read fills the buffer, 33,554,432 bytes take 546 full reads and one of 8192 bytes;
    // one more read returns 0 and ends the loop.
    std::vector<char> buf(61440);
    size_t total = 0, got = 0;
    do {
      if (d.read(fh, buf.data(), buf.size(), got)) return 1;
      total += got;
    } while (got);
    d.close(fh);
    d.close_image();
    t_ours = std::min(t_ours, now() - t0);
    // A read that stops early would otherwise pass for a fast one.
    if (total != size) { std::fprintf(stderr, "read %zu bytes\n", total); return 1; }
    t0 = now();
    std::string cmd = "cat " + dir + "/big.bin > /dev/null";
    if (std::system(cmd.c_str()) != 0) return 1;
    t_cat = std::min(t_cat, now() - t0);
  }
  double mb = size / 1048576.0;
  std::printf("sequential read of a 32 MB file (best of %d, 61440-byte reads)\n", rounds);
  // The time of cat over ours equals our speed over that of cat: 0.50 means half as fast.
  std::printf("  ours (FAT16 image) : %8.1f MB/s\n  cat (host file)    : %8.1f MB/s\n  ratio              : %.2f of cat\n",
              mb / t_ours, mb / t_cat, t_cat / t_ours);
  fs::remove_all(dir);
  return 0;
}
