// The packer's commands: packing the selection (9087), unpacking (9089) and listing (9088)
// archive series, as stepped commands of the operation driver.
#pragma once
#include <cstdint>

namespace kv::packer {

struct CommandContext {
  const uint8_t* tables = nullptr;     // kstdata2.bin as loaded at start-up
  bool (*single_entry)() = nullptr;    // the running command was started for the cursor entry
};
const CommandContext& command_context();

// The context and the steps of the three commands (call once at start-up).
void wire_packer_commands(const CommandContext& ctx);
// The menu commands 9087, 9089 and 9088 (the shell's command table names them).
void pack_menu_command(int id);
void unpack_menu_command(int id);
void list_menu_command(int id);

void pack_command(bool for_cursor);
void unpack_command(bool for_cursor);
void list_command(bool for_cursor);

}  // namespace kv::packer

namespace kv::packer {
// Used by the registration: the steps of each command and the context.
void register_pack_steps();
void register_unpack_steps();
void set_command_context(const CommandContext& ctx);
}  // namespace kv::packer
