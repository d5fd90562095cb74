// Writes 500 files of 1-4 KiB into a fresh 1.44 MB image and reads them back: our driver
// against mcopy on the same files, in the same run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"
#include "bench_clock.h"

// Generates the files once, in memory and on the host disk, then runs five rounds that time both
// sides on newly formatted images and keep the lowest time of each. Our side runs in this process
// and compares each file it reads back with the bytes in memory, while the mtools side is one
// shell command judged by its exit status.
int main() {
  namespace fs = std::filesystem;
  std::string dir = fs::temp_directory_path().string() + "/kv_bench_fat_files";
  fs::remove_all(dir);
  fs::create_directories(dir + "/in");
  fs::create_directories(dir + "/out");
  std::mt19937 rng(5);
  std::vector<std::string> names, data;
  for (int i = 0; i < 500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.DAT", i);
    // The remainder is 0 to 3072, so sizes run from 1024 to 4096 bytes; the fixed seed gives the
    // same files in every run.
    std::string d(1024 + rng() % 3073, '\0');
    for (auto& c : d) c = static_cast<char>(rng());
    names.push_back(name);
    data.push_back(d);
    std::ofstream(dir + "/in/" + name, std::ios::binary).write(d.data(), static_cast<std::streamsize>(d.size()));
  }
  std::string why;
  std::string ours = dir + "/ours.img", theirs = dir + "/theirs.img";
  const int rounds = 5;
  double t_ours = 1e9, t_theirs = 1e9;
  for (int r = 0; r < rounds; ++r) {
    fs::remove(ours);
    if (kv::dos::fat_format_image(ours, 0, "", why) != 0) { std::fprintf(stderr, "%s\n", why.c_str()); return 1; }
    double t0 = now();
    {
      // The inner block destroys the drive before the clock is read, so the unmount counts in our
      // time just as the sync counts in the mtools time.
      kv::dos::FatDrive d(kv::dos::DriveKind::Image);
      if (d.open_image(ours, false, why) != 0) { std::fprintf(stderr, "%s\n", why.c_str()); return 1; }
      if (d.make_dir("\\FILES")) return 1;  // the root holds only 224 entries
      for (size_t i = 0; i < names.size(); ++i) {
        int fh = -1;
        size_t put = 0;
        // A nonzero result stops the chain at that call, and a short write is a failure too.
        if (d.create("\\FILES\\" + names[i], 0, false, fh) || d.write(fh, data[i].data(), data[i].size(), put) ||
            put != data[i].size() || d.close(fh)) {
          std::fprintf(stderr, "write of %s failed\n", names[i].c_str());
          return 1;
        }
      }
      // Twice the largest file, so a read that returns too many bytes fails the size check instead
      // of being cut to the right length.
      std::vector<char> buf(8192);
      for (size_t i = 0; i < names.size(); ++i) {
        int fh = -1;
        size_t got = 0;
        if (d.open("\\FILES\\" + names[i], kv::dos::OpenMode::Read, fh) || d.read(fh, buf.data(), buf.size(), got) ||
            got != data[i].size() || std::string(buf.data(), got) != data[i]) {
          std::fprintf(stderr, "read of %s failed\n", names[i].c_str());
          return 1;
        }
        d.close(fh);
      }
    }  // unmount: synced
    t_ours = std::min(t_ours, now() - t0);

    fs::remove(theirs);
    kv::dos::fat_format_image(theirs, 0, "", why);
    fs::remove_all(dir + "/out");
    fs::create_directories(dir + "/out");
    t0 = now();
    std::string cmd = "MTOOLS_SKIP_CHECK=1 mmd -i " + theirs + " ::FILES && MTOOLS_SKIP_CHECK=1 mcopy -i " + theirs +
                      " " + dir + "/in/* ::FILES && MTOOLS_SKIP_CHECK=1 mcopy -n -i " + theirs + " '::FILES/*' " + dir +
                      "/out/ && sync -f " + theirs;
    if (std::system(cmd.c_str()) != 0) { std::fprintf(stderr, "mcopy failed\n"); return 1; }
    t_theirs = std::min(t_theirs, now() - t0);
  }
  std::printf("500 files of 1-4 KiB into a 1.44 MB image and back (best of %d)\n", rounds);
  std::printf("  ours  : %8.2f ms\n  mcopy : %8.2f ms\n  ratio : %.2fx faster than mtools\n", t_ours * 1e3,
              t_theirs * 1e3, t_theirs / t_ours);
  fs::remove_all(dir);
  return 0;
}
