// Shared by the files of the file-system layer.
#pragma once

namespace kv {

// Records the DOS error code of the last call (0 for success) and returns it.
int fs_note_error(int dos_error);

}  // namespace kv
