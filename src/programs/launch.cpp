// Turning a DOS command line into a host program start.
#include "programs/launch.h"

#include <cctype>
#include <cstring>

#include "panes/pane_model.h"
#include "platform/codepage.h"
#include "platform/dos/machine.h"
#include "platform/ui.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

// Turns a typed or prepared command line into a host start in two steps. resolve_command_line
// fills a LaunchRequest from the words, mapping DOS paths to host paths through host_of and the
// current dos::Machine; launch_request then hands it to the UI backend. launch_command_line and
// launch_words chain these steps and show a resolving error. accessory_host_program stands apart
// and only searches PATH. The callback in g_minimise_ask is optional; while it is null, no start
// minimises the window.
bool (*g_minimise_ask)() = nullptr;

bool is_drive_path(const std::string& w) {
  return w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0]));
}

// Host path of a DOS path; 3800 when its drive keeps files inside an image, 2090 when the
// drive is unknown or the path cannot be made.
int host_of(const std::string& dos_path, std::string* host) {
  dos::Machine* m = dos::Machine::current();
  if (!m) return 2090;
  int drive = 0;
  std::string inside;
  if (m->resolve(dos_path, drive, inside) != 0) return 2090;
  *host = m->host_path(dos_path);
  if (host->empty()) return 3800;
  return 0;
}

// The DOS current directory ("C:\DIR"), drive letter first.
std::string dos_current_dir() {
  dos::Machine* m = dos::Machine::current();
  if (!m) return {};
  std::string dir;
  const int d = m->current_drive();
  // current_dir counts drives from 1 but current_drive from 0: for C: d is 2 and 3 is passed.
  if (m->current_dir(d + 1, dir) != 0) return {};
  return std::string(1, static_cast<char>('A' + d)) + ":\\" + dir;
}

// Changes A to Z alone, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

void set_minimise_on_launch(bool (*ask)()) { g_minimise_ask = ask; }

// Quotes have no special meaning: "b c" typed in quotes becomes two words. Runs of blanks yield no
// empty word.
std::vector<CallWord> split_command_line(const std::string& text) {
  std::vector<CallWord> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    if (j > i) out.push_back({text.substr(i, j - i), false});
    i = j;
  }
  return out;
}

std::string command_line_text(const std::vector<CallWord>& words) {
  std::string s;
  for (const auto& w : words) {
    if (!s.empty()) s += ' ';
    s += w.text;
  }
  return s;
}

