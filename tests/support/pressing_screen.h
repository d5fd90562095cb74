// A headless screen on which a person presses the buttons of an open modeless dialog while
// the program waits for them: one entry of `presses` per pump (-1: the cancel command, 0:
// nothing this turn). Nothing tells the wait beforehand that a press will come.
#pragma once
#include <deque>
#include <string>
#include <utility>

#include "platform/headless/headless_backend.h"
#include "services/messages.h"

namespace kvtest {

class PressingScreen : public kv::headless::HeadlessBackend {
 public:
  explicit PressingScreen(std::string dialog = "DELETE4") : dialog_(std::move(dialog)) {}
  std::deque<int> presses;
  int pumps = 0;
  void pump() override {
    ++pumps;
    if (!presses.empty()) {
      int b = presses.front();
      presses.pop_front();
      if (b == -1) kv::set_cancel();
      else if (b > 0) press_modeless(dialog_, b);
    }
    HeadlessBackend::pump();
  }

 private:
  std::string dialog_;
};

}  // namespace kvtest
