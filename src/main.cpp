// Wires a backend in and starts the program: the Qt window, or with KV_HEADLESS=1 the
// headless backend (scripted runs without a display).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless/headless_backend.h"
#include "platform/qt/qt_app.h"
#include "shell/startup.h"

namespace {

bool have_display() {
  auto set = [](const char* v) {
    const char* s = std::getenv(v);
    return s && *s;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* h = std::getenv("KV_HEADLESS"); h && std::strcmp(h, "1") == 0) {
    kv::headless::HeadlessBackend backend;
    return kv::program_run(backend);
  }
  if (!have_display()) {
    std::fprintf(stderr,
                 "kestrelvane: no display (DISPLAY and WAYLAND_DISPLAY are empty).\n"
                 "  Start it under a virtual X server:  xvfb-run -a make run\n"
                 "  or with Qt's offscreen platform:     QT_QPA_PLATFORM=offscreen make run\n"
                 "  or headless with a script:          KV_HEADLESS=1 KV_SCRIPT=run.txt build/kestrelvane\n");
    return 2;
  }
  kv::ui::Backend* backend = nullptr;
  auto app = kv::qtb::make_qt_app(argc, argv, backend);
  int code = kv::program_run(*backend);
  kv::qtb::destroy_qt_app(app);
  return code;
}
