// The tests' help window: it opens our page of a context and remembers which.
#pragma once
#include <vector>

#include "platform/help.h"

namespace kv::headless {

class RecordingHelp : public ui::HelpService {
 public:
  bool show_topic(int context) override;
  std::vector<int> topics;   // every page opened, in order
};

RecordingHelp& recording_help();

}  // namespace kv::headless
