#include "fileops/driver.h"
#include "packer/pack_command.h"

namespace kv::packer {

namespace {
bool started_for_cursor() { return command_context().single_entry && command_context().single_entry(); }
}  // namespace

void register_packer_commands(CommandRegistrar reg, const CommandContext& ctx) {
  set_command_context(ctx);
  driver_init();
  register_pack_steps();
  register_unpack_steps();
  reg(9087, [](int) { pack_command(started_for_cursor()); });
  reg(9089, [](int) { unpack_command(started_for_cursor()); });
  reg(9088, [](int) { list_command(started_for_cursor()); });
}

}  // namespace kv::packer
