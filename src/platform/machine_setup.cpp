/*
 * Finds the folder of the emulated machine, tells whether one has been made there, and fills a new
 * one with a C drive, its INI files, an optional floppy image and the machine file. The presence
 * of machine.ini alone decides whether a machine exists, which is why creation writes it at the
 * end. Creation returns 0, or 1 with the reason in why.
 */
#include "platform/machine_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/resources.h"

namespace kv::setup {
namespace {

// Creates each parent in turn: "/a/b" makes "/a", then "/a/b". The i > 0 test skips the root
// slash, which would give an empty path, and directories already there are accepted.
bool make_dirs(const std::string& path) {
  std::string cur;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      cur = path.substr(0, i);
      if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  // After a failed open the stream is already in a failed state, so the write does nothing and the
  // result is false.
  o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(o);
}

// DOS text files: CR LF line ends.
std::string crlf(const char* text) {
  std::string r;
  for (const char* p = text; *p; ++p) {
    // Expects lone LF in the source text; a CR already there would be doubled.
    if (*p == '\n') r += '\r';
    r += *p;
  }
  return r;
}

const char* kWinIni =
    "[windows]\n"
    "load=\n"
    "run=\n"
    "Beep=yes\n"
    "Spooler=yes\n"
    "NullPort=None\n"
    "device=PDF,pdf,FILE:\n"
    "\n"
    "[Desktop]\n"
    "Pattern=(None)\n"
    "Wallpaper=(None)\n"
    "\n"
    "[Extensions]\n"
    "txt=notepad.exe ^.txt\n"
    "ini=notepad.exe ^.ini\n"
    "\n"
    "[intl]\n"
    "sLanguage=fra\n"
    "sCountry=France\n"
    "iCountry=33\n"
    "iDate=1\n"
    "iTime=1\n"
    "iTLZero=1\n"
    "sDate=/\n"
    "sTime=:\n"
    "s1159=\n"
    "s2359=\n"
    "sShortDate=dd/MM/yyyy\n"
    "\n"
    "[ports]\n"
    "LPT1:=\n"
    "FILE:=\n"
    "\n"
    "[devices]\n"
    "PDF=pdf,FILE:\n";

const char* kSystemIni =
    "[boot]\n"
    "shell=progman.exe\n"
    "display.drv=vga.drv\n"
    "\n"
    "[keyboard]\n"
    "type=4\n"
    "\n"
    "[386Enh]\n"
    "device=*vpicd\n";

const char* kPrivateIni =
    "[Kestrelvane 2.xx]\n"
    "kv2dir=C:\\KV2\n"
    "kv2design=1\n";

}  // namespace

std::string machine_folder() {
  // An empty variable counts as unset, here and for the two fallbacks below.
  if (const char* m = std::getenv("KV_MACHINE"); m && *m) return m;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/kestrelvane";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/kestrelvane";
}

bool machine_exists(const std::string& folder) {
  struct stat st;
  return stat((folder + "/machine.ini").c_str(), &st) == 0;
}

// Run again on a half-made folder, this overwrites the INI files with the defaults.
int create_default_machine(const std::string& folder, FloppyFormatter format_floppy,
                           std::string& why) {
  const std::string c = folder + "/c";
  if (!make_dirs(c + "/WINDOWS") || !make_dirs(c + "/KV2")) {
    why = "cannot create " + c + ": " + std::strerror(errno);
    return 1;
  }
  bool ok = write_file(c + "/WINDOWS/WIN.INI", crlf(kWinIni)) &&
            write_file(c + "/WINDOWS/SYSTEM.INI", crlf(kSystemIni)) &&
            write_file(c + "/WINDOWS/kstvane.ini", crlf(kPrivateIni));
  bool found = false;
  std::string_view data = res::get("kstdata2.bin", &found);
  // The data file is optional: without that resource the machine is still made.
  if (ok && found) ok = write_file(c + "/KV2/kstdata2.bin", std::string(data));
  if (!ok) {
    why = "cannot write the files of " + c;
    return 1;
  }
  // A missing formatter or a failed format is not an error; drive A is then listed without an
  // image, and the formatter's reason is dropped.
  std::string floppy_line = "A=floppy:\n";
  if (format_floppy) {
    std::string fwhy;
    if (format_floppy(folder + "/a.img", fwhy) == 0) floppy_line = "A=floppy:a.img\n";
  }
  const char* home = std::getenv("HOME");
  std::string ini = "[drives]\n" + floppy_line + "A.type=1440\nC=dir:c\n";
  // Drive H appears only when HOME is set and not empty.
  if (home && *home) ini += std::string("H=dir:") + home + "\n";
  // The machine file comes last: a half-made folder is made again on the next start.
  if (!write_file(folder + "/machine.ini", ini)) {
    why = "cannot write " + folder + "/machine.ini";
    return 1;
  }
  return 0;
}

}  // namespace kv::setup
