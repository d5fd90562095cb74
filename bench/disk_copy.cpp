// Disk copy of a 1.44 MB floppy image onto three target disks through the copy command (one
// reading into the temporary disk file, then three target passes, each disk put in through
// the prompt's disk changer), five times, beside cp copying the image file three times.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "disk/disk_copy.h"
#include "platform/dos/fat_drives.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "services/dialogs.h"
#include "shell/startup.h"

using clock_type = std::chrono::steady_clock;

static double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

int main() {
  char tmpl[] = "/tmp/kv_bench_diskcopyXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  std::string why;
  auto formatter = [](const std::string& path, std::string& w) { return kv::dos::fat_format_image(path, 0, "A", w); };
  if (kv::setup::create_default_machine(root, formatter, why) != 0) return 1;
  // Data on every track of the source, past the system area.
  if (std::system(("dd if=/dev/urandom of='" + root + "/a.img' bs=512 seek=40 count=2840 "
                   "conv=notrunc 2>/dev/null").c_str()) != 0)
    return 1;
  std::string targets[3];
  for (int i = 0; i < 3; ++i) {
    targets[i] = root + "/t" + std::to_string(i) + ".img";
    if (kv::dos::fat_format_image(targets[i], 0, "", why) != 0) return 1;
  }
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  if (kv::startup() != 0) return 1;
  std::string answers = "dialog DISKFIRST\n select 445 0\n press 1\n";
  for (const std::string& t : targets)
    answers += "dialog DISKCOPY\n press 433\ndialog DISKCHG\n set 704 " + t +
               "\n press 1\ndialog DISKCOPY\n check 201 0\n press 1\n";
  answers += "dialog DISKCOPY\n press 2\n";
  constexpr int kRuns = 5;
  auto t0 = clock_type::now();
  for (int i = 0; i < kRuns; ++i) {
    kv::ui::script().clear();
    kv::ui::script().parse(answers, why);
    kv::disk_copy_command(9061);
    // The source goes back into the drive for the next run.
    kv::ui::script().clear();
    kv::ui::script().parse("dialog DISKCHG\n set 704 " + root + "/a.img\n press 1\n", why);
    kv::open_disk_changer('A', nullptr);
  }
  const double ours = ms_since(t0);
  if (std::system(("cmp -s '" + root + "/a.img' '" + targets[2] + "'").c_str()) != 0) {
    std::fprintf(stderr, "the last target is no copy of the source\n");
    return 1;
  }
  std::string cp = "true";
  for (int i = 0; i < 3; ++i) cp += " && cp '" + root + "/a.img' '" + root + "/c" + std::to_string(i) + ".img'";
  auto t1 = clock_type::now();
  for (int i = 0; i < kRuns; ++i)
    if (std::system(cp.c_str()) != 0) return 1;
  const double theirs = ms_since(t1);
  std::printf("disk copy 1.44 MB to 3 targets x%d: ours %.1f ms, cp x3 %.1f ms, ratio %.2f\n", kRuns,
              ours, theirs, ours / theirs);
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  std::system(("rm -rf '" + root + "'").c_str());
  return 0;
}
