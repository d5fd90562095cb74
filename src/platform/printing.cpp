/*
 * Holds the current print service, null until set and not owned here.
 */
#include "platform/printing.h"

namespace kv::ui {
namespace {
PrintService* g_print = nullptr;
}
void set_print_service(PrintService* s) { g_print = s; }
PrintService* print_service() { return g_print; }
}  // namespace kv::ui
