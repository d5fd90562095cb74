// The system dialog, the environment dialog and the about box.
#include <cstdio>

#include "platform/dialog.h"
#include "programs/programs_commands.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {
namespace {

// Null until wire_program_commands() sets it, so the about box tests the pointer before calling
// it. It is asked anew each time the box opens.
bool (*g_intern)() = nullptr;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The low byte is the major version and is printed first: 0x0A03 gives 3 and 10. Text n must hold
// two unsigned conversions in that order, and a result over 63 characters is cut.
std::string fmt_version(int n, uint16_t v) {
  char b[64];
  std::snprintf(b, sizeof b, text_str(n).c_str(), unsigned(v & 0xFF), unsigned(v >> 8));
  return b;
}
// Text n must hold one unsigned long conversion, because the compiler's format check is switched
// off here.
std::string fmt_ul(int n, unsigned long v) {
  char b[64];
  std::snprintf(b, sizeof b, text_str(n).c_str(), v);
  return b;
}
#pragma GCC diagnostic pop

std::string yes_no(bool on) { return text_str(on ? 3668 : 3669); }

class SysInfoProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    const auto f = system_info_fields(host_system_facts(fs_dos_version()));
    for (int i = 0; i < 8; ++i) h.set_text(607 + i, f[size_t(i)]);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1 || id == 2) h.end(0);
  }
};

// Row i of the list is taken to be e_[i], so the names must be added in the order of e_ and the
// list must keep that order.
class DosEnvProc : public ui::DialogProc {
 public:
  explicit DosEnvProc(std::vector<EnvEntry> e) : e_(std::move(e)) {}
  void init(ui::DialogHost& h) override {
    for (const EnvEntry& x : e_) h.list_add(320, x.name);
    // A differing count means some row was not added; rows and values would no longer match, so
    // the dialog ends instead of showing wrong values.
    if (h.list_count(320) != int(e_.size())) {
      h.end(-1);
      return;
    }
    h.list_select(320, 0);
    // Called directly so that the first value appears without waiting for a selection change.
    show(h);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == 320 && notify == ui::kNotifySelChange) show(h);
    if ((id == 1 || id == 2) && notify == ui::kNotifyClicked) h.end(0);
  }

 private:
  void show(ui::DialogHost& h) {
    const int i = h.list_selection(320);
    // With no row selected the index is negative and the value field is cleared.
    h.set_text(321, i >= 0 && size_t(i) < e_.size() ? e_[size_t(i)].value : std::string());
  }
  std::vector<EnvEntry> e_;
};

class AboutProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override { h.set_text(607, g_intern && g_intern() ? "#582" : ""); }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1 || id == 2) h.end(0);
  }
};

}  // namespace

std::array<std::string, 8> system_info_fields(const SystemFacts& f) {
  std::array<std::string, 8> o;
  o[0] = fmt_version(2371, f.dos_version);
  o[1] = fmt_version(2372, f.windows_version);
  o[2] = yes_no(f.debug);
  // Tested from the newest processor down, so the highest flag set wins; with none of the four set
  // the answer is 8088.
  const unsigned long cpu = f.flags & kWfCpu486   ? 80486
                            : f.flags & kWfCpu386 ? 80386
                            : f.flags & kWfCpu286 ? 80286
                            : f.flags & kWfCpu186 ? 80186
                                                  : 8088;
  o[3] = fmt_ul(2373, cpu);
  o[4] = yes_no(f.flags & kWf80x87);
  o[5] = text_str(f.flags & kWfEnhanced ? 2368 : f.flags & kWfStandard ? 2369 : 2370);
  o[6] = fmt_ul(2374, static_cast<unsigned long>(f.free_bytes >> 10));
  // Sizes are shown in units of 1024 bytes: 655360 >> 10 gives 640. Without either frame flag the
  // last field stays empty.
  if (f.flags & (kWfLargeFrame | kWfSmallFrame)) o[7] = fmt_ul(2375, static_cast<unsigned long>(f.ems_bytes >> 10));
  return o;
}

std::vector<EnvEntry> environment_entries(const std::vector<std::string>& env) {
  std::vector<EnvEntry> out;
  for (const std::string& s : env) {
    if (s.size() >= 199) continue;
    // Only the first equals sign splits: "A=B=C" gives the name "A" and the value "B=C". A string
    // without one serves as both name and value.
    const size_t eq = s.find('=');
    if (eq == std::string::npos) out.push_back({s, s});
    else out.push_back({s.substr(0, eq), s.substr(eq + 1)});
  }
  return out;
}

void system_info_command(int) {
  SysInfoProc p;
  run_dialog("SYSINFO", p);
}

void dos_environment_command(int) {
  std::vector<EnvEntry> e = environment_entries(host_environment());
  // The dialog selects row 0 at once, so an empty list is reported here and never opened.
  if (e.empty()) {
    show_error(2110);
    return;
  }
  DosEnvProc p(std::move(e));
  run_dialog("DOSENV", p);
}

void about_command(int) {
  AboutProc p;
  run_dialog("ABOUT", p);
}

void wire_program_commands(bool (*intern)()) { g_intern = intern; }

}  // namespace kv
