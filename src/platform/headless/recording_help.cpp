#include "platform/headless/recording_help.h"

#include <string>

#include "platform/ui.h"

namespace kv::headless {

bool RecordingHelp::show_topic(int context) {
  const std::string_view page = ui::help_page(context);
  if (page.empty()) return false;
  topics.push_back(context);
  // The title of the page tells the transcript which topic a user sees.
  std::string title;
  const size_t a = page.find("<title>"), b = page.find("</title>");
  if (a != std::string_view::npos && b != std::string_view::npos && b > a) title = std::string(page.substr(a + 7, b - a - 7));
  ui::transcript("HELP " + std::to_string(context) + " " + title);
  return true;
}

RecordingHelp& recording_help() {
  static RecordingHelp h;
  return h;
}

}  // namespace kv::headless
