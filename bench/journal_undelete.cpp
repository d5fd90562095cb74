// Undelete of 1,000 small files from the recovery journal on a 16 MB FAT16 image: the delete
// with recovery, the undelete of the whole directory, then fsck.fat -n; beside mcopy writing
// the same 1,000 files into a fresh image of the same kind.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fileops/copy_commands.h"
#include "fileops/step_engine.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/dos/machine.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "recovery/recovery_commands.h"
#include "services/messages.h"
#include "shell/options.h"
#include "shell/startup.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

static double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Clears the script before parsing, so that answers meant for one command do not stay in front of
// those for the next.
static void answers(const std::string& text) {
  std::string why;
  kv::ui::script().clear();
  kv::ui::script().parse(text, why);
}

// A command may only schedule its work as steps; run_pending_step is called until it returns
// false, which takes the place of a window's idle loop.
static void run_steps() {
  while (kv::run_pending_step()) {
  }
}

int main() {
  char tmpl[] = "/tmp/kv_bench_undeleteXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  std::string why;
  if (kv::setup::create_default_machine(root, nullptr, why) != 0) return 1;
  const std::string stage = root + "/stage/MANY";
  fs::create_directories(stage);
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/F%04d.TXT", i);
    // Sizes run from 1024 to 2047 bytes: file 28 gets 1024 + 1036 % 1024 = 1036 bytes of 'c'. With
    // 4 sectors of 512 bytes to a cluster, as formatted below, each file takes exactly one 2 KiB
    // cluster.
    std::ofstream(stage + name, std::ios::binary) << std::string(1024 + (i * 37) % 1024, char('a' + i % 26));
  }
  const std::string img = root + "/d.img", ref = root + "/ref.img";
  std::system(("mkfs.fat -F 16 -s 4 -C '" + img + "' 16384 >/dev/null 2>&1").c_str());
  std::system(("MTOOLS_SKIP_CHECK=1 mcopy -s -i '" + img + "' '" + stage + "' ::/ >/dev/null 2>&1").c_str());
  // Appended, to keep what create_default_machine wrote; the drive has to be listed before
  // kv::startup runs.
  std::ofstream(root + "/machine.ini", std::ios::app) << "D=image:d.img\n";

  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  if (kv::startup() != 0) return 1;
  kv::g_options.confirm_all = 0;
  kv::g_options.confirm_each = 0;
  kv::pane_reload(kv::source_pane(), 'D', "\\MANY", false);
  kv::Pane& p = kv::source_pane();
  for (int i = 0; i < p.count; ++i) kv::pane_set_selected(p, i, true);
  // The answers are queued before the command, since no user is there to press a button when the
  // dialog opens.
  answers("dialog DELETE\n check 334 1\n press 1\n");
  auto t0 = clock_type::now();
  kv::delete_command(9084);
  // The clock stops only after the steps have drained, so the figure covers the deleting itself.
  run_steps();
  double del = ms_since(t0);
  kv::set_cancel();
  run_steps();

  // A: and D: are the drives with sector access: D: is the second button.
  answers("dialog SETLFW\n press 556\n dialog UNDELETE2\n select 639 0\n press 641\n");
  // No steps are drained after this command: the figure is the time of the call alone.
  auto t1 = clock_type::now();
  kv::journal_undelete_command(9179);
  double ours = ms_since(t1);
  std::string msg = screen.message();
  // fsck.fat and mcopy open the image file themselves, so what the machine still holds in memory
  // has to reach it first.
  kv::dos::Machine::current()->flush_all();
  int fsck = std::system(("fsck.fat -n '" + img + "' >/dev/null 2>&1").c_str());
  fs::create_directories(root + "/back");
  // The shell's && makes this 0 only if the copy out of the image worked and diff found no
  // difference; -n lets mcopy overwrite without asking.
  int same = std::system(("MTOOLS_SKIP_CHECK=1 mcopy -s -n -i '" + img + "' ::/MANY '" + root +
                          "/back/' >/dev/null 2>&1 && diff -r '" + stage + "' '" + root + "/back/MANY' >/dev/null")
                             .c_str());
  kv::shutdown();
  kv::ui::set_backend(nullptr);

  // Formatted before the clock starts, so only mcopy is timed.
  std::system(("mkfs.fat -F 16 -s 4 -C '" + ref + "' 16384 >/dev/null 2>&1").c_str());
  auto t2 = clock_type::now();
  std::system(("MTOOLS_SKIP_CHECK=1 mcopy -s -i '" + ref + "' '" + stage + "' ::/ >/dev/null 2>&1").c_str());
  double theirs = ms_since(t2);

  std::printf("1000 files of 1-2 KiB on a 16 MB FAT16 image%s%s\n", msg.empty() ? "" : ", message: ", msg.c_str());
  std::printf("  delete with recovery          %8.1f ms\n", del);
  std::printf("  undelete from the journal     %8.1f ms\n", ours);
  std::printf("  mcopy of the same files       %8.1f ms\n", theirs);
  std::printf("  ratio undelete/mcopy          %8.2f\n", ours / theirs);
  std::printf("  fsck.fat -n afterwards        %s\n", fsck == 0 ? "clean" : "NOT CLEAN");
  std::printf("  files compared with diff -r   %s\n", same == 0 ? "identical" : "DIFFERENT");
  fs::remove_all(root);
  // Only the file system check and the comparison decide the exit status; the ratio does not.
  return fsck == 0 && same == 0 ? 0 : 1;
}
