// Long fuzz run of the archive reader and the LZHUF expander (the suite runs a short one).
// Usage: packer_fuzz [iterations] [seed]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "../tools/fuzz_packer.h"

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  uint32_t seed = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 1;
  packfuzz::Stats st;
  auto t0 = std::chrono::steady_clock::now();
  packfuzz::run(seed, n, st);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%d iterations in %.1f s: %d read whole, %d refused, %ld records, %ld bytes out; "
              "expander %d ok, %d failed; unexpected results %d\n",
              st.iterations, s, st.read_whole, st.refused, st.records, st.bytes_out, st.expand_ok,
              st.expand_failed, st.unexpected);
  return st.unexpected ? 1 : 0;
}
