// Connects the folders at the start of a run: what each later folder registers with the
// earlier ones (start-up hooks, the floppy formatter, the table check, the file box).
#pragma once

namespace kv {

void wire_program();

}  // namespace kv
