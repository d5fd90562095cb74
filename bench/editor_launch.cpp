// Opening and saving a 20049-byte file in the text editor (against cp of the same file):
// through the tests' edit box and, where the window is built, through the real Qt edit box
// with one character typed and the box drawn. Starting /bin/true through the program menu's
// launcher against posix_spawn of /bin/true started directly. Best of several rounds.
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "fileops/work_input.h"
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

#ifdef KV_BENCH_QT_BOX
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>

#include "platform/qt/qt_edit_control.h"
#include "bench_clock.h"
#endif

extern char** environ;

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

  // The same through the commands as a user gives them: "Editer" on the cursor file, one
  // character typed over, F2 with "Remplacer" in the question, "Quitter".
  kv::pane_reload(kv::source_pane(), 'C', "\\WORK", false);
  kv::Pane& p = kv::source_pane();
  const int row = kv::pane_find_entry(p, "F", "TXT") - p.top;
  if (row < 0) return std::fprintf(stderr, "no F.TXT in the pane\n"), 1;
  double commands = 1e9;
  for (int r = 0; r < rounds; ++r) {
    // The pane's cursor is where the mouse stands; the closed window took it away.
    p.cursor_row = row;
    const double t = now();
    kv::dispatch_command(9096);
    if (!kv::editor_open()) return std::fprintf(stderr, "round %d: the editor did not open: %s\n", r, screen.message().c_str()), 1;
    screen.edit().set_selection(text.size() / 2, text.size() / 2 + 1);
    kv::work_window_char(r % 2 ? 'x' : 'y');
    std::string why;
    if (kv::ui::script().parse("dialog EXISTS\n  press 1\n", why) != 0) return 1;
    kv::dispatch_command(9043);
    if (screen.edit().modified()) return std::fprintf(stderr, "not saved\n"), 1;
    kv::dispatch_command(9035);
    if (kv::editor_open()) return std::fprintf(stderr, "the editor stayed open\n"), 1;
    commands = std::min(commands, now() - t);
  }
  std::printf("editor through its commands (open, one key, save, quit): %.2f ms   cp %.2f ms   ratio %.2f (goal: under 50 ms)\n",
              commands * 1e3, cp * 1e3, cp / commands);

#ifdef KV_BENCH_QT_BOX
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "editor_launch";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    kv::qtb::QtEditControl box(&window, [] { return 0; });
    auto* widget = window.findChild<QPlainTextEdit*>("edit162");
    window.show();
    double qt = 1e9;
    for (int r = 0; r < rounds; ++r) {
      const double t = now();
      kv::EditorLoad l;
      if (kv::editor_read_file("C:\\WORK\\F.TXT", &l) != 0 || l.too_long) return 1;
      box.set_text(l.bytes);
      box.show(true, {0, 0, 800, 600});
      // One character of the middle line typed over, the box drawn.
      box.set_selection(l.bytes.size() / 2, l.bytes.size() / 2 + 1);
      const QString ch = r % 2 ? "x" : "y";
      QKeyEvent press(QEvent::KeyPress, r % 2 ? Qt::Key_X : Qt::Key_Y, Qt::NoModifier, ch);
      QApplication::sendEvent(widget, &press);
      widget->viewport()->repaint();
      QApplication::processEvents();
      const std::string back = box.text();
      if (back.size() != l.bytes.size()) return 1;
      if (kv::fs_save_replacing("C:\\WORK\\F.TXT", back.data(), back.size()) != 0) return 1;
      qt = std::min(qt, now() - t);
    }
    std::printf("editor open + one key + draw + save through the Qt edit box: %.2f ms   cp %.2f ms   ratio %.2f (goal: under 50 ms)\n",
                qt * 1e3, cp * 1e3, cp / qt);
  }
#endif

  screen.set_real_launch(true);
  double launch = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const double t = now();
    if (kv::launch_command_line("/bin/true", kv::ui::kShowNormal) != 0) return 1;
    launch = std::min(launch, now() - t);
  }
  // posix_spawn returns once the child has called exec, as ours does; the second figure
  // also waits for /bin/true to end.
  double spawned = 1e9, direct = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const double t = now();
    pid_t pid;
    char prog[] = "/bin/true";
    char* argv[] = {prog, nullptr};
    if (posix_spawn(&pid, prog, nullptr, nullptr, argv, environ) != 0) return 1;
    spawned = std::min(spawned, now() - t);
    int st;
    waitpid(pid, &st, 0);
    direct = std::min(direct, now() - t);
  }
  std::printf("starting /bin/true: ours %.3f ms (until exec succeeded)   posix_spawn %.3f ms (until exec)   "
              "posix_spawn+wait %.3f ms\n  launcher overhead: %.3f ms against posix_spawn, %.3f ms against spawn+wait\n",
              launch * 1e3, spawned * 1e3, direct * 1e3, (launch - spawned) * 1e3, (launch - direct) * 1e3);
  kv::shutdown();
  kv::ui::set_backend(nullptr);
  std::system(("rm -rf " + root).c_str());
  return 0;
}
