#include "platform/ui.h"

#include "platform/script.h"

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <mutex>

namespace kv::ui {
namespace {
Backend* g_backend = nullptr;

int g_nesting = 0;
void (*g_nesting_hook)() = nullptr;

struct Transcript {
  FILE* f = nullptr;
  bool tried = false;
  FILE* get() {
    if (!tried) {
      tried = true;
      if (const char* p = std::getenv("KV_TRANSCRIPT"); p && *p) f = std::fopen(p, "w");
    }
    return f;
  }
};
Transcript g_transcript;
}  // namespace

Backend* backend() { return g_backend; }
void set_backend(Backend* b) { g_backend = b; }

namespace {
int g_binding_errors = 0;
BindingErrorHook g_binding_hook = nullptr;
}  // namespace

BindingErrorHook set_binding_error_hook(BindingErrorHook hook) {
  BindingErrorHook old = g_binding_hook;
  g_binding_hook = hook;
  return old;
}

void binding_error(const std::string& text) {
  ++g_binding_errors;
  if (g_binding_hook) g_binding_hook(text);
  std::fprintf(stderr, "kestrelvane: %s\n", text.c_str());
  transcript("ERROR " + text);
}

int binding_errors() { return g_binding_errors; }
void clear_binding_errors() { g_binding_errors = 0; }

void transcript_open(const std::string& path) {
  if (g_transcript.f) std::fclose(g_transcript.f);
  g_transcript.tried = true;
  g_transcript.f = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
}

NestingGuard::NestingGuard() {
  if (g_nesting == 0 && g_nesting_hook) g_nesting_hook();
  ++g_nesting;
}
void set_nesting_hook(void (*fn)()) { g_nesting_hook = fn; }
NestingGuard::~NestingGuard() { --g_nesting; }
int nesting_level() { return g_nesting; }

bool idle_batch(MainHandler& h, double budget_ms) {
  if (g_nesting > 0) return false;
  using clock = std::chrono::steady_clock;
  auto start = clock::now();
  bool more = true;
  int n = 0;
  while (more) {
    more = h.on_idle();
    ++n;
    if (!more) break;
    // The clock after every step: a long step (a slice of a view's formatting) uses the
    // budget alone, and waiting input must not wait for fifteen more. The input queue only
    // every few steps: it costs more than a cheap step.
    double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    if (ms >= budget_ms) break;
    if ((n & 15) == 0 && g_backend && g_backend->input_pending()) break;
  }
  return more;
}

bool transcript_on() { return g_transcript.get() != nullptr; }

void transcript(const std::string& utf8_line) {
  FILE* f = g_transcript.get();
  if (!f && !script().active()) return;
  // One event a line, and no terminal control reaching whoever reads the file: control
  // bytes (a name on a hostile volume may hold them) are written as \xNN.
  std::string line;
  line.reserve(utf8_line.size());
  for (unsigned char c : utf8_line) {
    if (c < 0x20 || c == 0x7F) {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      line += esc;
    } else {
      line += static_cast<char>(c);
    }
  }
  script().saw(line);
  if (!f) return;
  std::fputs(line.c_str(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

}  // namespace kv::ui
