// CONFIG.KV2: the option record as a file of exactly 99 bytes in the installation directory.
#pragma once
#include "shell/options.h"

namespace kv {

constexpr const char* kConfigFileName = "CONFIG.KV2";

// Reads an options file into o. Always leaves o usable: the file's record (repaired), or the
// defaults. 0 read; -1 no such file (defaults, nothing to show); 2018 shorter than 99 bytes;
// 2092 foreign signature.
int config_read_file(const char* path, Options& o);
// Writes o to path through a temporary file in the same directory and fs_replace, so a failed
// write leaves the old file as it was. A password still in the old plain form is turned into
// the one-way form first (in o as well). 0, or a message number (2022, 2023, 2020, 2021).
int config_write_file(const char* path, Options& o);

// The run's options: load from the installation directory (2018 / 2092 shown), with apply
// at start-up setting the panes' sort-by-extension switch from the option.
int config_load(bool apply);
// Writes g_options and clears the changed flag on success; failures are silent (the result
// tells them).
int config_save();
int config_save_if_changed();

}  // namespace kv
