// Wires a backend in and starts the program: the Qt window, or with KV_HEADLESS=1 the
// headless backend (scripted runs without a display). The command line is read first, so
// --help, --version and a bad argument need no display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dos/start_media.h"
#include "platform/headless/headless_backend.h"
#include "platform/qt/qt_app.h"
#include "shell/command_line.h"
#include "shell/startup.h"

#ifndef KV_VERSION
#define KV_VERSION "unknown"
#endif

namespace {

bool have_display() {
  auto set = [](const char* v) {
    const char* s = std::getenv(v);
    return s && *s;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

int bad_argument(const std::string& what) {
  std::fprintf(stderr,
               "kestrelvane: %s\n"
               "Try 'kestrelvane --help' for more information.\n",
               what.c_str());
  return 2;
}

// Absolute, so that the path means the same file wherever the program's work takes it.
std::string absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  kv::CommandLine cl;
  std::string error;
  if (kv::parse_command_line(argc, argv, cl, error) != 0) return bad_argument(error);
  if (cl.help) {
    std::fputs(kv::command_line_usage().c_str(), stdout);
    return 0;
  }
  if (cl.version) {
    std::printf("kestrelvane %s\n", KV_VERSION);
    return 0;
  }
  if (!cl.machine.empty()) {
    std::error_code ec;
    if (std::filesystem::exists(cl.machine, ec) && !std::filesystem::is_directory(cl.machine, ec))
      return bad_argument("'" + cl.machine + "' is not a folder (--machine needs a machine folder)");
    setenv("KV_MACHINE", absolute(cl.machine).c_str(), 1);
  }
  kv::StartRequest request;
  for (const std::string& m : cl.media) {
    kv::dos::DriveSpec medium;
    std::string why;
    if (kv::dos::classify_start_medium(m, medium, why) != 0)
      return bad_argument("cannot open '" + m + "': " + why);
    request.media.push_back(absolute(m));
  }

  if (const char* h = std::getenv("KV_HEADLESS"); h && std::strcmp(h, "1") == 0) {
    kv::headless::HeadlessBackend backend;
    return kv::program_run(backend, request);
  }
  if (!have_display()) {
    std::fprintf(stderr,
                 "kestrelvane: no display (DISPLAY and WAYLAND_DISPLAY are empty).\n"
                 "  Start it under a virtual X server:  xvfb-run -a kestrelvane\n"
                 "  or with Qt's offscreen platform:     QT_QPA_PLATFORM=offscreen kestrelvane\n"
                 "  or headless with a script:          KV_HEADLESS=1 KV_SCRIPT=run.txt kestrelvane\n");
    return 2;
  }
  // Qt sees only the program name: every argument has been taken above.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  kv::ui::Backend* backend = nullptr;
  auto app = kv::qtb::make_qt_app(qt_argc, qt_argv, backend);
  int code = kv::program_run(*backend, request);
  kv::qtb::destroy_qt_app(app);
  return code;
}
