// The clock every benchmark times with: seconds on the steady clock.
#pragma once
#include <chrono>

namespace {

inline double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace
