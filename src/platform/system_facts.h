// Facts about the machine the program runs on, in the terms of the system dialog: versions,
// the processor and mode flags, free memory; and the environment the program received.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The processor and mode flags of the system dialog.
enum : uint16_t {
  kWfCpu286 = 0x0002,
  kWfCpu386 = 0x0004,
  kWfCpu486 = 0x0008,
  kWfStandard = 0x0010,
  kWfEnhanced = 0x0020,
  kWfCpu186 = 0x0080,
  kWfLargeFrame = 0x0100,
  kWfSmallFrame = 0x0200,
  kWf80x87 = 0x0400,
};

struct SystemFacts {
  uint16_t dos_version = 0;      // low byte major, high byte minor
  uint16_t windows_version = 0;  // the same layout
  bool debug = false;
  uint16_t flags = 0;
  uint64_t free_bytes = 0;       // memory and swap free
  uint64_t ems_bytes = 0;        // only with a page frame flag
};

// This machine: the kernel release stands for the platform version, a 32- or 64-bit
// processor with its floating-point unit sets the 486 and coprocessor flags, paged virtual
// memory is the enhanced mode, free memory is available memory plus free swap; there is no
// expanded-memory page frame.
SystemFacts host_system_facts(uint16_t dos_version);

// The environment strings the program received, in their order, as ANSI text.
std::vector<std::string> host_environment();

}  // namespace kv
