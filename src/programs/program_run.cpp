// Running programs: an entry of the program menu (USERPARA), a typed command line (EXEC),
// the selected file or the program of its extension (CALL), and the accessories.
#include <cstdio>
#include <cstring>
#include <string>

#include "panes/dir_entry.h"
#include "panes/pane_input.h"
#include "panes/pane_model.h"
#include "panes/pane_view.h"
#include "platform/codepage.h"
#include "platform/dos/machine.h"
#include "platform/dialog.h"
#include "programs/program_menu.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/profile.h"

namespace kv {
namespace {

// Control ids in USERPARA: parameter k has its field at kFirstField + k and its label at
// kFirstLabel + k, so both runs must stay consecutive and in parameter order.
constexpr int kFirstField = 667, kFileField = 674, kFirstLabel = 675, kFileLabel = 682;
constexpr size_t kCommandMax = 199;

// The Source pane's directory as "X:\PATH", or empty when it shows none.
std::string source_dir() {
  const Pane& p = source_pane();
  if (p.state != kPaneValid || !p.drive) return {};
  return std::string(1, p.drive) + ":" + p.path;
}

// Empty when the pane shows no directory. The backslash is added only when missing: "C:\" gives
// "C:\A.TXT", and "C:\DOS" gives "C:\DOS\A.TXT".
std::string in_source_dir(const std::string& name) {
  std::string d = source_dir();
  if (d.empty()) return {};
  if (d.back() != '\\') d += '\\';
  return d + name;
}

// The file a program entry is given: the cursor file when nothing is selected, else the
// single selected file; empty otherwise.
std::string selected_file() {
  const Pane& p = source_pane();
  if (p.state != kPaneValid) return {};
  std::string name;
  if (p.selected == 0) {
    const int i = cursor_entry(p);
    if (i < 0 || entry_is_dir(p.entries[i]) || !pane_entry_full_name(p, i, name)) return {};
    return name;
  }
  // Both counts must be 1, so a single selected directory, or one file among several selected
  // entries, gives no name.
  if (p.selected != 1 || p.selected_files != 1) return {};
  for (int i = 0; i < p.count; ++i)
    if ((p.entries[i].flags & kFlagSelected) && pane_entry_full_name(p, i, name)) return name;
  return {};
}

// Asks for the parameters of one program entry. The caller tests fields() first, runs the dialog,
// and reads words() only when the result is 1. The entry is held by reference, so it must outlive
// the dialog.
class ParamsDialog : public ui::DialogProc {
 public:
  ParamsDialog(const ProgramEntry& e, std::string file) : e_(e), file_(std::move(file)) {}
  // Fields the dialog enables; none: the call line runs as it stands.
  int fields() const {
    int n = call_uses_file(e_.call) ? 1 : 0;
    for (int k = 0; k < kProgramParams; ++k) n += e_.title[k][0] ? 1 : 0;
    return n;
  }
  void init(ui::DialogHost& h) override {
    h.set_caption(e_.name);
    for (int k = 0; k < kProgramParams; ++k) {
      const bool on = e_.title[k][0] != '\0';
      // This limits one field only; several fields together can still pass kCommandMax, which is
      // why command() tests the total.
      h.set_limit(kFirstField + k, 180);
      h.set_text(kFirstLabel + k, on ? e_.title[k] : "");
      h.set_text(kFirstField + k, on ? e_.value[k] : "");
      h.enable(kFirstField + k, on);
      h.enable(kFirstLabel + k, on);
    }
    const bool file = call_uses_file(e_.call);
    h.set_text(kFileLabel, file ? text_str(2545) : std::string());
    h.set_text(kFileField, file ? file_ : std::string());
    h.enable(kFileField, file);
    h.enable(kFileLabel, file);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1) return;
    std::string values[kProgramParams];
    for (int k = 0; k < kProgramParams; ++k)
      if (e_.title[k][0]) values[k] = h.get_text(kFirstField + k);
    size_t length = 0;
    words_ = build_call_words(e_, values, h.get_text(kFileField), &length);
    // Returning without end() keeps the dialog open with the typed values, so they can be
    // shortened. words_ already holds the long line by then, but it is not read unless the dialog
    // ends with 1.
    if (length > kCommandMax) {
      show_error(2099);
      return;
    }
    h.end(1);
  }
  const std::vector<CallWord>& words() const { return words_; }

