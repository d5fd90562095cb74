// The help window: our own pages, shown at the topic of a context number. The backend
// registers its implementation (a text browser in the window, a recording one in tests).
#pragma once
#include <string>
#include <string_view>

namespace kv::ui {

class HelpService {
 public:
  virtual ~HelpService() = default;
  // Opens the help at the page of a context number (help/<context>.html); false when
  // there is no such page or no window.
  virtual bool show_topic(int context) = 0;
};

void set_help_service(HelpService* s);
HelpService* help_service();

// The context number of the page that explains the help window itself.
constexpr int kHelpOnHelp = 4095;
// The page of a context, UTF-8 HTML; empty when there is none.
std::string_view help_page(int context);

}  // namespace kv::ui
