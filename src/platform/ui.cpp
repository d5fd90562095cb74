#include "platform/ui.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kv::ui {
namespace {
Backend* g_backend = nullptr;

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

bool transcript_on() { return g_transcript.get() != nullptr; }

void transcript(const std::string& utf8_line) {
  FILE* f = g_transcript.get();
  if (!f) return;
  std::fputs(utf8_line.c_str(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

}  // namespace kv::ui