 private:
  const ProgramEntry& e_;
  std::string file_;
  std::vector<CallWord> words_;
};

// EXEC and CALL: a header, one field, three run buttons.
constexpr int kHeader = 700, kField = 701, kNormal = 702, kIcon = 703, kFull = 704;

// The dialog's result doubles as the show mode: each run button ends it with its own mode and
// cancel ends it with 0, so callers launch only on a result above 0. field() is filled when a run
// button closes the dialog.
class RunDialog : public ui::DialogProc {
 public:
  RunDialog(std::string header, std::string preset) : header_(std::move(header)), preset_(std::move(preset)) {}
  void init(ui::DialogHost& h) override {
    h.set_text(kHeader, header_);
    // A preset longer than 170 characters raises the limit to its own length, so a path put in by
    // a template still fits the field.
    h.set_limit(kField, std::max<int>(170, static_cast<int>(preset_.size())));
    h.set_text(kField, preset_);
    h.focus(kField);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == kNormal || id == kIcon || id == kFull || id == 1) {
      text_ = h.get_text(kField);
      h.end(id == kIcon ? ui::kShowMinimised : id == kFull ? ui::kShowMaximised : ui::kShowNormal);
    } else if (id == 2) {
      h.end(0);
    }
  }
  const std::string& field() const { return text_; }

 private:
  std::string header_, preset_, text_;
};

// The comparison is exact: ext must already be in capitals and without its dot.
bool has_ext(const std::string& ext, std::initializer_list<const char*> list) {
  for (const char* x : list)
    if (ext == x) return true;
  return false;
}

// The Windows directory without a final backslash.
std::string windows_dir() {
  // The dummy name "X" yields a full path whose last two characters are the backslash and the X;
  // cutting them turns "C:\WINDOWS\X" into "C:\WINDOWS".
  std::string p = windows_file("X");
  return p.substr(0, p.size() - 2);
}

}  // namespace

// Command ids count from 9149 for entry 0; an id outside the table is ignored. The entry lies in
// the global menu table, so the reference handed to the dialog stays valid while it runs.
void run_program_entry(int id) {
  const int index = id - 9149;
  if (index < 0 || index >= kProgramEntries) return;
  if (load_program_menu() != 0) return;
  const ProgramEntry& e = g_program_menu.entry[index];
  if (!e.call[0]) {
    show_error(2098);
    return;
  }
  ParamsDialog proc(e, selected_file());
  if (proc.fields() == 0) {
    // Nothing to ask: the call line runs as it is stored.
    launch_command_line(e.call, ui::kShowNormal);
    return;
  }
  if (run_dialog("USERPARA", proc) != 1) return;
  launch_words(proc.words(), ui::kShowNormal);
}

// Runs the typed line with the pane's directory as the current one, or the Windows directory when
// the pane shows none. Drive and directory are changed only after the dialog is confirmed, so
// cancelling leaves them as they were.
void exec_command_line(int) {
  std::string dir = source_dir();
  if (dir.empty()) dir = windows_dir();
  char header[200];
  std::snprintf(header, sizeof header, text(2528), dir.c_str());
  RunDialog proc(header, "");
  const int show = run_dialog("EXEC", proc);
  if (show <= 0) return;
  // The shown directory is where a bare program name is looked for and where it runs.
  if (dos::Machine* m = dos::Machine::current()) {
    // Drives are numbered from 0 for A, so "C:\DOS" selects drive 2.
    m->set_current_drive(cp::ansi_upper(static_cast<unsigned char>(dir[0])) - 'A');
    if (m->change_dir(dir) != 0) {
      show_error(2090);
      return;
    }
  }
  launch_command_line(proc.field(), show);
}

