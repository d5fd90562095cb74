/*
 * Gathers system facts from uname(), /proc/meminfo and the environment, and packs them into the
 * old dialog's layout. What cannot be read counts as 0.
 */
#include "platform/system_facts.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/codepage.h"

extern char** environ;

namespace kv {
namespace {

// kB figure of one /proc/meminfo line, 0 when absent.
uint64_t meminfo_kb(const char* key) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  const size_t n = std::strlen(key);
  // The colon after the key keeps a longer name with the same beginning from matching.
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
      return std::strtoull(line.c_str() + n + 1, nullptr, 10);
  return 0;
}

}  // namespace

SystemFacts host_system_facts(uint16_t dos_version) {
  SystemFacts f;
  f.dos_version = dos_version;
  utsname u{};
  unsigned major = 0, minor = 0;
  if (uname(&u) == 0) std::sscanf(u.release, "%u.%u", &major, &minor);
  // Major goes in the low byte, minor in the high one: release 6.8 gives 0x0806.
  f.windows_version = uint16_t((major & 0xFF) | ((minor & 0xFF) << 8));
#ifdef NDEBUG
  f.debug = false;
#else
  f.debug = true;
#endif
  f.flags = kWfCpu486 | kWf80x87 | kWfEnhanced;
  // The figures are in kB, hence the factor 1024.
  f.free_bytes = (meminfo_kb("MemAvailable") + meminfo_kb("SwapFree")) * 1024;
  return f;
}

std::vector<std::string> host_environment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.push_back(cp::utf8_to_ansi(*e));
  return out;
}

}  // namespace kv
