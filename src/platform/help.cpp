/*
 * Keeps one registered help service, null until set and not owned here, and finds help pages by
 * number in the resources.
 */
#include "platform/help.h"

#include "platform/resources.h"

namespace kv::ui {
namespace {
HelpService* g_help = nullptr;
}

void set_help_service(HelpService* s) { g_help = s; }
HelpService* help_service() { return g_help; }

std::string_view help_page(int context) {
  bool found = false;
  std::string_view v = res::get("help/" + std::to_string(context) + ".html", &found);
  return found ? v : std::string_view();
}

}  // namespace kv::ui
