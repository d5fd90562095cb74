// Replacing a whole file with new contents so that a failure never destroys the old one:
// the bytes go to a new "KV_" file beside the target (created exclusively), which is put in
// the target's place only when it is complete.
#pragma once
#include <cstddef>
#include <string>

namespace kv {

// 0, or 2022 (no new file), 2023 (short write), 2020 (close), 2021 (not put in place).
int fs_save_replacing(const char* path, const void* data, size_t n);

// Creates a new "KV_" file in the directory of `path`; the handle, or -1. Its name goes to
// *temp.
int fs_create_temp_beside(const char* path, std::string* temp);

}  // namespace kv
