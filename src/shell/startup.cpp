#include "shell/startup.h"

namespace kv {

int program_main(int, char**) { return 0; }

}  // namespace kv
