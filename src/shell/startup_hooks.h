// What the other folders do at start-up and shutdown, in the order they registered: the
// program menu, options, groups and [intl] load (step 7), the panes and toolbox are made
// (step 9), the options are saved if they changed and everything is released.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct StartupHook {
  const char* name;
  void (*load)();          // step 7
  int (*window)();         // step 9: 0, or nonzero when the windows cannot be made
  void (*save)();          // before the main window goes
  void (*release)();       // after it
  int (*resources)() = nullptr;  // step 6: 0, or nonzero when a resource cannot be loaded
};

std::vector<StartupHook>& startup_hooks();
void add_startup_hook(const StartupHook& h);

// The formatter of the default machine's floppy image (the FAT layer registers it).
using FloppyFormatFn = int (*)(const std::string& path, std::string& why);
void set_startup_floppy_formatter(FloppyFormatFn f);
FloppyFormatFn startup_floppy_formatter();

// The check of the compression tables in kstdata2.bin (the packer registers it); without
// one the file is taken as it is.
using TablesCheckFn = bool (*)(const uint8_t* tables);
void set_startup_tables_check(TablesCheckFn f);
bool startup_tables_valid(const uint8_t* tables);

}  // namespace kv
