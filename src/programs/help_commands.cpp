// The help menu: our pages at the topic of each command's context.
#include "platform/help.h"
#include "platform/ui.h"
#include "services/messages.h"
#include "programs/programs_commands.h"

namespace kv {

void help_command(int id) {
  int context = 0;
  switch (id) {
    case 9107: context = ui::kHelpOnHelp; break;
    case 9109: context = 4096; break;
    case 9110: context = 4097; break;
    case 9111: context = 4098; break;
    case 9108: context = 4100; break;
    default: return;
  }
  ui::HelpService* h = ui::help_service();
  if (!h || !h->show_topic(context)) beep();
}

}  // namespace kv