// Finds the one file meant, then takes one of two ways: a program is run itself with the typed
// arguments, while another file is run through the program that the Extensions profile section
// names for its extension. Either way the CALL dialog comes first and decides the show mode.
void launch_selected_file(int) {
  const Pane& p = source_pane();
  if (pane_check_state(p)) return;
  std::string name;
  if (p.selected == 0) {
    const int i = cursor_entry(p);
    if (i < 0) return;
    if (entry_is_dir(p.entries[i])) {
      show_error(2019);
      return;
    }
    if (!pane_entry_full_name(p, i, name)) return;
    // Keeps what follows the last backslash. Without one, rfind gives npos, the + 1 wraps to 0 and
    // the whole name stays.
    name = name.substr(name.rfind('\\') + 1);
  } else {
    DirEntry e{};
    if (single_selected_file(&e)) return;
    name = e.name;
    if (e.ext[0]) name += std::string(".") + e.ext;
  }
  const std::string path = in_source_dir(name);
  // The last dot counts: "README.TXT" has its dot at 6 and gives "TXT"; a name without a dot gives
  // an empty extension, which ends at error 2090 below.
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : cp::ansi_upper(name.substr(dot + 1));
  std::vector<CallWord> words;
  if (has_ext(ext, {"EXE", "COM", "BAT", "PIF"})) {
    RunDialog proc(path, "");
    const int show = run_dialog("CALL", proc);
    if (show <= 0) return;
    // The full path goes in as a word of its own, and only the field's text is split into words.
    words.push_back({path, false});
    for (auto& w : split_command_line(proc.field())) words.push_back(w);
    launch_words(words, show);
    return;
  }
  char value[201] = "";
  get_profile_string("Extensions", ext.c_str(), "", value, sizeof value);
  const std::string v = value;
  if (ext.empty() || v.empty()) {
    show_error(2090);
    return;
  }
  // The value is a program, blanks, then an argument template. "notepad.exe ^.txt" splits at 11
  // into "notepad.exe" and "^.txt"; a value without a blank leaves the template empty and so fails
  // the caret test.
  const size_t blank = v.find(' ');
  const std::string program = v.substr(0, blank);
  const size_t from = blank == std::string::npos ? std::string::npos : v.find_first_not_of(' ', blank);
  const std::string tmpl = from == std::string::npos ? std::string() : v.substr(from);
  const size_t caret = tmpl.find('^');
  if (caret == std::string::npos) {
    show_error(2097);
    return;
  }
  // Exactly one caret is accepted, since it marks the single place where the file's path is put
  // in.
  if (tmpl.find('^', caret + 1) != std::string::npos) {
    show_error(2096);
    return;
  }
  // The caret stands for the path without its extension. For "C:\DOC\A.TXT" the name is 5 long
  // with its dot at 1, so 4 characters are cut, and "^.txt" becomes "C:\DOC\A.txt". The template
  // must therefore supply the extension itself.
  const std::string stem = path.substr(0, path.size() - (dot == std::string::npos ? 0 : name.size() - dot));
  const std::string preset = tmpl.substr(0, caret) + stem + tmpl.substr(caret + 1);
  RunDialog proc(program, preset);
  const int show = run_dialog("CALL", proc);
  if (show <= 0) return;
  // DOS paths hold no blanks: the words of the field are its arguments, each path among
  // them handed over as its host file.
  words.push_back({program, false});
  for (auto& w : split_command_line(proc.field())) words.push_back(w);
  launch_words(words, show);
}

// Maps the command id to a program name and starts its host counterpart directly, without a
// dialog. The last branch takes every id not listed, such as 9161, so a new accessory needs its
// own case before it.
void launch_accessory(int id) {
  const char* program = id == 9159   ? "calc.exe"
                        : id == 9160 ? "clipbrd.exe"
                        : id == 9162 ? "control.exe"
                        : id == 9163 ? "command.com"
                        : id == 9164 ? "pifedit.exe"
                                     : "pbrush.exe";
  std::string host = accessory_host_program(program);
  if (host.empty()) {
    show_error(2090);
    return;
  }
  ui::LaunchRequest req;
  req.argv.push_back(host);
  std::string dos_dir = cp::ansi_upper(windows_dir());
  // The working directory is the host form of the Windows directory; with no current machine, cwd
  // keeps its default.
  if (dos::Machine* m = dos::Machine::current()) req.cwd = m->host_path(dos_dir);
  launch_request(req);
}

}  // namespace kv
