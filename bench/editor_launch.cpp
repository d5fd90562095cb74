// Opening and saving a 20049-byte file in the text editor (against cp of the same file), and
// starting /bin/true through the program menu's launcher (against posix_spawn + waitpid of
// /bin/true started directly), best of several rounds.
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "panes/pane_select_cursor.h"
#include "platform/headless/headless_backend.h"
#include "platform/launcher.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "platform/ui.h"
#include "programs/launch.h"
#include "services/fs_save.h"
#include "shell/main_handler.h"
#include "shell/startup.h"
#include "viewing/text_editor.h"

extern char** environ;

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/kv_bench_editor.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  setenv("KV_MACHINE", root.c_str(), 1);
  kv::headless::HeadlessBackend screen;
  kv::ui::set_backend(&screen);
  std::string why;
  if (kv::setup::create_default_machine(root, nullptr, why) != 0) return 1;
  const std::string c = root + "/c";
  std::string text;
  for (int i = 0; text.size() < kv::kEditorMaxBytes; ++i) text += "ligne " + std::to_string(i) + "\r\n";
  text.resize(kv::kEditorMaxBytes);
  ::mkdir((c + "/WORK").c_str(), 0755);
  std::ofstream(c + "/WORK/F.TXT", std::ios::binary) << text;
  if (kv::startup() != 0) return 1;
  // The editor's own load and save (the edit control of the tests' screen in between).
  const int rounds = 20;
  double ours = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const double t = now();
    kv::EditorLoad l;
    if (kv::editor_read_file("C:\\WORK\\F.TXT", &l) != 0 || l.too_long) return 1;
    screen.edit().set_text(l.bytes);
    const std::string back = screen.edit().text();
    if (kv::fs_save_replacing("C:\\WORK\\F.TXT", back.data(), back.size()) != 0) return 1;
    ours = std::min(ours, now() - t);
  }
  double cp = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const double t = now();
    if (std::system(("cp " + c + "/WORK/F.TXT " + c + "/WORK/G.TXT").c_str()) != 0) return 1;
    cp = std::min(cp, now() - t);
  }
  std::printf("editor open + save of %zu bytes: ours %.2f ms   cp %.2f ms   ratio %.2f (goal: under 50 ms)\n",
              text.size(), ours * 1e3, cp * 1e3, cp / ours);

  screen.set_real_launch(true);
  double launch = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const double t = now();
    if (kv::launch_command_line("/bin/true", kv::ui::kShowNormal) != 0) return 1;
    launch = std::min(launch, now() - t);
  }
  double direct = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const double t = now();
    pid_t pid;
    char prog[] = "/bin/true";
    char* argv[] = {prog, nullptr};
    if (posix_spawn(&pid, prog, nullptr, nullptr, argv, environ) != 0) return 1;
    int st;
    waitpid(pid, &st, 0);
    direct = std::min(direct, now() - t);
  }
  std::printf("starting /bin/true: ours %.3f ms (until exec succeeded)   posix_spawn+wait %.3f ms   overhead %.3f ms\n",
              launch * 1e3, direct * 1e3, (launch - direct) * 1e3);
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  std::system(("rm -rf " + root).c_str());
  return 0;
}