// The program is settled first, then the arguments. An error can come after argv or cwd has been
// filled in part, so out counts only when 0 is returned.
int resolve_command_line(const std::vector<CallWord>& in, ui::LaunchRequest* out) {
  std::vector<CallWord> words;
  // With empty words gone, words[0].text has at least one character, which the later [0] and
  // back() rely on.
  for (const auto& w : in)
    if (!w.text.empty()) words.push_back(w);
  out->argv.clear();
  out->cwd.clear();
  // A lone "X:" first makes that drive's current directory the starting point.
  // Bare names are looked for, and run, in the Source pane's directory when it shows one.
  std::string base_dir = dos_current_dir();
  if (const Pane& p = source_pane(); p.state == kPaneValid && p.drive)
    base_dir = std::string(1, p.drive) + ":" + p.path;
  if (!words.empty() && words[0].text.size() == 2 && is_drive_path(words[0].text)) {
    std::string dir;
    dos::Machine* m = dos::Machine::current();
    const int d = cp::ansi_upper(static_cast<unsigned char>(words[0].text[0])) - 'A';
    if (!m || m->current_dir(d + 1, dir) != 0) return 2090;
    base_dir = std::string(1, static_cast<char>('A' + d)) + ":\\" + dir;
    // The drive word is used up here: "D: EDIT" goes on as "EDIT" based in the current directory
    // of D:, and a lone "D:" ends in 2090 below.
    words.erase(words.begin());
  }
  if (words.empty()) return 2090;
  const std::string& prog = words[0].text;
  std::string program;
  const size_t slash = prog.rfind('\\');
  if (slash != std::string::npos || is_drive_path(prog)) {
    // The program's own file; its directory becomes the child's.
    std::string dos_prog = prog;
    if (!is_drive_path(dos_prog)) {
      if (base_dir.empty()) return 2090;
      // With base "D:\WORK", "\BIN\X.EXE" takes only the drive and becomes "D:\BIN\X.EXE", while
      // "SUB\X.EXE" becomes "D:\WORK\SUB\X.EXE".
      dos_prog = dos_prog[0] == '\\' ? base_dir.substr(0, 2) + dos_prog : base_dir + "\\" + dos_prog;
    }
    if (dos_prog.back() == '\\') return 2090;
    if (const int r = host_of(dos_prog, &program)) return r;
    if (fs_exists(dos_prog.c_str()) != 0) return 2090;
    std::string dos_dir = dos_prog.substr(0, dos_prog.rfind('\\'));
    // For "C:\X.EXE" the cut leaves "C:", which in DOS means the drive's current directory; the
    // backslash makes it the root.
    if (dos_dir.size() == 2) dos_dir += '\\';
    std::string host_dir;
    if (host_of(dos_dir, &host_dir) == 0) out->cwd = host_dir;
  } else {
    if (!base_dir.empty()) {
      std::string here = base_dir + (base_dir.back() == '\\' ? "" : "\\") + prog;
      std::string host;
      if (fs_exists(here.c_str()) == 0 && host_of(here, &host) == 0) program = host;
      // Set even when the program is then found on PATH, so it still runs in base_dir.
      if (host_of(base_dir, &host) == 0) out->cwd = host;
    }
    if (program.empty()) {
      std::string name = lower(cp::ansi_to_utf8(prog));
      program = ui::find_on_path(name);
      // "NOTEPAD.EXE" is tried as "notepad.exe", then as "notepad". The size test keeps a bare
      // ".exe" from becoming an empty name.
      for (const char* ext : {".exe", ".com", ".bat"}) {
        const size_t n = std::strlen(ext);
        if (program.empty() && name.size() > n && name.compare(name.size() - n, n, ext) == 0)
          program = ui::find_on_path(name.substr(0, name.size() - n));
      }
    }
    if (program.empty()) return 2090;
  }
  out->argv.push_back(program);
  for (size_t k = 1; k < words.size(); ++k) {
    const CallWord& w = words[k];
    std::string arg;
    // Without dos_path, only a word starting like "C:\" is taken as a path; "C:" or "C:FILE" goes
    // over as typed.
    if (w.dos_path || (is_drive_path(w.text) && w.text.size() > 2 && w.text[2] == '\\')) {
      const int r = host_of(w.text, &arg);
      if (r == 3800) return r;
      if (r != 0) arg = cp::ansi_to_utf8(w.text);  // not a drive of ours: as typed
    } else {
      arg = cp::ansi_to_utf8(w.text);
    }
    out->argv.push_back(arg);
  }
  return 0;
}

int launch_words(const std::vector<CallWord>& words, int show) {
  ui::LaunchRequest req;
  req.show = show;
  if (const int r = resolve_command_line(words, &req)) {
    show_error(r);
    return r;
  }
  return launch_request(req);
}

int launch_request(const ui::LaunchRequest& req) {
  ui::Backend* b = ui::backend();
  if (!b) return 2090;
  if (g_minimise_ask && g_minimise_ask()) b->minimise_main_window();
  std::string why;
  if (b->launch(req, &why) != 0) {
    show_error(2090);
    return 2090;
  }
  return 0;
}

std::string accessory_host_program(const std::string& dos_name) {
  struct Standin {
    const char* dos;
    const char* host[6];
  };
  // Order is preference: a later name counts only when the earlier ones are not on PATH. Each row
  // needs its nullptr, where the search stops, so six slots hold five names at most. The DOS names
  // are compared exactly, so dos_name must come in lower case.
  static const Standin kStandins[] = {
      {"calc.exe", {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk", "xcalc", nullptr}},
      {"clipbrd.exe", {"xclipboard", "copyq", "diodon", nullptr}},
      {"control.exe", {"gnome-control-center", "systemsettings", "xfce4-settings-manager", "lxqt-config", nullptr}},
      {"command.com", {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "xterm", nullptr}},
      {"pifedit.exe", {nullptr}},
      {"pbrush.exe", {"kolourpaint", "pinta", "mtpaint", "gimp", nullptr}},
  };
  for (const Standin& s : kStandins) {
    if (dos_name != s.dos) continue;
    for (const char* const* h = s.host; *h; ++h) {
      std::string p = ui::find_on_path(*h);
      if (!p.empty()) return p;
    }
  }
  return {};
}

int launch_command_line(const std::string& text, int show) {
  return launch_words(split_command_line(text), show);
}

}  // namespace kv
