/*
 * Prepares the packer commands at start-up and maps each menu command to its call, passing on
 * whether it was started for the cursor entry.
 */
#include "fileops/driver.h"
#include "packer/pack_command.h"

namespace kv::packer {

namespace {
// Without a callback the answer is false; the first test keeps a null pointer from being called.
bool started_for_cursor() { return command_context().single_entry && command_context().single_entry(); }
}  // namespace

void wire_packer_commands(const CommandContext& ctx) {
  set_command_context(ctx);
  driver_init();
  register_pack_steps();
  register_unpack_steps();
}

void pack_menu_command(int) { pack_command(started_for_cursor()); }
void unpack_menu_command(int) { unpack_command(started_for_cursor()); }
void list_menu_command(int) { list_command(started_for_cursor()); }

}  // namespace kv::packer
